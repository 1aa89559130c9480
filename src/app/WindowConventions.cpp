#include "WindowConventions.h"

#include "PlainToolTip.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <algorithm>

void installCloseShortcuts(QWidget* window)
{
    // Window shortcuts: each window closes only itself, and the application's own shortcuts
    // (Qt::ApplicationShortcut) never use these keys.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* shortcut = new QShortcut(keys, window);
        QObject::connect(shortcut, &QShortcut::activated, window, &QWidget::close);
    }
}

void setGuideSection(QWidget* window, const char* sectionId)
{
    window->setProperty("vemkoGuideSection", QString::fromLatin1(sectionId));
}

QString guideSection(const QWidget* widget)
{
    return widget ? widget->window()->property("vemkoGuideSection").toString() : QString();
}

void setPlainText(QLabel* label, const QString& text)
{
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
}

void setPlainToolTip(QWidget* widget, const QString& text)
{
    widget->setToolTip(plainToolTip(text));
}

void setPlainTexts(QMessageBox* box, const QString& text, const QString& informative)
{
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    box->setInformativeText(informative);
    // Qt 6.4 makes the informative label on first use, in the automatic format, and keeps it there.
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
}

namespace {

QSettings placeSettings()
{
    return QSettings(QStringLiteral("Corvane Software"), QStringLiteral("Vemko"));
}

// A place is kept per screen: a window put on a wide monitor is not restored half off a laptop's.
QString placeKey(const QWidget* window, const QScreen* screen)
{
    QString name = window->objectName();
    if (name.isEmpty())
        name = QString::fromLatin1(window->metaObject()->className());
    QString screenName =
        screen ? QStringLiteral("%1-%2x%3").arg(screen->name()).arg(screen->size().width()).arg(screen->size().height())
               : QStringLiteral("none");
    for (QChar& c : screenName)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-'))
            c = QLatin1Char('_');
    return QStringLiteral("windows/%1/%2").arg(name, screenName);
}

class PlaceKeeper : public QObject
{
public:
    PlaceKeeper(QWidget* window, const QWidget* beside)
        : QObject(window)
        , m_window(window)
        , m_beside(beside)
    {
        setObjectName(QStringLiteral("vemkoPlaceKeeper"));
        // Moving and resizing send many events; the place is written once they rest.
        m_keepLater.setSingleShot(true);
        m_keepLater.setInterval(500);
        connect(&m_keepLater, &QTimer::timeout, this, [this] { keepPlace(m_window); });
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            // The show event comes before the window is mapped: placing it here never makes it jump.
            if (!std::exchange(m_placed, true))
                restore();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (m_placed && m_window->isVisible())
                m_keepLater.start();
            break;
        case QEvent::Hide:
        case QEvent::Close:
            if (m_placed)
                keepPlace(m_window);
            break;
        default:
            break;
        }
        return false;
    }

private:
    void restore()
    {
        QScreen* screen = m_beside ? m_beside->screen() : m_window->screen();
        // The place kept on the main window's screen first, then one kept on another screen still there.
        QList<QScreen*> screens = QGuiApplication::screens();
        screens.removeOne(screen);
        screens.prepend(screen);
        const QSettings settings = placeSettings();
        for (const QScreen* candidate : std::as_const(screens)) {
            const QByteArray kept = settings.value(placeKey(m_window, candidate)).toByteArray();
            if (!kept.isEmpty() && m_window->restoreGeometry(kept))
                return;
        }
        if (!m_beside || !m_beside->isVisible() || !screen)
            return;
        // The frame counts: it is what must stay on the screen and clear of the main window.
        const QSize frame = m_window->frameGeometry().size() - m_window->size();
        const QRect place =
            placeBeside(m_window->frameGeometry().size(), m_beside->frameGeometry(), screen->availableGeometry());
        m_window->resize((place.size() - frame).expandedTo(m_window->minimumSize()));
        m_window->move(place.topLeft());
    }

    QWidget* m_window;
    QPointer<const QWidget> m_beside;
    QTimer m_keepLater;
    bool m_placed = false;
};

} // namespace

void rememberPlace(QWidget* window, const QWidget* beside)
{
    if (window->findChild<PlaceKeeper*>(QStringLiteral("vemkoPlaceKeeper"), Qt::FindDirectChildrenOnly))
        return;
    new PlaceKeeper(window, beside);
}

void keepPlace(QWidget* window)
{
    // saveGeometry keeps a maximised or full-screen window's normal place as well.
    placeSettings().setValue(placeKey(window, window->screen()), window->saveGeometry());
}

QRect placeBeside(QSize size, const QRect& beside, const QRect& available)
{
    constexpr int gap = 16;
    size = size.boundedTo(available.size());
    const int right = beside.right() + 1 + gap;
    const int left = beside.left() - gap - size.width();
    int x;
    if (right + size.width() <= available.right() + 1)
        x = right;
    else if (left >= available.left())
        x = left;
    else // neither side has room: the side with more of it, overlapping the main window least
        x = available.right() + 1 - beside.right() >= beside.left() - available.left()
                ? available.right() + 1 - size.width()
                : available.left();
    const int y = std::clamp(beside.top(), available.top(), available.bottom() + 1 - size.height());
    return {QPoint(x, y), size};
}
