/*
 * Builds the tagged lines on top of the single Log call that a sink has to supply, and keeps the
 * pointer to the installed sink. Errors pass through LogText, so a sink overriding that receives
 * them too.
 */
#include "comm/Logsink.h"

namespace {

TLogSink* gApplicationLog = nullptr;

} // namespace

void TLogSink::LogText(const TBaseConverter* converter, const QString& tag, const QString& value)
{
    Log(converter, tag + QStringLiteral(": ") + value);
}

void TLogSink::LogInt(const TBaseConverter* converter, const QString& tag, qint32 number)
{
    Log(converter, tag + QStringLiteral(": ") + QString::number(number));
}

void TLogSink::LogError(const TBaseConverter* converter, const std::exception& error)
{
    LogError(converter, QString::fromUtf8(error.what()));
}

void TLogSink::LogError(const TBaseConverter* converter, const QString& message)
{
    LogText(converter, QStringLiteral("ERROR"), message);
}

TLogSink* ApplicationLog() { return gApplicationLog; }

// Only the pointer is kept: the caller still owns the sink and must install null or another before
// destroying it.
void SetApplicationLog(TLogSink* sink) { gApplicationLog = sink; }
