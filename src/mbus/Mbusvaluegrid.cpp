// What the M-Bus gateways show of their Modbus side: the report lines, the test bench's grid and
// its live values.

#include "mbus/Mbusconverter.h"
#include "mbus/Mbuslivevalues.h"
#include "mbus/Mbusparser.h"

#include "catalogue/Reconst.h"
#include "platform/Lookup.h"
#include "platform/Stringgrid.h"

namespace {

// The last three of these columns are hex value, current value and meter name. ReadValues writes
// two of them from column 5 on, so a column added further left has to move that index too.
constexpr int NewerColumns = 8;
constexpr int OlderColumns = 5;
// Zero-based start address for the read, while the 4x references shown are one-based: the word
// read at 10000 is listed as 4x10001.
constexpr int NewerHeaderRegister = 10000;
constexpr int HeaderWordsPerMeter = 10;

QString Reference(int number) { return QStringLiteral("4x%1").arg(number, 5, 10, QLatin1Char('0')); }
QString Hex4(uint32_t v) { return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toUpper(); }
QString Hex8(uint32_t v) { return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper(); }
QString Rule() { return QString(68, QLatin1Char('=')); }

// The references shown and the number of words taken from the reply both come from this size; if
// the two differed, every later datapoint would show the wrong words.
int RegistersOf(const TMBusDatapoint& dp) { return LiveValueRegisters(dp.MBDatatype, dp.MBUSDataSize); }

QString MBusTypeText(const TMBusDatapoint& dp)
{
    return QString::fromLatin1(TMBusParser::MBusDataTypeName(dp.MBUSDatatype)) + QStringLiteral("[%1]").arg(dp.MBUSDataSize);
}

// Keeps the sign in the text: -3 gives "->*10^-3", 3 gives "->/10^3", and 0 adds nothing to the
// caption.
QString ExponentText(int8_t exponent)
{
    if (exponent < 0)
        return QStringLiteral("->*10^%1").arg(exponent);
    if (exponent > 0)
        return QStringLiteral("->/10^%1").arg(exponent);
    return QString();
}

// The static header-area rows of a meter: offset, source, type, content, index text.
struct THeaderRow {
    int Offset;
    const char* Source;
    const char* Type;
    const char* Content;
    const char* Index;
};

// Eight rows cover ten words, because the first two entries take two words each. ReadValues
// produces its texts in this same order, so a row added or moved here needs the same change there.
constexpr THeaderRow kHeaderRows[] = {
    {1, "HEADER", "UINT32", "Identification number of meter", "ID"},
    {3, "HEADER", "UINT32->ASCII", "Manufacturer of meter", "MANUFACTURER"},
    {5, "HEADER", "UINT16", "Version of meter", "VERSION"},
    {6, "HEADER", "UINT16", "Medium of meter", "MEDIUM"},
    {7, "HEADER", "UINT16", "Access of meter", "ACCESS"},
    {8, "HEADER", "UINT16", "Status of meter", "STATUS"},
    {9, "TULK", "UINT16", "Future value of meter", "FUTURE"},
    {10, "TULK", "UINT16", "Communcation state with meter", "COMM STATE"},
};

// Code 4 has no entry; GetInfoText shows 2400 for it and for any other code not listed.
constexpr TCodeText kNewerMBusRates[] = {{0, "300"}, {1, "600"}, {2, "900"}, {3, "1200"}, {5, "4800"},
                                         {6, "9600"}, {7, "19200"}, {8, "38400"}, {9, "57600"}};
// Numbered differently from the newer gateways: code 5 is 9600 here and 4800 there. Unlisted
// codes, 0 among them, are shown as 300.
constexpr TCodeText kOlderMBusRates[] = {{1, "600"}, {2, "1200"}, {3, "2400"}, {4, "4800"}, {5, "9600"}, {6, "19200"}};

void ClearColumn(TStringGrid& grid, int col)
{
    for (int row = 0; row < grid.RowCount(); ++row)
        grid.SetCell(col, row, QString());
}

QString WordValue(uint16_t v) { return QStringLiteral("%1,0x%2").arg(v).arg(Hex4(v)); }

} // namespace

