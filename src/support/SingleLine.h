#pragma once

#include <QString>
#include <QStringView>

/// Text from outside (a server's reply, a contact's name, a file name, a setting) made fit for one
/// status line and one log line: line breaks become " / ", a tab a blank, every other control
/// character a visible escape ("\x00"), so that no text can start a line of its own or cut one
/// short. Longer texts are cut at `maxLength` characters with an ellipsis.
QString singleLine(QStringView text, qsizetype maxLength = 2000);

/// Removes NUL and the other C0 control characters (and DEL) from a value read from a list or a
/// card, keeping tabs and line breaks, which are text. True when something was removed: a NUL
/// would cut a subject short and stand raw in an 8-bit part.
bool removeControlCharacters(QString& text);
