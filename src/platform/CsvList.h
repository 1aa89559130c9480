#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct Person;
struct Group;

/// Which columns of a recipient list give the address and the name; -1 is none.
struct CsvColumns
{
    int address = -1;
    int name = -1;     ///< the whole name, or its first part when lastName is set
    int lastName = -1; ///< the family name, read after name
    bool operator==(const CsvColumns&) const = default;
};

/// What was found out about a recipient list while reading it.
struct CsvListInfo
{
    char separator = ',';
    QString encoding;   ///< "UTF-8", "UTF-16" or "Windows-1252"
    qsizetype rows = 0; ///< rows below the header that hold anything
    QStringList headers;
    CsvColumns detected; ///< the columns the header names (or the values) point to
    CsvColumns columns;  ///< the columns that were used

    /// One line for the user, e.g. "Semicolon-separated, Windows-1252, 152 rows".
    QString summary() const;
};

/// The people, groups and problems read from one list.
struct CsvList
{
    CsvListInfo info;
    QList<Person> people;
    QList<Group> groups;
    QStringList problems;
};

/// The copies a person's list row asks for: the CC, BCC and Reply-To columns (also under their German
/// and French names: "Kopie", "Blindkopie", "Antwort an", "Cci", "Répondre à", …), as written; empty
/// when the list has no such column.
struct CopyFields
{
    QString cc;
    QString bcc;
    QString replyTo;
};
CopyFields copyFieldsOf(const Person& person);

/// Told how many rows were read and how many bytes of the list were passed; answers false to stop.
using CsvProgress = std::function<bool(qsizetype rows, qint64 bytesRead)>;

/// Reads a CSV or TSV recipient list the way spreadsheets export it (RFC 4180 quoting through
/// libcsv). The encoding comes from the bytes (a byte-order mark, valid UTF-8, else Windows-1252),
/// the separator from Excel's "sep=" line or else the header line. Each row is a person whose
/// fields are all its columns, header to value; rows without a valid address, and rows repeating an
/// address, are problems and left out. The list is one group named after the file (path's base
/// name), and a group column adds more; attachment paths are made absolute against the list's
/// files folder (listFilesFolder), which each person carries for the check before sending. columns, when given,
/// replaces what the header would choose.
CsvList readCsvList(QByteArrayView data, const QString& path, const std::optional<CsvColumns>& columns = std::nullopt,
                    const CsvProgress& progress = {});
/// Picks the columns once the headers are known; none keeps the detected ones.
using CsvColumnChoice = std::function<std::optional<CsvColumns>(const QStringList& headers)>;
CsvList readCsvList(QByteArrayView data, const QString& path, const CsvColumnChoice& choose,
                    const CsvProgress& progress = {});

/// The folder whose files the list at path may attach to its people: the one the user picked for
/// the list, else the list's own folder; always absolute. A row's relative paths start there.
QString listFilesFolder(const QString& path);
/// Remembers the folder for the list at path; an empty folder goes back to the list's own.
void setListFilesFolder(const QString& path, const QString& folder);

/// The columns the user chose for the list at path, when the list still has those headers.
std::optional<CsvColumns> savedCsvColumns(const QString& path, const QStringList& headers);
/// Remembers the user's columns for the list at path (by header text, so reordered columns still
/// match).
void saveCsvColumns(const QString& path, const QStringList& headers, const CsvColumns& columns);
