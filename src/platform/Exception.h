#pragma once

#include <QString>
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
