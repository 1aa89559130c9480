#include "WindowConventions.h"

#include "PlainToolTip.h"

#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QShortcut>
#include <QVariant>
#include <QWidget>

void installCloseShortcuts(QWidget* window)
{
    // Window shortcuts: each window closes only itself, and the application's own shortcuts
    // (Qt::ApplicationShortcut) never use these keys.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* shortcut = new QShortcut(keys, window);
        QObject::connect(shortcut, &QShortcut::activated, window, &QWidget::close);
    }
}

void setGuideSection(QWidget* window, const char* sectionId)
{
    window->setProperty("vemkoGuideSection", QString::fromLatin1(sectionId));
}

QString guideSection(const QWidget* widget)
{
    return widget ? widget->window()->property("vemkoGuideSection").toString() : QString();
}

void setPlainText(QLabel* label, const QString& text)
{
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
}

void setPlainToolTip(QWidget* widget, const QString& text)
{
    widget->setToolTip(plainToolTip(text));
}

void setPlainTexts(QMessageBox* box, const QString& text, const QString& informative)
{
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    box->setInformativeText(informative);
    // Qt 6.4 makes the informative label on first use, in the automatic format, and keeps it there.
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
}
