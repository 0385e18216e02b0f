#pragma once

#include <QString>
#include <exception>

class TBaseConverter;

// The application log as the layers below the application see it: converters, families, their
// pages and the device commands write their lines here without knowing the log's file or the
// project tree. The application log implements it; tests record through it.
class TLogSink {
public:
    virtual ~TLogSink() = default;

    // One line about a converter (" {device <n>} - ", n the index of its node among the project's
    // converters) or, for a null converter, about the program itself (" {main} - ").
    virtual void Log(const TBaseConverter* converter, const QString& text) = 0;

    // "<tag>: <value>", "<tag>: <number>" and "ERROR: <message>" as one line each.
    virtual void LogText(const TBaseConverter* converter, const QString& tag, const QString& value);
    virtual void LogInt(const TBaseConverter* converter, const QString& tag, qint32 number);
    virtual void LogError(const TBaseConverter* converter, const QString& message);
    // An error nobody else reported: its text as the standard library gives it.
    void LogError(const TBaseConverter* converter, const std::exception& error);
};

// The sink the application installed, or null: then nothing is logged.
TLogSink* ApplicationLog();
void SetApplicationLog(TLogSink* sink);