// Builds the report from the configured settings and meters without a register read. The settings
// come first for both groups; only the newer group goes on to list each meter's datapoints with
// their register references.
void TMBusConverter::GetInfoText(QStringList& lines)
{
    lines.clear();
    const QString parity = ModbusParity == 1 ? QStringLiteral("EVEN") : ModbusParity == 2 ? QStringLiteral("ODD") : QStringLiteral("NONE");
    const QString stops = ModbusTwoStopBits == 1 ? QStringLiteral("2 STOPBITS") : QStringLiteral("1 STOPBIT");
    if (!IsNewerGroup()) {
        lines << QStringLiteral("Modbus address: %1").arg(ModbusAddress) << QStringLiteral("Modbus parity: ") + parity
              << QStringLiteral("Modbus stop bits: ") + stops
              << QStringLiteral("M-Bus baudrate: %1 bps").arg(QLatin1String(CodeText(kOlderMBusRates, int(MBusBaudCode), "300")))
              << QStringLiteral("M-Bus query timeout: %1 s").arg(MBusTimeout)
              << QStringLiteral("M-Bus poll timeout: %1").arg(MBusPollTimeout)
              << QStringLiteral("M-Bus meters: %1 / %2").arg(Meters.Count()).arg(MaxMeters())
              << QStringLiteral("Datapoints: %1 / %2").arg(Meters.CountDatapointsChecked()).arg(MaxDatapoints());
        return;
    }
    lines << QStringLiteral("Meter Name: ") + Name << QStringLiteral("Modbus address: %1").arg(ModbusAddress)
          << QStringLiteral("Modbus baudrate: %1 bps").arg(ModbusBaudrate) << QStringLiteral("Modbus parity: ") + parity
          << QStringLiteral("Modbus stop bits: ") + stops
          << QStringLiteral("M-Bus baudrate: %1 bps").arg(QLatin1String(CodeText(kNewerMBusRates, int(MBusBaudCode), "2400")))
          << QStringLiteral("M-Bus query timeout: %1 s").arg(MBusTimeout)
          << QStringLiteral("M-Bus poll timeout: %1").arg(MBusPollTimeout)
          << QStringLiteral("M-Bus meters: %1 / %2").arg(Meters.Count()).arg(MaxMeters())
          << QStringLiteral("MODBUS Register: %1 / %2").arg(Meters.CountModbusRegisters()).arg(MaxModbusRegisters());
    int reference = 1;
    for (const auto& m : Meters) {
        QString address;
        if (m->AddressMode == 0)
            address = QStringLiteral(" Primary address:%1").arg(m->PrimaryAddress);
        else if (m->AddressMode == 1)
            address = QStringLiteral(" Secondary address:") + m->GetSecondaryAddressText();
        lines << QString() << Rule() << QStringLiteral("Meter:") + m->Caption + address
              << QStringLiteral("Manufacturer:") + m->Manufacturer << Rule();
        for (const auto& dp : m->Datapoints) {
            // The caption goes in with the other strings in a single arg call, so a percent sign
            // followed by a digit inside it is not taken for a placeholder.
            lines << QStringLiteral("%1\t,%2\t,%3,%4,%5")
                         .arg(dp->Index)
                         .arg(Reference(reference), MBusTypeText(*dp),
                              QString::fromLatin1(TMBusParser::ModbusDataTypeName(dp->MBDatatype)), dp->Caption);
            reference += RegistersOf(*dp);
        }
    }
    lines << QString();
    // Each meter owns three registers here, one for the state and two for the identification: 9001
    // and 9002 for the first meter, 9004 and 9005 for the second.
    for (int i = 0; i < Meters.Count(); ++i)
        lines << Reference(9001 + 3 * i) + QStringLiteral(",UINT16,Converter state for meter")
              << Reference(9002 + 3 * i) + QStringLiteral(",UINT32,Identification number of meter");
    lines << Rule();
}

// Counts grid rows below the caption, not registers. A newer gateway has ten rows per meter
// (state, identification and the eight header rows) plus two blank separators, so 2 meters with 5
// datapoints give 5 + 20 + 2 = 27. ReadValues relies on this to fill a failed column to full
// length.
int TMBusConverter::GetRegisterCount()
{
    if (IsNewerGroup())
        return Meters.CountDatapoints() + HeaderWordsPerMeter * Meters.Count() + 2;
    return Meters.CountDatapointsChecked() + 2 * Meters.Count();
}

