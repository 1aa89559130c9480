#pragma once

#include <QObject>
#include <QString>

/// The child widget of that object name; a test that asks for one the form lacks stops at once.
template<class Widget>
Widget* part(QObject* parent, const char* name)
{
    auto* widget = parent->findChild<Widget*>(QLatin1String(name));
    if (!widget)
        qFatal("no %s", name);
    return widget;
}
