#pragma once

#include <QString>
#include <exception>
#include <stdexcept>

// The one failure type of device operations and readers: it carries the English text that the
// command handler shows in its "Error" box and writes to the log. what() gives the same text in
// UTF-8 for code that only knows std::exception.
class Exception : public std::runtime_error {
public:
    explicit Exception(const QString& message)
        : std::runtime_error(message.toStdString()), Text(message) {}
    const QString& Message() const { return Text; }

private:
    QString Text;
};

// The text of a failure as the user sees it: an Exception's own message, else what() read as
// UTF-8.
inline QString ExceptionText(const std::exception& error)
{
    if (const auto* own = dynamic_cast<const Exception*>(&error))
        return own->Message();
    return QString::fromUtf8(error.what());
}

// In a catch (...) block: the text of the exception being handled; empty for one that is not a
// std::exception (or when none is).
inline QString CurrentExceptionText()
{
    try {
        if (const std::exception_ptr current = std::current_exception())
            std::rethrow_exception(current);
    } catch (const std::exception& error) {
        return ExceptionText(error);
    } catch (...) {
    }
    return QString();
}
