/*
 * Fills a toolbar with formatting controls for a rich text editor and makes links, either through
 * a dialog or while an address is typed. The character controls merge a format holding just the
 * property they set, while followCursor works the other way and copies the editor's state into the
 * controls. The two directions do not feed each other, because the controls are listened to
 * through signals that setting them from code does not raise. Both ways of making a link share
 * linkAt, linkAddress and linkProperties. The editor must be set up before the controls are built,
 * since they show its font.
 */
#include "FormatBar.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QToolBar>
#include <QUrl>
#include <optional>

namespace {

// ---- Links -------------------------------------------------------------------------------------

/// A run of text in one paragraph that links to one address.
struct LinkSpan
{
    // Both ends are positions in the whole document, not in the paragraph, and end lies one past
    // the last linked character.
    int start = 0;
    int end = 0;
    QString href;
};

/// The link the position touches (inside it or at either end), or none.
std::optional<LinkSpan> linkAt(const QTextDocument* document, int position)
{
    const QTextBlock block = document->findBlock(position);
    std::optional<LinkSpan> span;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat format = fragment.charFormat();
        const int start = fragment.position();
        const int end = start + fragment.length();
        // An empty href stands for text that is no link, so one comparison below covers both a
        // plain piece and a link to somewhere else.
        const QString href = format.isAnchor() ? format.anchorHref() : QString();
        if (span && span->end == start && span->href == href) {
            span->end = end; // a link over differently formatted pieces is one link
        } else if (span) {
            // The span ended at the previous piece, so nothing further along the paragraph can
            // belong to it.
            break;
        } else if (!href.isEmpty() && start <= position && position <= end) {
            // Both ends count, so a cursor just behind a link still finds it. Where two links
            // meet, the first one wins.
            span = LinkSpan{start, end, href};
            // Pieces before this one may belong to the same link.
            for (QTextBlock::iterator back = it; back != block.begin();) {
                --back;
                const QTextCharFormat previous = back.fragment().charFormat();
                if (!previous.isAnchor() || previous.anchorHref() != href)
                    break;
                // With plain text at 0 to 4, a bold link piece at 4 to 7 and a normal piece of the
                // same link at 7 to 9, position 8 first gives 7 to 9. This step then moves the
                // start to 4, and the plain text before it ends the walk.
                span->start = back.fragment().position();
            }
        }
    }
    return span;
}

/// The format without what makes it a link, for the text that follows a link.
QTextCharFormat withoutLink(QTextCharFormat format)
{
    format.setAnchor(false);
    format.clearProperty(QTextFormat::AnchorHref);
    // setFontUnderline stores its choice as the underline style, so this is the property that
    // takes the link's underline away. Underline and colour go whoever set them, since the format
    // does not tell the link's own look from the user's.
    format.clearProperty(QTextFormat::TextUnderlineStyle);
    format.clearForeground();
    return format;
}

/// What a link adds to the text's own format: the address, and the look readers give links.
QTextCharFormat linkProperties(const QTextEdit* editor, const QString& href)
{
    QTextCharFormat format;
    format.setAnchor(true);
    format.setAnchorHref(href);
    format.setFontUnderline(true);
    format.setForeground(editor->palette().color(QPalette::Link));
    return format;
}