// Lays out the fixed texts in the row order that ReadValues later follows, with placeholders or
// blanks in the live columns. ReadValues puts a caption first in its columns, which fits a grid
// set up with header true.
void TMBusConverter::SetupValueGrid(TStringGrid& grid, bool header)
{
    const int columns = IsNewerGroup() ? NewerColumns : OlderColumns;
    // Clearing first removes rows left from a longer earlier layout, which the rows written below
    // would not reach.
    for (int col = 0; col < columns; ++col)
        ClearColumn(grid, col);
    int row = 0;
    if (IsNewerGroup()) {
        if (header)
            grid.SetRow(row++, {QStringLiteral("MB Register"), QStringLiteral("MBUS datatype"), QStringLiteral("MB datatype"),
                                QStringLiteral("Content"), QStringLiteral("MBUS index"), QStringLiteral("MB value HEX"),
                                QStringLiteral("Current MB value"), QStringLiteral("Meter name")});
        int reference = 1;
        const QString unknown = QStringLiteral("???");
        for (const auto& m : Meters)
            for (const auto& dp : m->Datapoints) {
                grid.SetRow(row++, {Reference(reference), MBusTypeText(*dp),
                                    QString::fromLatin1(TMBusParser::ModbusDataTypeName(dp->MBDatatype)),
                                    dp->Caption + ExponentText(dp->Exponent), QString::number(dp->Index), unknown,
                                    unknown, m->GetDisplayText()});
                reference += RegistersOf(*dp);
            }
        // Blank separator; ReadValues adds an empty pair at the same place to stay in step.
        ++row;
        for (int i = 0; i < Meters.Count(); ++i) {
            const QString meter = Meters.GetMeter(i)->GetDisplayText();
            grid.SetRow(row++, {Reference(9001 + 3 * i), QStringLiteral("TULK"), QStringLiteral("UINT16"),
                                QStringLiteral("Converter state for meter"), QStringLiteral("STATE"), unknown, unknown, meter});
            // This copy of the identification has its low word first, unlike the one in the header
            // area, as the decoding in ReadValues shows.
            grid.SetRow(row++, {Reference(9002 + 3 * i), QStringLiteral("HEADER"), QStringLiteral("UINT32R"),
                                QStringLiteral("Identification number of meter"), QStringLiteral("ID"), unknown, unknown, meter});
        }
        ++row;
        for (int i = 0; i < Meters.Count(); ++i) {
            const QString meter = Meters.GetMeter(i)->GetDisplayText();
            for (const THeaderRow& h : kHeaderRows)
                grid.SetRow(row++, {Reference(NewerHeaderRegister + h.Offset + HeaderWordsPerMeter * i),
                                    QString::fromLatin1(h.Source), QString::fromLatin1(h.Type),
                                    QString::fromLatin1(h.Content), QString::fromLatin1(h.Index), unknown, unknown, meter});
        }
        return;
    }
    if (header)
        grid.SetRow(row++, {LoadResString(SModbusRegister), LoadResString(SDatatype), LoadResString(SContent),
                            LoadResString(SDataSource)});
    int reference = 1;
    for (const auto& m : Meters)
        for (const auto& dp : m->Datapoints) {
            grid.SetRow(row++, {Reference(reference), dp->GetDatatypeText(), dp->GetListText(), m->GetDisplayText()});
            // A 16-bit datapoint takes one register and every other type is counted as two.
            reference += dp->Datatype == dtSInt16 ? 1 : 2;
        }
    for (int i = 0; i < Meters.Count(); ++i) {
        const QString meter = Meters.GetMeter(i)->GetDisplayText();
        grid.SetRow(row++, {Reference(2001 + 3 * i), LoadResString(SSInt16), QStringLiteral("State of meter"), meter});
        grid.SetRow(row++, {Reference(2002 + 3 * i), LoadResString(SSInt32), QStringLiteral("Identification number of meter"), meter});
    }
}

