#pragma once

#include <QString>
#include <exception>

class TBaseConverter;

// The application log as the family pages and the device commands write to it: lines for the
// program itself (no converter) or for a converter, "<tag>: <value>" lines and "ERROR" lines.
// The shell hands one out; pages never reach the log's own class.
class TPageLog {
public:
    virtual void Log(const TBaseConverter* converter, const QString& text) = 0;
    virtual void LogText(const TBaseConverter* converter, const QString& tag, const QString& value) = 0;
    virtual void LogInt(const TBaseConverter* converter, const QString& tag, qint32 number) = 0;
    virtual void LogError(const TBaseConverter* converter, const QString& message) = 0;
    // An error nobody else reported: its text as the standard library gives it.
    void LogError(const TBaseConverter* converter, const std::exception& error)
    {
        LogError(converter, QString::fromUtf8(error.what()));
    }

protected:
    ~TPageLog() = default;
};
