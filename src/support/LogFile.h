#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QFile;

/// The per-user log that records every status message, appended across launches. Each line ends
/// in a single carriage return and is at most 255 bytes. Every failure is silent.
class LogFile
{
public:
    LogFile();
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    /// Creates the file when missing, opens it at its end and writes the start line. 0 on success.
    std::int16_t open(const QString& path);
    /// Writes the bytes at the end of the file; 0 without writing when nothing is open.
    std::int16_t write(const char* text);
    /// Writes the stop line and closes the file; 0 when nothing was open.
    std::int16_t close();

private:
    std::int16_t writeMarker(const char* key);

    std::unique_ptr<QFile> m_file;
};

/// The product's log folder ("Corvane Software/Vemko" under the user's data folder), made when
/// missing; none when it cannot be made.
std::optional<QString> findLogFolder();

/// The log file's path in the log folder, whether or not it exists yet; empty without a folder.
QString logFilePath();

/// Opens the log and writes its start line; when the log cannot be written, says so once on
/// standard error, and nothing is logged. Started on the thread of a running event loop, the lines
/// logged on that thread reach the file each time the loop is about to wait, and at stopLogging.
void startLogging();
/// Appends one status message, given as UTF-8, when logging is on.
void logStatusLine(const char* message);
void logStatusLine(const QString& message);
void stopLogging();

/// Hears each status line as it is logged, on the thread that logs it, with the log's lock held:
/// a listener hands the line on (to its own thread) and returns. It hears the lines of a session
/// that is not logged too, so a window can show them.
using LogListener = std::function<void(const QString& line)>;
/// Returns the number that removeLogListener takes; once that returns, the listener is never called again.
int addLogListener(LogListener listener);
void removeLogListener(int id);

/// Hands the log file to the desktop's default opener when it exists; nothing otherwise.
using FileOpener = std::function<void(const QString& path)>;
void openLogFile(const FileOpener& opener);
