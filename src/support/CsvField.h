#pragma once

#include <QString>
#include <QStringView>

/// One field of a CSV file that Vemko writes, safe to open in a spreadsheet. A value that begins
/// with "=", "+", "-", "@", a tab or a carriage return gets a "'" before it, so that no cell from a
/// list, a server's reply or a name is taken as a formula ("-5" too: a number read as text is the
/// lesser harm). The field is then quoted as RFC 4180 says when it holds a comma, a quote or a line
/// break, and its quotes doubled.
QString csvField(QStringView value);