/// The address a link goes to for what the user wrote: "www." gains its scheme.
QString linkAddress(const QString& written)
{
    // Blanks alone trim to an empty address, which applyLink takes as the wish to remove the link.
    const QString address = written.trimmed();
    if (address.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        return QStringLiteral("http://") + address;
    return address;
}

/// Puts the link, or with an empty address plain text, over [start, end) of the editor's text.
/// Unchanged text keeps the formatting of each of its pieces.
void applyLink(QTextEdit* editor, int start, int end, const QString& text, const QString& href)
{
    QTextCursor cursor(editor->document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    const QString current = cursor.selectedText();
    // This format serves when there is no text to take one from, that is when the range is empty
    // and the link is inserted at the cursor.
    QTextCharFormat base = editor->currentCharFormat();
    if (start < end) {
        QTextCursor first(editor->document());
        // A cursor without a selection reports the format of the character before it, so the first
        // character's format is read from one position further on.
        first.setPosition(start + 1);
        base = first.charFormat(); // the format of the text's first character
    }
    base = withoutLink(base);

    // The edit block makes everything up to its end one undo step, even when the loop below
    // changes the characters one by one.
    cursor.beginEditBlock();
    // An emptied text field means the text stays as it is. For the range "site", the texts "site"
    // and "" both change only the link, while "home" replaces the word and takes the format of its
    // first letter throughout.
    if (!current.isEmpty() && (text.isEmpty() || text == current)) {
        if (!href.isEmpty()) {
            cursor.mergeCharFormat(linkProperties(editor, href));
        } else {
            // Each character loses only the link.
            for (int at = start; at < end; ++at) {
                QTextCursor character(editor->document());
                character.setPosition(at);
                character.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
                // The format has to be set whole here: merging can add or change properties but
                // cannot take one away, so a merge would leave the link in place.
                character.setCharFormat(withoutLink(character.charFormat()));
            }
        }
    } else {
        QTextCharFormat format = base;
        if (!href.isEmpty())
            format.merge(linkProperties(editor, href));
        // With neither old text nor new, the address itself becomes the visible text.
        cursor.insertText(text.isEmpty() ? href : text, format);
    }
    cursor.endEditBlock();

    cursor.clearSelection();
    editor->setTextCursor(cursor);
    // This must follow setTextCursor, because placing the cursor takes the typing format from the
    // text there, which may be the link just made.
    editor->setCurrentCharFormat(base); // what is typed next is no part of the link
}

// ---- Typed addresses ---------------------------------------------------------------------------

/// The address that ends at the position, as [start, end) of the document, when the word there
/// starts with http://, https:// or www.; punctuation that closes a sentence is left out.
std::optional<std::pair<int, int>> typedAddressBefore(const QTextCursor& cursor)
{
    const QTextBlock block = cursor.block();
    // Text behind the cursor is ignored, so an address is also found when a line is broken in the
    // middle of a paragraph.
    const QString text = block.text().left(cursor.positionInBlock());
    qsizetype begin = text.size();
    while (begin > 0 && !text.at(begin - 1).isSpace())
        --begin;
    QString word = text.mid(begin);
    // Opening brackets and quotes are cut from the front, and begin moves along with them so that
    // it still points at the word's first character in the paragraph.
    while (!word.isEmpty() && QStringLiteral("([<\"'").contains(word.front())) {
        word.remove(0, 1);
        ++begin;
    }
    while (!word.isEmpty() && QStringLiteral(".,;:!?\"'>]").contains(word.back()))
        word.chop(1);
    if (word.endsWith(QLatin1Char(')')) && word.count(QLatin1Char('(')) < word.count(QLatin1Char(')')))
        word.chop(1);

    bool known = false;
    for (const char* prefix : {"http://", "https://", "www."}) {
        const QLatin1String p(prefix);
        known = known || (word.startsWith(p, Qt::CaseInsensitive) && word.size() > p.size());
    }
    const QUrl url(linkAddress(word), QUrl::StrictMode);
    if (!known || !url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const int start = block.position() + static_cast<int>(begin);
    return std::pair{start, start + static_cast<int>(word.size())};
}

/// Turns an address into a link when the blank or line break after it is typed.
class TypedLinks : public QObject
{
public:
    explicit TypedLinks(QTextEdit* editor)
        : QObject(editor)
        , m_editor(editor)
    {
        // setUpMessageEditor looks for this name to see whether the editor already has its filter,
        // so the two must stay the same.
        setObjectName(QStringLiteral("typedLinks"));
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_editor && event->type() == QEvent::KeyPress && !m_editor->isReadOnly()) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool ends =
                key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            // Shift is allowed, so Shift+Enter, which breaks the line within a paragraph, also
            // completes an address. With Ctrl, Alt or Meta the key is taken for a shortcut.
            const bool typed = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
            if (ends && typed)
                linkTypedAddress(); // before the key itself, which then follows the link as plain text
        }
        // The key is passed on in every case, so the editor still inserts the blank or the line
        // break itself.
        return false;
    }

private:
    void linkTypedAddress()
    {
        const QTextCursor cursor = m_editor->textCursor();
        if (cursor.hasSelection())
            return;
        const std::optional<std::pair<int, int>> address = typedAddressBefore(cursor);
        // The last character of the address is tested, so text that is already linked keeps the
        // target it has, even if that differs from what the text says.
        if (!address || linkAt(m_editor->document(), address->second - 1))
            return;
        QTextCursor word(m_editor->document());
        word.setPosition(address->first);
        word.setPosition(address->second, QTextCursor::KeepAnchor);
        // The typing format is saved before the merge, because the cursor stands right behind the
        // changed text and would otherwise carry the link on into what is typed next.
        const QTextCharFormat typed = m_editor->currentCharFormat();
        word.mergeCharFormat(linkProperties(m_editor, linkAddress(word.selectedText())));
        m_editor->setCurrentCharFormat(typed); // the blank and what follows are plain text
    }

    QTextEdit* m_editor;
};

// ---- Toolbar pieces ----------------------------------------------------------------------------

/// The controls that show the format under the cursor.
struct FormatControls
{
    // The bar owns these widgets and actions. The struct only points to them and can be copied
    // freely.
    QFontComboBox* font = nullptr;
    QComboBox* size = nullptr;
    QAction* bold = nullptr;
    QAction* italic = nullptr;
    QAction* underline = nullptr;
    QList<QPair<QAction*, Qt::Alignment>> alignments;
    QAction* bullets = nullptr;
    QAction* numbers = nullptr;
};

/// Applies to the selection, or without one to the text typed next: the word under the cursor
/// keeps its format.
void mergeFormat(QTextEdit* editor, const QTextCharFormat& format)
{
    // Merging touches only the properties present in the given format, so making mixed text bold
    // leaves its fonts, sizes and colours alone.
    editor->mergeCurrentCharFormat(format);
}

QAction* command(QToolBar* bar, const char* themeIcon, const QString& text, const QKeySequence& shortcut)
{
    QAction* action = bar->addAction(QIcon::fromTheme(QLatin1String(themeIcon)), text);
    action->setShortcut(shortcut);
    // Both placeholders are filled in one call, giving for example "Link… (Ctrl+K)", with the key
    // names written the way the platform writes them.
    action->setToolTip(QStringLiteral("%1 (%2)").arg(text, shortcut.toString(QKeySequence::NativeText)));
    return action;
}

QAction* toggle(QToolBar* bar, const char* themeIcon, const QString& text, const QKeySequence& shortcut)
{
    QAction* action = command(bar, themeIcon, text, shortcut);
    action->setCheckable(true);
    return action;
}

QIcon colourIcon(const QColor& colour)
{
    QPixmap pixmap(16, 16);
    // A new pixmap has undefined content, so it is cleared before the swatch is drawn with a
    // one-pixel margin.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
    return QIcon(pixmap);
}

void addFontChoosers(QToolBar* bar, QTextEdit* editor, FormatControls& controls)
{
    controls.font = new QFontComboBox(bar);
    controls.font->setAccessibleName(QObject::tr("Font"));
    controls.font->setToolTip(QObject::tr("Font"));
    bar->addWidget(controls.font);
    QObject::connect(controls.font, &QFontComboBox::textActivated, editor, [editor](const QString& family) {
        QTextCharFormat format;
        format.setFontFamilies({family});
        mergeFormat(editor, format);
    });

    controls.size = new QComboBox(bar);
    controls.size->setEditable(true);
    controls.size->setAccessibleName(QObject::tr("Font size"));
    controls.size->setToolTip(QObject::tr("Font size"));
    for (const int points : QFontDatabase::standardSizes())
        controls.size->addItem(QString::number(points));
    bar->addWidget(controls.size);
    QObject::connect(controls.size, &QComboBox::textActivated, editor, [editor](const QString& text) {
        // The size field can be typed into. "12.5" gives 12.5 points, while text that is no number
        // converts to 0 and is ignored like a negative size.
        const qreal points = text.toDouble();
        if (points > 0) {
            QTextCharFormat format;
            format.setFontPointSize(points);
            mergeFormat(editor, format);
        }
    });
}

void addStyleToggles(QToolBar* bar, QTextEdit* editor, FormatControls& controls)
{
    controls.bold = toggle(bar, "format-text-bold", QObject::tr("Bold"), QKeySequence::Bold);
    QObject::connect(controls.bold, &QAction::triggered, editor, [editor](bool on) {
        QTextCharFormat format;
        // Switching off has to name the normal weight, since a merge without a weight would leave
        // the text bold.
        format.setFontWeight(on ? QFont::Bold : QFont::Normal);
        mergeFormat(editor, format);
    });
    controls.italic = toggle(bar, "format-text-italic", QObject::tr("Italic"), QKeySequence::Italic);
    QObject::connect(controls.italic, &QAction::triggered, editor, [editor](bool on) {
        QTextCharFormat format;
        format.setFontItalic(on);
        mergeFormat(editor, format);
    });
    controls.underline = toggle(bar, "format-text-underline", QObject::tr("Underline"), QKeySequence::Underline);
    QObject::connect(controls.underline, &QAction::triggered, editor, [editor](bool on) {
        QTextCharFormat format;
        format.setFontUnderline(on);
        mergeFormat(editor, format);
    });
}

void addColourButton(QToolBar* bar, QTextEdit* editor)
{
    QAction* colour = bar->addAction(colourIcon(editor->textColor()), QObject::tr("Text Colour…"));
    QObject::connect(colour, &QAction::triggered, editor, [editor, colour] {
        const QColor chosen = QColorDialog::getColor(editor->textColor(), editor, QObject::tr("Text Colour"));
        // A cancelled colour dialog returns an invalid colour, and the text and the swatch then
        // stay as they are.
        if (!chosen.isValid())
            return;
        QTextCharFormat format;
        format.setForeground(chosen);
        mergeFormat(editor, format);
        colour->setIcon(colourIcon(chosen));
    });
}

void addAlignmentButtons(QToolBar* bar, QTextEdit* editor, FormatControls& controls)
{
    // An action group is exclusive by default, so checking one alignment unchecks the others, and
    // clicking the checked one does not leave the group without a choice.
    auto* group = new QActionGroup(bar);
    const struct
    {
        const char* icon;
        QString text;
        Qt::Alignment align;
        QKeySequence shortcut;
    } alignments[] = {
        {"format-justify-left", QObject::tr("Align Left"), Qt::AlignLeft | Qt::AlignAbsolute,
         QKeySequence(Qt::CTRL | Qt::Key_L)},
        {"format-justify-center", QObject::tr("Centre"), Qt::AlignHCenter, QKeySequence(Qt::CTRL | Qt::Key_E)},
        {"format-justify-right", QObject::tr("Align Right"), Qt::AlignRight | Qt::AlignAbsolute,
         QKeySequence(Qt::CTRL | Qt::Key_R)},
        {"format-justify-fill", QObject::tr("Justify"), Qt::AlignJustify, QKeySequence(Qt::CTRL | Qt::Key_J)},
    };
    for (const auto& a : alignments) {
        QAction* action = toggle(bar, a.icon, a.text, a.shortcut);
        group->addAction(action);
        controls.alignments.append({action, a.align});
        // The handler outlives the local table, so it captures a copy of the alignment and not a
        // reference into the table.
        const Qt::Alignment align = a.align;
        QObject::connect(action, &QAction::triggered, editor, [editor, align] { editor->setAlignment(align); });
    }
}

/// Puts the paragraph into a list of the style, changes the style of the list it is in, or
/// takes it out of its list.
void setList(QTextEdit* editor, QTextListFormat::Style style, bool on)
{
    QTextCursor cursor = editor->textCursor();
    QTextList* list = cursor.currentList();
    if (on && list) {
        QTextListFormat format = list->format();
        format.setStyle(style);
        // The format belongs to the list and not to one paragraph, so going from bullets to
        // numbers changes every item of the list.
        list->setFormat(format);
    } else if (on) {
        cursor.createList(style);
    } else if (list) {
        list->remove(cursor.block());
        // Leaving the list keeps its indent on the paragraph, which is why the indent is set back
        // to 0. The format must be read after the removal, because an earlier copy would still
        // name the list and put the paragraph back into it.
        QTextBlockFormat format = cursor.blockFormat();
        format.setIndent(0);
        cursor.setBlockFormat(format);
    }
}

void addListButtons(QToolBar* bar, QTextEdit* editor, FormatControls& controls)
{
    controls.bullets = toggle(bar, "format-list-unordered", QObject::tr("Bulleted List"),
                              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_8));
    QObject::connect(controls.bullets, &QAction::triggered, editor,
                     [editor](bool on) { setList(editor, QTextListFormat::ListDisc, on); });
    controls.numbers = toggle(bar, "format-list-ordered", QObject::tr("Numbered List"),
                              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_7));
    QObject::connect(controls.numbers, &QAction::triggered, editor,
                     [editor](bool on) { setList(editor, QTextListFormat::ListDecimal, on); });
}

