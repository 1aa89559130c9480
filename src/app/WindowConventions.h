#pragma once

#include <QString>

class QLabel;
class QMessageBox;
class QWidget;

/// Esc and Ctrl+W close a secondary window, as they do in the desktop's own applications.
void installCloseShortcuts(QWidget* window);

/// F1 in this window opens the user guide at the section with this id (as in docs/guide/*.md).
void setGuideSection(QWidget* window, const char* sectionId);
/// The guide's section for the window that holds `widget`; empty when the window names none.
QString guideSection(const QWidget* widget);

// Text from outside (a list, a vCard, a server's reply, a page, a file name) is shown as written,
// never as markup: Qt's widgets guess rich text from anything that looks like a tag, and rich text
// has live links and loads images. A label or message box that may show such text goes through
// these; a tooltip (or a model's Qt::ToolTipRole) through plainToolTip (PlainToolTip.h).

/// The label shows its texts as plain text from now on; then `text`.
void setPlainText(QLabel* label, const QString& text);
/// The widget's tooltip shows `text` as written.
void setPlainToolTip(QWidget* widget, const QString& text);
/// The box's text and informative text, both as plain text (QMessageBox::setTextFormat reaches only
/// the first).
void setPlainTexts(QMessageBox* box, const QString& text, const QString& informative = {});

class QRect;
class QSize;

/// The window keeps its size and place across runs, per screen (QSettings group "windows/<objectName>"),
/// restored when it is first shown. With no place kept yet, a window with `beside` opens next to it.
/// Calling it again for the same window does nothing.
void rememberPlace(QWidget* window, const QWidget* beside = nullptr);
/// Keeps the window's size and place now (it is also kept as it moves, and when it hides or closes).
void keepPlace(QWidget* window);
/// Where a window of `size` first opens: right of `beside`, else left of it, else where it overlaps
/// least, always inside `available` (and shrunk to it when larger).
QRect placeBeside(QSize size, const QRect& beside, const QRect& available);
