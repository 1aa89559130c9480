#pragma once

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

/// The people who asked not to be mailed, kept in a plain text file any tool can read and write:
/// one address a line, optionally followed by a tab, the date (ISO 8601) and another tab and the
/// reason; lines that begin with '#' are comments. Saving keeps comments and lines it cannot read
/// where they were. Addresses are compared by comparableAddress, as on the sent list.
class DoNotMailList
{
public:
    struct Entry
    {
        QString address;
        QDate date;
        QString reason;
    };

    /// "do-not-mail.txt" in Vemko's data folder; empty when the system names no data folder.
    static QString defaultPath();
    /// The list in the file; a missing file is an empty list (saved there once something is added).
    static DoNotMailList read(const QString& path);
    /// The list in text as the file holds it; `path` is where save() writes it.
    static DoNotMailList parse(const QByteArray& text, const QString& path = {});

    QString path() const { return m_path; }
    bool contains(const QString& address) const;
    std::optional<Entry> find(const QString& address) const;
    QList<Entry> entries() const;
    qsizetype size() const { return m_index.size(); }
    /// Lines that hold no address the list can use, by number from 1; they stay in the file.
    const QList<int>& unreadableLines() const { return m_unreadable; }

    /// False (nothing changed) when the address is not valid or is on the list already.
    bool add(const Entry& entry);
    /// False when the address was not on the list.
    bool remove(const QString& address);
    /// Writes the whole file anew in one step, 0600; false with error() when it cannot.
    bool save();
    QString error() const { return m_error; }
    QByteArray toText() const;

    /// What an import found: the addresses in the order of the file, each once, and each line that
    /// held something but no valid address ("Line 4: …").
    struct Import
    {
        QStringList addresses;
        QStringList problems;
    };
    /// Addresses in a CSV or text file: every field of a line that holds one ("Name <addr>",
    /// "mailto:addr" or the bare address). A first line with no '@' is taken for a header.
    static Import parseImport(const QByteArray& data);

private:
    struct Line
    {
        QString text;
        std::optional<Entry> entry;
    };
    void reindex();
    static QString lineFor(const Entry& entry);

    QString m_path;
    QList<Line> m_lines;
    QHash<QString, qsizetype> m_index; ///< comparableAddress -> index into m_lines
    QList<int> m_unreadable;
    QString m_error;
};