// Reads the live values and replaces only the live columns. A failure during reading or decoding
// is caught here and turns the whole column into question marks, so no partly read result is
// shown.
void TMBusConverter::ReadValues(TStringGrid& grid)
{
    if (!IsNewerGroup()) {
        // Stays outside the try block so that its exception reaches the caller instead of ending
        // as question marks; the handler also needs the number.
        const int rows = GetRegisterCount(); // raises for a meter of more than 255 datapoints
        QStringList column{LoadResString(SCurrentValue)};
        try {
            if (!ReadHoldingRegisters(0, 2 * Meters.CountDatapointsChecked()))
                throw Exception(QStringLiteral("Couldn't read datapoints!"));
            ConfigImage(); // the value types in map order
            // Runs on past the datapoints: the entries after them are a state and an
            // identification for each meter in turn.
            size_t m = 0;
            for (int i = 0; i < Meters.CountDatapoints(); ++i)
                column << FormatValue(ValueTypes.at(m++));
            ReadSlaveStates();
            for (int i = 0; i < Meters.Count(); ++i) {
                const QString state = FormatValue(ValueTypes.at(m));
                // Only a state the gateway documents is closed by a quote; any other ends the
                // line at the opening one.
                const QString stateText = MeterStateText(GetMeterState(i), false);
                // The first four characters of the state text are dropped because the line brings
                // its own arrow; the newer branch appends the text uncut.
                column << state + QStringLiteral("  =>  \"") + (stateText.isEmpty() ? QString() : stateText.mid(4) + QLatin1Char('"'));
                column << FormatValue(ValueTypes.at(m + 1));
                m += 2;
            }
        } catch (...) {
            column = QStringList{LoadResString(SCurrentValue)};
            for (int i = 0; i < rows; ++i)
                column << QStringLiteral("????");
        }
        grid.SetColumns(4, {column});
        return;
    }

    // Both live columns are built whole before the grid is touched.
    QStringList hex{QStringLiteral("MB value HEX")};
    QStringList value{QStringLiteral("Current MB value")};
    const auto add = [&](const QString& h, const QString& v) {
        hex << h;
        value << v;
    };
    try {
        if (!ReadHoldingRegisters(0, Meters.CountModbusRegisters()))
            throw Exception(QStringLiteral("Couldn't read datapoints!"));
        std::vector<uint16_t> regs;
        for (const auto& m : Meters)
            for (const auto& dp : m->Datapoints) {
                regs.clear();
                // Every word of the datapoint has to be taken, or the next one would start in the
                // middle of this value.
                for (int i = 0; i < RegistersOf(*dp); ++i)
                    regs.push_back(PopRxRegister());
                const TLiveValueText t = LiveValueText(dp->MBDatatype, dp->MBUSDataSize, regs);
                add(t.Hex, t.Value);
            }
        add(QString(), QString());
        ReadSlaveStates();
        for (int i = 0; i < Meters.Count(); ++i) {
            const uint16_t s = PopRxRegister();
            add(QStringLiteral("WORD:") + Hex4(s), WordValue(s) + MeterStateText(GetMeterState(i), false));
            const uint16_t low = PopRxRegister(), high = PopRxRegister();
            // Low word 5678h and high word 1234h give 12345678h, shown as "305419896,0x12345678".
            const uint32_t id = (uint32_t(high) << 16) | low;
            add(QStringLiteral("LSW:%1,MSW:%2").arg(Hex4(low), Hex4(high)), QStringLiteral("%1,0x%2").arg(id).arg(Hex8(id)));
        }
        add(QString(), QString());
        if (!ReadHoldingRegisters(NewerHeaderRegister, HeaderWordsPerMeter * Meters.Count()))
            throw Exception(QStringLiteral("Couldn't read meter state!"));
        for (int i = 0; i < Meters.Count(); ++i) {
            uint16_t w[HeaderWordsPerMeter];
            for (uint16_t& x : w)
                x = PopRxRegister();
            const auto pair = [&](int at) { return QStringLiteral("MSW:%1,%2:LSW").arg(Hex4(w[at]), Hex4(w[at + 1])); };
            const uint32_t id = (uint32_t(w[0]) << 16) | w[1];
            add(pair(0), QStringLiteral("%1,0x%2").arg(id).arg(Hex8(id)));
            QString manufacturer;
            // The characters run from the low byte of the second word to the high byte of the
            // first, and a zero byte ends the text. With w[2] = 0058h and w[3] = 4946h the bytes
            // are 46h, 49h, 58h, 00h, which gives "FIX".
            for (uint8_t b : {uint8_t(w[3] & 0xFF), uint8_t(w[3] >> 8), uint8_t(w[2] & 0xFF), uint8_t(w[2] >> 8)}) {
                if (b == 0)
                    break;
                manufacturer += QChar(QLatin1Char(char(b)));
            }
            add(pair(2), manufacturer);
            const bool fixedStructure = manufacturer == QLatin1String("FIX");
            for (int at = 4; at < HeaderWordsPerMeter; ++at) {
                QString text = WordValue(w[at]);
                // w counts from 0 and kHeaderRows from 1: index 5 is the medium row at offset 6,
                // index 9 the communication state at offset 10.
                if (at == 5)
                    text += MediumText(w[at], fixedStructure);
                if (at == 9) {
                    text += MeterStateText(w[at], true);
                    // From 1000 on, the word also carries a position: 3005 minus 1000 is 2005,
                    // which gives record 2 and index 5.
                    if (w[at] >= 1000)
                        text += QStringLiteral(" -> Meter readout is asynchron:Record:%1,Index:%2")
                                    .arg((w[at] - 1000) / 1000)
                                    .arg((w[at] - 1000) % 1000);
                }
                add(QStringLiteral("WORD:") + Hex4(w[at]), text);
            }
        }
    } catch (...) {
        hex = QStringList{QStringLiteral("MB value HEX")};
        value = QStringList{QStringLiteral("Current MB value")};
        // The count includes the two separators, so they show question marks too and both columns
        // keep their length.
        for (int i = GetRegisterCount(); i > 0; --i)
            add(QStringLiteral("???"), QStringLiteral("???"));
    }
    // Swapped in together: a refresh never shows new hex texts beside old values.
    grid.SetColumns(5, {hex, value});
}