void addLinkButton(QToolBar* bar, QTextEdit* editor)
{
    QAction* link = command(bar, "insert-link", QObject::tr("Link…"), QKeySequence(Qt::CTRL | Qt::Key_K));
    link->setObjectName(QStringLiteral("editLink"));
    QObject::connect(link, &QAction::triggered, editor, [editor] { editLink(editor); });
}

/// Keeps the bar showing the format of the text under the cursor.
void followCursor(QToolBar* bar, QTextEdit* editor, const FormatControls& controls)
{
    // The controls are captured by value, since the caller's struct is gone by the time the cursor
    // moves. Setting the check marks raises toggled but not triggered, and setting the font or
    // size text does not raise textActivated, so showing a format never applies it to the text.
    const auto follow = [editor, controls] {
        const QFont f = editor->currentCharFormat().font();
        controls.font->setCurrentFont(f);
        // A font sized in pixels reports a point size of -1. The field then shows the size of the
        // editor's own font.
        controls.size->setEditText(QString::number(f.pointSizeF() > 0 ? f.pointSizeF() : editor->font().pointSizeF()));
        controls.bold->setChecked(f.bold());
        controls.italic->setChecked(f.italic());
        controls.underline->setChecked(f.underline());
        for (const auto& [action, align] : controls.alignments)
            action->setChecked(editor->alignment() & align & Qt::AlignHorizontal_Mask);
        const QTextList* list = editor->textCursor().currentList();
        controls.bullets->setChecked(list && list->format().style() == QTextListFormat::ListDisc);
        controls.numbers->setChecked(list && list->format().style() == QTextListFormat::ListDecimal);
    };
    QObject::connect(editor, &QTextEdit::currentCharFormatChanged, bar, follow);
    // The format signal alone is not enough: moving between paragraphs with the same character
    // format can still change the alignment or the list.
    QObject::connect(editor, &QTextEdit::cursorPositionChanged, bar, follow);
    // The first call fills the controls before the cursor has moved.
    follow();
}

} // namespace

