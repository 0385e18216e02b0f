#pragma once

// The line dialogue that configures the ASCII gateways (KNX, KNX Modbus master, EnOcean, the
// DALI gateway's slots): each command goes out as "#" unit "," command CR over the converter's
// open link (raw on a line, through the 60000 tunnel on Modbus TCP), a fixed wait follows, then
// one reply line is read and tested. No step is retried; the first failure raises the step's
// text.
//
// A family describes its dialogue as a table of TAsciiStep rows and runs each row with
// TAsciiDialogue::Run; gates (which models send a step) and the reading of replies into the
// model stay with the family.

#include "comm/Trace.h"

#include <QString>

#include <optional>

class TModbus;

// How a reply acknowledges its command.
enum class TReplyTest {
    None,     // any reply that arrives
    Ok,       // "OK" as a word of its own ("NOK" is no acknowledgement)
    Contains, // the step's marker anywhere in the reply
};

// One command of a dialogue. The texts may hold %1 (the converter's title) and, for table
// records, %2 (the record's position); the command's argument is the caller's.
struct TAsciiStep {
    const char* Command;     // after the prefix, before the argument ("SMBADR:")
    int WaitMs;              // between sending and reading; < 0: no reply is read
    TReplyTest Test;
    const char* Marker;      // for TReplyTest::Contains
    const char* SendFailed;
    const char* NoReply;     // may be nullptr when no reply is read
    const char* CheckFailed; // may be nullptr when the test cannot fail
    bool Traced = false;     // the line and its reply go to the family's trace file
};

// A decimal integer field of a reply (blanks around it allowed); raises the platform's number
// conversion error naming the text otherwise.
long long AsciiInteger(const QString& text);
// "major.minor.build" after "VERSION:" as major << 12 | minor << 8 | build; raises when the
// reply lacks the marker or a ".", and the number error for a part that is not a number.
int AsciiVersion(const QString& reply);

class TAsciiDialogue {
public:
    // The prefix starts with the unit address the converter reaches the device under.
    TAsciiDialogue(TModbus& link, int unit, const QString& title);

    // Lines and replies of traced steps go to this module's trace file.
    void SetTraceModule(TTraceModule module) { TraceModule = module; }
    // Prefix "#" + unit + "," from now on (a device that took a new Modbus address).
    void SetUnit(int unit) { Unit = unit; }
    int GetUnit() const { return Unit; }

    // Runs one step with its argument: send, wait, read, test. Returns the reply (empty when
    // the step reads none); raises the step's text on the first failure. `position` fills %2.
    QString Run(const TAsciiStep& step, const QString& argument = QString(), int position = 0);

    // Raises text with %1 := title, %2 := position.
    [[noreturn]] void Fail(const char* text, int position = 0) const;

    static bool IsAcknowledged(const QString& reply);
    // Control characters as "\r", "\n", "\xNN": a reply can not break a trace line.
    static QString Printable(const QString& text);

    // Scales every wait (tests of the dialogue's timing only); 1 by default.
    static void SetWaitScale(double scale);

private:
    // One reply line; nullopt when none arrives or when it carries another unit's prefix.
    std::optional<QString> Receive();
    void Trace(const QString& text) const;

    TModbus& Link;
    int Unit;
    QString Title;
    std::optional<TTraceModule> TraceModule;
};
