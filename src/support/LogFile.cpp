#include "LogFile.h"

#include "DateDescription.h"
#include "FixedString.h"
#include "LocalizedStrings.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <cstring>
#include <map>
#include <mutex>

namespace {

constexpr std::int16_t kIoError = -36;
constexpr std::int16_t kNotOpen = -38;

const QString kMakerFolder = QStringLiteral("Corvane Software");
const QString kProductFolder = QStringLiteral("Vemko");
const QString kLogName = QStringLiteral("Vemko.log");

// Lines logged on the event loop's thread wait in memory until the loop is about to sleep, so a
// message's handful of status lines costs one write rather than one each. The log is a record for
// the user, not the journal: what a crash can lose is the lines of the turn it happened in.
constexpr qsizetype kFlushAt = 16 * 1024;

struct ProcessLog
{
    std::mutex mutex;
    std::unique_ptr<LogFile> file;
    QByteArray pending;
    QThread* loopThread = nullptr; ///< the thread whose loop flushes; none: every line is written at once
    QMetaObject::Connection flushing;

    ~ProcessLog() { flush(); }

    void flush()
    {
        if (pending.isEmpty())
            return;
        if (file)
            file->write(pending.constData());
        pending.clear();
    }
};

ProcessLog& processLog()
{
    static ProcessLog log;
    return log;
}

void flushLog()
{
    ProcessLog& log = processLog();
    const std::lock_guard lock(log.mutex);
    log.flush();
}

// The log names the people mailed and the servers' replies: for the user alone, whatever the umask.
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

struct Listeners
{
    std::mutex mutex;
    std::map<int, LogListener> byId;
    int lastId = 0;
};

Listeners& listeners()
{
    static Listeners all;
    return all;
}

void tellListeners(const char* message)
{
    Listeners& all = listeners();
    const std::lock_guard lock(all.mutex);
    if (all.byId.empty())
        return;
    const QString line = QString::fromUtf8(message);
    for (const auto& [id, listener] : all.byId)
        listener(line);
}

bool ensureChild(QDir& parent, const QString& name)
{
    if (!parent.exists(name) && !parent.mkdir(name, kOwnerOnly | QFileDevice::ExeOwner))
        return false;
    return parent.cd(name);
}

} // namespace

LogFile::LogFile() = default;

LogFile::~LogFile()
{
    // The stop line belongs to a normal close only; a destroyed object just lets go of the file.
    m_file.reset();
}

std::int16_t LogFile::open(const QString& path)
{
    m_file.reset();
    auto file = std::make_unique<QFile>(path);
    // Unbuffered and appending: every line is at the end of the file as soon as it is written.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered, kOwnerOnly))
        return kIoError;
    m_file = std::move(file);
    return writeMarker(QT_TRANSLATE_NOOP("LocalizedStrings", "[Logging starting at "));
}

std::int16_t LogFile::write(const char* text)
{
    if (!m_file)
        return 0;
    const qint64 length = static_cast<qint64>(std::strlen(text));
    return m_file->write(text, length) == length ? 0 : kIoError;
}

std::int16_t LogFile::close()
{
    if (!m_file)
        return 0;
    writeMarker(QT_TRANSLATE_NOOP("LocalizedStrings", "[Logging stopping at "));
    m_file->close();
    const bool failed = m_file->error() != QFileDevice::NoError;
    m_file.reset();
    return failed ? kIoError : 0;
}

std::int16_t LogFile::writeMarker(const char* key)
{
    if (!m_file)
        return kNotOpen;
    const QString line = localizedString(key) + standardDateDescription() + QStringLiteral("]\r");
    FixedString bytes;
    bytes.assign(std::string_view(line.toUtf8().constData()));
    return write(bytes.text());
}

std::optional<QString> findLogFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty() || !QDir().mkpath(base))
        return std::nullopt;
    QDir folder(base);
    if (!ensureChild(folder, kMakerFolder) || !ensureChild(folder, kProductFolder))
        return std::nullopt;
    return folder.absolutePath();
}

void startLogging()
{
    // Without its log the application goes on; whoever started it from a terminal learns why.
    const auto notLogged = [](const QString& path) {
        qWarning("Vemko: the log file %s cannot be written; this session is not logged", qPrintable(path));
    };
    const std::optional<QString> folder = findLogFolder();
    if (!folder) {
        notLogged(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/') +
                  kMakerFolder + QLatin1Char('/') + kProductFolder + QLatin1Char('/') + kLogName);
        return;
    }
    const QString path = logFilePath();
    auto file = std::make_unique<LogFile>();
    if (file->open(path) != 0)
        notLogged(path);
    ProcessLog& log = processLog();
    const std::lock_guard lock(log.mutex);
    log.flush();
    QObject::disconnect(log.flushing);
    log.loopThread = nullptr;
    log.file = std::move(file);
    QCoreApplication* application = QCoreApplication::instance();
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (application && dispatcher && application->thread() == QThread::currentThread()) {
        log.loopThread = QThread::currentThread();
        log.flushing = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, flushLog);
    }
}

void logStatusLine(const char* message)
{
    tellListeners(message);
    ProcessLog& log = processLog();
    const std::lock_guard lock(log.mutex);
    if (!log.file)
        return;
    FixedString line;
    line.assign(message);
    line.append("\r");
    log.pending.append(line.text());
    // Another thread's line may come while the loop sleeps: it goes out at once, after those before it.
    if (log.loopThread != QThread::currentThread() || log.pending.size() >= kFlushAt)
        log.flush();
}

void logStatusLine(const QString& message)
{
    logStatusLine(message.toUtf8().constData());
}

void stopLogging()
{
    ProcessLog& log = processLog();
    const std::lock_guard lock(log.mutex);
    QObject::disconnect(log.flushing);
    log.loopThread = nullptr;
    log.flush();
    if (!log.file)
        return;
    log.file->close();
    log.file.reset();
}

QString logFilePath()
{
    const std::optional<QString> folder = findLogFolder();
    return folder ? *folder + QLatin1Char('/') + kLogName : QString();
}

void openLogFile(const FileOpener& opener)
{
    const QString path = logFilePath();
    if (!path.isEmpty() && QFile::exists(path) && opener)
        opener(path);
}

int addLogListener(LogListener listener)
{
    Listeners& all = listeners();
    const std::lock_guard lock(all.mutex);
    all.byId.emplace(++all.lastId, std::move(listener));
    // A listener reads the file for the lines before it: they are all there once it hears the next.
    flushLog();
    return all.lastId;
}

void removeLogListener(int id)
{
    Listeners& all = listeners();
    const std::lock_guard lock(all.mutex);
    all.byId.erase(id);
}
