#include "WindowConventions.h"

#include <QKeySequence>
#include <QShortcut>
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
