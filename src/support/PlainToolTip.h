#pragma once

#include <QString>
#include <QStringView>

/// Text from outside (a list, a vCard, a server's reply, a page, a file name) as a tooltip that
/// shows it as written. A tooltip has no text format of its own: Qt renders it as rich text as soon
/// as it merely looks like markup, with live links and images it loads. So the text is escaped and
/// wrapped in a paragraph that keeps its line breaks and blanks; empty text stays empty (no tooltip).
QString plainToolTip(QStringView text);
