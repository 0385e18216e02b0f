#pragma once

// The line dialogue that configures the ASCII gateways (KNX, KNX Modbus master, EnOcean, the
// DALI gateway's slots): each command goes out as "#" unit "," command CR over the converter's
// open link (raw on a line, through the 60000 tunnel on Modbus TCP), a fixed wait follows, then
// one reply line is read and tested. No step is retried; the first failure raises the step's
// text.
//
// A family describes its dialogue as tables of steps: the settings it sends or reads (gated by
// the model's catalogue column and the firmware version), then one record step per table entry.
// The reading of replies into the model stays with the family; an upload reads into an image
// and the family takes it over only when every step succeeded.

#include "catalogue/Modelcatalogue.h"
#include "comm/Trace.h"

#include <QString>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <span>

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
    bool Bare = false;       // sent without the unit prefix ("#BRK")
};

// "VER" and its texts, the same for every family: the first step of every run.
extern const TAsciiStep AsciiVersionStep;

// A decimal integer field of a reply (blanks around it allowed), with hexAllowed also "0x" and
// hexadecimal digits; raises the platform's number conversion error naming the text otherwise.
long long AsciiInteger(const QString& text, bool hexAllowed = false);
// The integer after a marker up to the next "," or the end of the reply; nullopt without the
// marker, the number error when it is no integer.
std::optional<long long> AsciiIntegerAfter(const QString& reply, const char* marker);
// Progress of a configuration transfer before record i of n: 100 + 900 * (i + 1) / n.
int ConfigProgress(long long i, long long n);
// "major.minor.build" after "VERSION:" as major << 12 | minor << 8 | build; raises when the
// reply lacks the marker or a ".", and the number error for a part that is not a number.
int AsciiVersion(const QString& reply);

// Which models send a settings step, by the model's catalogue column and its firmware version.
enum class TAsciiGate : uint8_t { Every, Baudrate, Parity, StopBits };
bool PassesGate(TAsciiGate gate, const TAsciiDialogueTraits& model, int version);

// A settings step of a download: its argument comes from the converter.
template <class TConverter> struct TAsciiSetStep {
    TAsciiStep Step;
    TAsciiGate Gate = TAsciiGate::Every;
    QString (*Argument)(const TConverter&) = nullptr;
    bool NewAddress = false; // the argument is the device's new Modbus address
    int LongWaitMs = 0;      // the wait on models with long waits; 0: the step's own
};

// A settings step of an upload: the reply is read into the image; false fails the step's check.
template <class TImage> struct TAsciiGetStep {
    TAsciiStep Step;
    TAsciiGate Gate = TAsciiGate::Every;
    bool (*Read)(TImage&, const QString& reply) = nullptr;
};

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

    // Reads one reply whatever it holds (nothing, another unit's) and traces it, even empty;
    // for replies the dialogue does not look at.
    std::optional<QString> ReadAny();

    // The gated settings steps of a download in order. A step that sets a new Modbus address
    // moves the prefix to it on models that take it at once.
    template <class TConverter>
    void Send(std::span<const TAsciiSetStep<TConverter>> rows, const TConverter& source,
              const TAsciiDialogueTraits& model, int version)
    {
        for (const TAsciiSetStep<TConverter>& row : rows) {
            if (!PassesGate(row.Gate, model, version))
                continue;
            TAsciiStep step = row.Step;
            if (model.LongWaits && row.LongWaitMs > 0)
                step.WaitMs = row.LongWaitMs;
            const QString argument = row.Argument ? row.Argument(source) : QString();
            Run(step, argument);
            if (row.NewAddress && model.PrefixFollowsAddress)
                SetUnit(argument.toInt());
        }
    }

    // The gated settings steps of an upload, each reply read into the image.
    template <class TImage>
    void Read(std::span<const TAsciiGetStep<TImage>> rows, TImage& image,
              const TAsciiDialogueTraits& model, int version)
    {
        for (const TAsciiGetStep<TImage>& row : rows)
            if (PassesGate(row.Gate, model, version) && !row.Read(image, Run(row.Step)))
                Fail(row.Step.CheckFailed);
    }

    // One record step per entry 0..count-1 with the entry's line as argument; progress(p)
    // before each.
    void SendRecords(const TAsciiStep& step, int count, const std::function<QString(int)>& line,
                     const std::function<void(int)>& progress);

    // The record count a size step's reply gives after its marker; a reply without it, or a
    // negative count, fails the step's check.
    long long ReadCount(const TAsciiStep& step);

    // Requests records 1..min(n, capacity) with the step ("RC:" + number), progress(p) before
    // each, and reads each reply into entry i with read(reply, i + 1, entry), which returns false
    // for a reply in the wrong form or for another record than the one asked for (then
    // formatFailed is raised). Returns the number of records read.
    template <class TEntry, size_t N, class TReader>
    int ReadRecords(const TAsciiStep& step, const char* formatFailed, long long n,
                    std::array<TEntry, N>& entries, TReader read, const std::function<void(int)>& progress)
    {
        const int records = int(std::min<long long>(n, N));
        for (int i = 0; i < records; ++i) {
            progress(ConfigProgress(i, n));
            if (!read(Run(step, QString::number(i + 1), i), i + 1, entries[size_t(i)]))
                Fail(formatFailed, i);
        }
        return records;
    }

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
