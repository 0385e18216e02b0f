#pragma once

// The text of what an action raises, as the program would show it; "(nothing raised)" when it
// raises nothing, so that a test compares one string either way.

#include "platform/Exception.h"

#include <QString>

#include <exception>
#include <functional>

inline QString ExceptionOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        return ExceptionText(e);
    }
    return QStringLiteral("(nothing raised)");
}
