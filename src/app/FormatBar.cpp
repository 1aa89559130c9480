#include "FormatBar.h"

#include <QAction>
#include <QActionGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QToolBar>

namespace {

void mergeFormat(QTextEdit* editor, const QTextCharFormat& format)
{
    QTextCursor cursor = editor->textCursor();
    if (!cursor.hasSelection())
        cursor.select(QTextCursor::WordUnderCursor);
    cursor.mergeCharFormat(format);
    editor->mergeCurrentCharFormat(format);
}

QAction* toggle(QToolBar* bar, const char* themeIcon, const QString& text, const QKeySequence& shortcut)
{
    QAction* action = bar->addAction(QIcon::fromTheme(QLatin1String(themeIcon)), text);
    action->setCheckable(true);
    action->setShortcut(shortcut);
    action->setToolTip(QStringLiteral("%1 (%2)").arg(text, shortcut.toString(QKeySequence::NativeText)));
    return action;
}

QIcon colourIcon(const QColor& colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
    return QIcon(pixmap);
}

} // namespace

void installFormatBar(QToolBar* bar, QTextEdit* editor)
{
    auto* font = new QFontComboBox(bar);
    font->setAccessibleName(QObject::tr("Font"));
    font->setToolTip(QObject::tr("Font"));
    bar->addWidget(font);
    QObject::connect(font, &QFontComboBox::textActivated, editor, [editor](const QString& family) {
        QTextCharFormat format;
        format.setFontFamilies({family});
        mergeFormat(editor, format);
    });

    auto* size = new QComboBox(bar);
    size->setEditable(true);
    size->setAccessibleName(QObject::tr("Font size"));
    size->setToolTip(QObject::tr("Font size"));
    for (const int points : QFontDatabase::standardSizes())
        size->addItem(QString::number(points));
    bar->addWidget(size);
    QObject::connect(size, &QComboBox::textActivated, editor, [editor](const QString& text) {
        const qreal points = text.toDouble();
        if (points > 0) {
            QTextCharFormat format;
            format.setFontPointSize(points);
            mergeFormat(editor, format);
        }
    });
    bar->addSeparator();

    QAction* bold = toggle(bar, "format-text-bold", QObject::tr("Bold"), QKeySequence::Bold);
    QObject::connect(bold, &QAction::triggered, editor, [editor](bool on) {
        QTextCharFormat format;
        format.setFontWeight(on ? QFont::Bold : QFont::Normal);
        mergeFormat(editor, format);
    });
    QAction* italic = toggle(bar, "format-text-italic", QObject::tr("Italic"), QKeySequence::Italic);
    QObject::connect(italic, &QAction::triggered, editor, [editor](bool on) {
        QTextCharFormat format;
        format.setFontItalic(on);
        mergeFormat(editor, format);
    });
    QAction* underline = toggle(bar, "format-text-underline", QObject::tr("Underline"), QKeySequence::Underline);
    QObject::connect(underline, &QAction::triggered, editor, [editor](bool on) {
        QTextCharFormat format;
        format.setFontUnderline(on);
        mergeFormat(editor, format);
    });
    QAction* colour = bar->addAction(colourIcon(editor->textColor()), QObject::tr("Text Colour…"));
    QObject::connect(colour, &QAction::triggered, editor, [editor, colour] {
        const QColor chosen = QColorDialog::getColor(editor->textColor(), editor, QObject::tr("Text Colour"));
        if (!chosen.isValid())
            return;
        QTextCharFormat format;
        format.setForeground(chosen);
        mergeFormat(editor, format);
        colour->setIcon(colourIcon(chosen));
    });
    bar->addSeparator();

    auto* alignment = new QActionGroup(bar);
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
    QList<QPair<QAction*, Qt::Alignment>> alignActions;
    for (const auto& a : alignments) {
        QAction* action = toggle(bar, a.icon, a.text, a.shortcut);
        alignment->addAction(action);
        alignActions.append({action, a.align});
        const Qt::Alignment align = a.align;
        QObject::connect(action, &QAction::triggered, editor, [editor, align] { editor->setAlignment(align); });
    }
    QAction* bullets = toggle(bar, "format-list-unordered", QObject::tr("Bulleted List"),
                              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_8));
    QObject::connect(bullets, &QAction::triggered, editor, [editor](bool on) {
        QTextCursor cursor = editor->textCursor();
        if (on) {
            cursor.createList(QTextListFormat::ListDisc);
        } else if (QTextList* list = cursor.currentList()) {
            list->remove(cursor.block());
            QTextBlockFormat format = cursor.blockFormat();
            format.setIndent(0);
            cursor.setBlockFormat(format);
        }
    });
    QAction* numbers = toggle(bar, "format-list-ordered", QObject::tr("Numbered List"),
                              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_7));
    QObject::connect(numbers, &QAction::triggered, editor, [editor](bool on) {
        QTextCursor cursor = editor->textCursor();
        if (on) {
            cursor.createList(QTextListFormat::ListDecimal);
        } else if (QTextList* list = cursor.currentList()) {
            list->remove(cursor.block());
        }
    });

    // The bar follows the text under the cursor.
    const auto follow = [=] {
        const QTextCharFormat format = editor->currentCharFormat();
        const QFont f = format.font();
        font->setCurrentFont(f);
        size->setEditText(QString::number(f.pointSizeF() > 0 ? f.pointSizeF() : editor->font().pointSizeF()));
        bold->setChecked(f.bold());
        italic->setChecked(f.italic());
        underline->setChecked(f.underline());
        for (const auto& [action, align] : alignActions)
            action->setChecked(editor->alignment() & align & Qt::AlignHorizontal_Mask);
        const QTextList* list = editor->textCursor().currentList();
        bullets->setChecked(list && list->format().style() == QTextListFormat::ListDisc);
        numbers->setChecked(list && list->format().style() == QTextListFormat::ListDecimal);
    };
    QObject::connect(editor, &QTextEdit::currentCharFormatChanged, bar, follow);
    QObject::connect(editor, &QTextEdit::cursorPositionChanged, bar, follow);
    follow();
}
