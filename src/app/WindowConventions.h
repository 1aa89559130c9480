#pragma once

class QWidget;

/// Esc and Ctrl+W close a secondary window, as they do in the desktop's own applications.
void installCloseShortcuts(QWidget* window);
