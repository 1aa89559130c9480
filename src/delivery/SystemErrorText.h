#pragma once

#include <QString>
#include <QStringView>

/// Vemko's own words, translated, for an error text that came from below it: the socket layer,
/// the resolver or the TLS library ("Connection refused: 10.0.0.1:25", "SSL Exception:
/// error:0A000086:SSL routines::certificate verify failed"). The words are a clause that follows a
/// colon ("the server refused the connection"), one line. Empty for a text it does not know: that
/// one is shown as it came.
QString systemErrorInOwnWords(QStringView original);
