#pragma once

// What the units of the DALI pages share in building their controls.

#include <QString>

// The control with its object name, as the pages and tests find it.
template <typename T>
T* Named(T* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}
