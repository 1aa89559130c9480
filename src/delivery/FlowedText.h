#pragma once

#include <QString>

/// Plain text as text/plain; format=flowed; delsp=no carries it (RFC 3676): every line of the text
/// longer than the width is broken after a space, the space left at the end of the line as the mark
/// of a soft break; trailing spaces of the text's own lines go, so that only soft breaks end in one;
/// a line that starts with a blank, ">" or "From " gets one more blank in front, which a reader
/// takes away again. A quoted line (">") and a word longer than the width (a link) are never broken.
/// Lines are separated by "\n", and the text ends in one when it did.
QString flowedText(const QString& text, int width = 76);

/// The text a format=flowed reader makes of flowed lines: stuffing removed, soft breaks joined.
QString unflowedText(const QString& flowed);