void setUpMessageEditor(QTextEdit* editor)
{
    // Fonts every mail reader has, ending in the reader's own sans-serif face.
    QFont font = editor->font();
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Helvetica"), QStringLiteral("sans-serif")});
    // The size is the application's, but at least 11 points: 10 becomes 11 and 13 stays 13. An
    // application font sized in pixels reports -1 and also ends at 11.
    font.setPointSizeF(std::max<qreal>(11, QApplication::font().pointSizeF()));
    editor->setFont(font);
    editor->document()->setDefaultFont(font);
    // Pasted HTML without a font of its own gets the same.
    editor->document()->setDefaultStyleSheet(QStringLiteral("body { font-family: Arial, Helvetica, sans-serif; }"));

    // The editor may be set up more than once, directly and again through installFormatBar. A
    // second filter would check each typed address twice, so an existing one is kept. The editor
    // is the filter's parent and deletes it.
    if (!editor->findChild<TypedLinks*>(QStringLiteral("typedLinks"), Qt::FindDirectChildrenOnly))
        editor->installEventFilter(new TypedLinks(editor));
}

void installFormatBar(QToolBar* bar, QTextEdit* editor)
{
    setUpMessageEditor(editor);
    FormatControls controls;
    addFontChoosers(bar, editor, controls);
    bar->addSeparator();
    addStyleToggles(bar, editor, controls);
    addColourButton(bar, editor);
    bar->addSeparator();
    addAlignmentButtons(bar, editor, controls);
    addListButtons(bar, editor, controls);
    bar->addSeparator();
    addLinkButton(bar, editor);
    // This comes last because it copies the control pointers and uses them at once, so all of them
    // must be set by then.
    followCursor(bar, editor, controls);
}

