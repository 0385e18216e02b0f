/*
 * Adapter that forwards the page log calls unchanged to a TLogging, so code written against
 * TPageLog needs no knowledge of the application's logging class.
 */
#pragma once

#include "app/Logging.h"
#include "comm/ui/Pagelog.h"

// The application log as the pages and the device commands write to it.
class TApplicationPageLog final : public TPageLog {
public:
    explicit TApplicationPageLog(TLogging* log) : Target(log) {}

    void Log(const TBaseConverter* converter, const QString& text) override { Target->Log(converter, text); }
    void LogText(const TBaseConverter* converter, const QString& tag, const QString& value) override
    {
        Target->LogText(converter, tag, value);
    }
    void LogInt(const TBaseConverter* converter, const QString& tag, qint32 number) override
    {
        Target->LogInt(converter, tag, number);
    }
    void LogError(const TBaseConverter* converter, const QString& message) override
    {
        Target->LogError(converter, message);
    }
    using TPageLog::LogError;

private:
    // Borrowed, not deleted here; the calls dereference it, so it must be non-null and outlive
    // this object.
    TLogging* Target;
};
