#pragma once

class QTextEdit;
class QToolBar;

/// Makes the editor a message editor: text in a font stack every mail reader has, at a readable
/// size (the desktop's, at least 11 pt), and typed addresses (http://, https://, www.) turned into
/// links when a blank or a new line follows them. Calling it again changes nothing.
void setUpMessageEditor(QTextEdit* editor);

/// Fills the toolbar with the editor's formatting commands: font, size, bold, italic, underline,
/// colour, alignment, lists and links, each following the text under the cursor. Sets the editor
/// up as a message editor too.
void installFormatBar(QToolBar* bar, QTextEdit* editor);

/// Opens the link dialog for the editor: on a link it edits that link, else it makes the
/// selection (or new text) a link. The dialog is window-modal and returns at once.
void editLink(QTextEdit* editor);