// Opens a dialog for the link at the cursor, or for the selection when there is none, and returns
// without waiting for the answer. The document changes only when the dialog is accepted, through
// applyLink.
void editLink(QTextEdit* editor)
{
    const QTextCursor cursor = editor->textCursor();
    int start = cursor.selectionStart();
    int end = cursor.selectionEnd();
    QString href;
    // A link at the cursor replaces the selected range, so the whole link is edited even if only
    // part of it was selected. With neither link nor selection, the range is empty and the link
    // will be inserted at the cursor.
    if (const std::optional<LinkSpan> link = linkAt(editor->document(), cursor.position())) {
        start = link->start;
        end = link->end;
        href = link->href;
    }
    QTextCursor range(editor->document());
    range.setPosition(start);
    range.setPosition(end, QTextCursor::KeepAnchor);
    QString text = range.selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char(' '));

    auto* dialog = new QDialog(editor);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(href.isEmpty() ? QObject::tr("Insert Link") : QObject::tr("Edit Link"));
    auto* textField = new QLineEdit(text, dialog);
    textField->setObjectName(QStringLiteral("linkText"));
    auto* addressField = new QLineEdit(href, dialog);
    addressField->setObjectName(QStringLiteral("linkAddress"));
    addressField->setPlaceholderText(QStringLiteral("https://"));
    addressField->setToolTip(QObject::tr("Leave the address empty to remove the link"));
    addressField->setMinimumWidth(addressField->fontMetrics().averageCharWidth() * 48); // room for an address
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    auto* form = new QFormLayout(dialog);
    form->addRow(QObject::tr("&Text:"), textField);
    form->addRow(QObject::tr("&Address:"), addressField);
    form->addRow(buttons);
    (text.isEmpty() ? textField : addressField)->setFocus();

    // Without an address there is nothing to do unless a link is being removed.
    const auto updateOk = [=] {
        // For a new link, OK waits for an address. For an existing one it stays enabled, because
        // an emptied address is how the link is removed.
        buttons->button(QDialogButtonBox::Ok)->setEnabled(!addressField->text().trimmed().isEmpty() || !href.isEmpty());
    };
    QObject::connect(addressField, &QLineEdit::textChanged, dialog, updateOk);
    updateOk();
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // The range is kept as plain numbers, which later edits would not adjust. The dialog opened
    // below is modal to its window, so the user cannot type in the editor before it closes.
    QObject::connect(dialog, &QDialog::accepted, editor,
                     [=] { applyLink(editor, start, end, textField->text(), linkAddress(addressField->text())); });
    dialog->open();
}
