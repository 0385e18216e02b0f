/*
 * Runs one gateway command at a time over the ASCII channel. RunDMXGatewayCommand looks up the
 * status texts, widens the frame, opens a session and sends the command's step through a dialogue;
 * the two value commands loop over 16 blocks of 32 channels. The helpers report trouble by
 * throwing, and the one handler in RunDMXGatewayCommand turns that into a status text and a false
 * result. Blocks finished before a failure are not undone, either in the gateway or in the list.
 */
#include "io/Dmxgatewaycommands.h"

#include "catalogue/Reconst.h"
#include "comm/Asciidialogue.h"
#include "comm/Devicesession.h"
#include "io/Dmxconverter.h"
#include "platform/Exception.h"
#include "platform/Lookup.h"
#include "platform/Numbertext.h"
#include "platform/Sleep.h"

#include <QScopeGuard>

#include <exception>

namespace {

// Serves both as the reply test of the two length steps and as the place where ReadLength starts
// to look for the number.
constexpr char LengthMarker[] = "DMX LENGTH:";
constexpr char ValuesMarker[] = "DMX:";
constexpr int Blocks = DMXChannels / DMXBlockChannels;
// The gateway needs these pauses around a block: before a write, and before a read request.
constexpr unsigned BeforeWriteMs = 50;
constexpr unsigned BeforeReadMs = 200;

// An acknowledgement is "OK" as a word: "NOK" is no success.
constexpr TAsciiStep StartStep{"DSTART", 400, TReplyTest::Ok, nullptr, "Could not start DMX communication!",
                               "Could not start DMX communication!", "Could not start DMX communication!"};
constexpr TAsciiStep StopStep{"DSTOP", 400, TReplyTest::Ok, nullptr, "Could not stop DMX communication!",
                              "Could not stop DMX communication!", "Could not stop DMX communication!"};
constexpr TAsciiStep SetLengthStep{"DSL:", 400, TReplyTest::Contains, LengthMarker,
                                   "Could not set DMX communication length!", "Could not set DMX communication length!",
                                   "Could not set DMX communication length!"};
constexpr TAsciiStep GetLengthStep{"DGL", 400, TReplyTest::Contains, LengthMarker,
                                   "Could not get DMX communication length!", "Could not get DMX communication length!",
                                   "Could not get DMX communication length!"};
// The argument follows the command text, so the second block goes out as "D:32=" and its 32
// values.
constexpr TAsciiStep WriteStep{"D:", 100, TReplyTest::Ok, nullptr, "Could not send DMX data to converter!",
                               "Could not send DMX data to converter!", "Could not send DMX data to converter!"};
constexpr TAsciiStep ReadStep{"SD:", 0, TReplyTest::Contains, ValuesMarker, "Could not read DMX data from converter!",
                              "Could not read DMX data from converter!", "Could not read DMX data from converter!"};

struct TCommandTexts {
    TDMXGatewayCommand Code;
    const TResourceString* Busy;
    const TResourceString* Success;
};
// Each command needs a row here, because RunDMXGatewayCommand uses the row it finds without a null
// check.
constexpr TCommandTexts CommandTexts[] = {
    {TDMXGatewayCommand::Start, &SDMXStart, &SDMXStartOK},
    {TDMXGatewayCommand::Stop, &SDMXStop, &SDMXStopOK},
    {TDMXGatewayCommand::SetLength, &SDMXSetLength, &SDMXSetLengthOK},
    {TDMXGatewayCommand::GetLength, &SDMXGetLength, &SDMXGetLengthOK},
    {TDMXGatewayCommand::WriteValues, &SDMXSendData, &SDMXSendDataOK},
    {TDMXGatewayCommand::ReadValues, &SDMXReadData, &SDMXReadDataOK},
};

QString Text(const TResourceString& entry) { return LoadResString(entry); }

// Progress is in thousandths and rounds down: block 1 gives 62 and block 15 gives 937, so 1000 is
// left for the final status.
int BlockProgress(int block) { return block * 1000 / Blocks; }

// The unit the unit selection shows; "Broadcast" (0) is no number.
int UnitOf(const TDMXConverter& gateway)
{
    // The word is no number, so the conversion throws, and a command to unit 0 ends as a failure
    // before a line is sent.
    if (gateway.GetUnitAddress() == 0)
        return StrToInt(QStringLiteral("Broadcast"));
    return gateway.GetUnitAddress();
}

void WriteValues(TDMXConverter& gateway, TAsciiDialogue& dialogue, const TDMXChannelRows& rows, const QString& busy)
{
    for (int b = 0; b < Blocks; ++b) {
        QString argument = QStringLiteral("%1=").arg(DMXBlockChannels * b);
        for (int j = 0; j < DMXBlockChannels; ++j) {
            // The part before the first comma is the decimal value: "255,0xFF" gives 255. A text
            // that is no number throws before its block is sent, though earlier blocks are already
            // out.
            const QString value = rows.Value(DMXBlockChannels * b + j).section(QLatin1Char(','), 0, 0);
            argument += QString::number(StrToInt(value));
            if (j + 1 < DMXBlockChannels)
                argument += QLatin1Char(',');
        }
        gateway.DoStatus(busy + QStringLiteral(" ..."), BlockProgress(b));
        Sleep(BeforeWriteMs);
        dialogue.Run(WriteStep, argument);
    }
}

void ReadValues(TDMXConverter& gateway, TAsciiDialogue& dialogue, const TDMXChannelRows& rows, const QString& busy)
{
    for (int b = 0; b < Blocks; ++b) {
        gateway.DoStatus(busy + QStringLiteral(" ..."), BlockProgress(b));
        Sleep(BeforeReadMs);
        // The 32 in the request is the block size written out and must change together with
        // DMXBlockChannels.
        const QString reply = dialogue.Run(ReadStep, QStringLiteral("%1=32").arg(DMXBlockChannels * b));
        // The search starts at the marker, so a "=" earlier in the line is not mistaken for the
        // one before the values. ReadStep has already made sure that the marker is there.
        const qsizetype equals = reply.indexOf(QLatin1Char('='), reply.indexOf(QLatin1String(ValuesMarker)));
        // Without a "=" the first value is empty and fails like a short reply.
        const QStringList values = equals < 0 ? QStringList{QString()} : reply.mid(equals + 1).split(QLatin1Char(','));
        for (int j = 0; j < DMXBlockChannels; ++j) {
            // A short reply yields empty texts, which fail in the conversion; values beyond the
            // 32nd are ignored.
            const QString text = j < values.size() ? values[j] : QString();
            rows.SetValue(DMXBlockChannels * b + j, DMXChannelText(int(AsciiInteger(text))));
        }
    }
}

int ReadLength(TAsciiDialogue& dialogue)
{
    // The range is checked on the wide type, before the cast to int could change an oversized
    // number: 512 passes, 0 and 513 fail.
    const std::optional<long long> n = AsciiIntegerAfter(dialogue.Run(GetLengthStep), LengthMarker);
    // A length the list cannot show would select nothing and still report success.
    if (!n || *n < 1 || *n > DMXChannels)
        throw Exception(Text(SDMXGetLengthFailed));
    return int(*n);
}

} // namespace

