#pragma once

class QTextEdit;
class QToolBar;

/// Fills the toolbar with the editor's formatting commands: font, size, bold, italic, underline,
/// colour, alignment and lists, each following the text under the cursor.
void installFormatBar(QToolBar* bar, QTextEdit* editor);
