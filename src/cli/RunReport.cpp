#include "RunReport.h"

#include "RunController.h"
#include "SingleLine.h"

#include <QLocale>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

void print(std::FILE* out, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out);
}

QString duration(qint64 seconds)
{
    if (seconds >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(seconds / 3600)
            .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

RunReport::RunReport(std::FILE* out, bool terminal)
    : m_out(out)
    , m_terminal(terminal)
{
    m_clock.start();
}

void RunReport::started(int number, const QString& address, const QString& name)
{
    m_number = number;
    // Names and addresses come from a list: on a terminal a control character could move the
    // cursor or retitle the window, so each is shown escaped on one line.
    m_person = singleLine(name.isEmpty() || name == address ? address : QStringLiteral("%1 <%2>").arg(name, address));
    redraw();
}

void RunReport::finished(const QString& address, const DeliveryOutcome& outcome)
{
    ++m_finished;
    const bool accepted = outcome.kind == DeliveryOutcome::Kind::Accepted;
    // The same words as the journal's, whatever the language: a script may read them.
    QString text =
        SendJournal::outcomeName(RunController::journalOutcome(outcome.kind)) + QLatin1Char('\t') + singleLine(address);
    if (!outcome.reason.isEmpty() && !accepted)
        text += QLatin1Char('\t') + singleLine(outcome.reason);
    if (!m_terminal) {
        print(m_out, text + QLatin1Char('\n'));
        std::fflush(m_out);
        return;
    }
    if (!accepted) {
        clearProgress();
        print(m_out, text + QLatin1Char('\n'));
    }
    redraw();
}

void RunReport::line(const QString& text)
{
    clearProgress();
    print(m_out, singleLine(text) + QLatin1Char('\n'));
    std::fflush(m_out);
}

void RunReport::close()
{
    clearProgress();
}

void RunReport::clearProgress()
{
    if (!m_drawn)
        return;
    print(m_out, QStringLiteral("\r\x1b[K"));
    m_drawn = false;
}

int RunReport::width() const
{
    winsize size{};
    if (::ioctl(::fileno(m_out), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

void RunReport::redraw()
{
    if (!m_terminal)
        return;
    const QLocale locale;
    QString text = m_total > 0 ? tr("%1 of %2").arg(locale.toString(m_number), locale.toString(m_total))
                               : locale.toString(m_number);
    const double seconds = double(m_clock.elapsed()) / 1000.0;
    if (m_finished > 0 && seconds > 0.0) {
        const double perMinute = m_finished * 60.0 / seconds;
        text += QStringLiteral("  ") + tr("%1/min").arg(locale.toString(perMinute, 'f', perMinute < 10 ? 1 : 0));
        if (m_total > 0) {
            const qint64 left = qint64(double(m_total - m_finished) * seconds / m_finished + 0.5);
            text += QStringLiteral("  ") + tr("%1 left").arg(duration(left));
        }
    }
    if (!m_person.isEmpty())
        text += QStringLiteral("  ") + m_person;
    // A line wider than the terminal wraps, and \r then redraws only its last part.
    const int columns = width() - 1;
    if (text.size() > columns)
        text = text.left(std::max(0, columns - 1)) + QChar(0x2026);
    print(m_out, QStringLiteral("\r\x1b[K") + text);
    std::fflush(m_out);
    m_drawn = true;
}