QString DMXChannelText(int value)
{
    // Padding adds a zero but cuts nothing: 5 gives "5,0x05", 255 gives "255,0xFF" and 300 gives
    // "300,0x12C". The cast makes a negative value show as its 32-bit pattern.
    return QStringLiteral("%1,0x%2").arg(value).arg(QString::number(uint32_t(value), 16).toUpper().rightJustified(2, QLatin1Char('0')));
}

bool RunDMXGatewayCommand(TDMXConverter& gateway, TDMXGatewayCommand command, int& length, const TDMXChannelRows& rows)
{
    const TCommandTexts* texts = FindRow(CommandTexts, command, &TCommandTexts::Code);
    // On Modbus TCP a line goes in one tunnel request, which the frame size bounds: a block of 32
    // three-digit values needs 70 registers, more than the usual 50.
    const int frameSize = gateway.GetMaxRegsPerFrame();
    // The longest write line has up to 5 characters for "#" unit ",", 6 for "D:480=", 127 for the
    // values with their commas and 1 for the carriage return. At two characters a register, these
    // 139 need 70 registers.
    gateway.SetMaxRegsPerFrame(TModbus::MaxWriteRegsPerFrame);
    // Declared before the session and so destroyed after it: the old frame size comes back once
    // the session has ended, on success and on failure alike.
    const auto restore = qScopeGuard([&] { gateway.SetMaxRegsPerFrame(frameSize); });
    TDeviceSession session(gateway);
    try {
        if (!session.Open(false))
            throw Exception(Text(SDMXCommunicationError));
        // Built inside the try block, so that the exception from a broadcast unit is handled like
        // a failed send.
        TAsciiDialogue dialogue(gateway, UnitOf(gateway), QString());
        const QString busy = Text(*texts->Busy);
        switch (command) {
        case TDMXGatewayCommand::Start:
            gateway.DoStatus(busy, 500);
            dialogue.Run(StartStep);
            break;
        case TDMXGatewayCommand::Stop:
            gateway.DoStatus(busy, 500);
            dialogue.Run(StopStep);
            break;
        case TDMXGatewayCommand::SetLength:
            gateway.DoStatus(busy + QString::number(length) + QStringLiteral(" ..."), 500);
            dialogue.Run(SetLengthStep, QString::number(length));
            break;
        case TDMXGatewayCommand::GetLength:
            gateway.DoStatus(busy + QStringLiteral(" ..."), 500);
            // The assignment happens after ReadLength has returned, so a failure leaves the
            // caller's length as it was.
            length = ReadLength(dialogue);
            break;
        case TDMXGatewayCommand::WriteValues:
            WriteValues(gateway, dialogue, rows, busy);
            break;
        case TDMXGatewayCommand::ReadValues:
            ReadValues(gateway, dialogue, rows, busy);
            break;
        }
        gateway.DoStatus(Text(*texts->Success), 1000);
        return true;
    } catch (const std::exception&) {
        // The text of the caught exception is dropped, so the step's own message is not shown
        // here. The session is still in scope and ends after this status.
        gateway.DoStatus(Text(SDMXCommunicationError), 1000);
        return false;
    }
}
