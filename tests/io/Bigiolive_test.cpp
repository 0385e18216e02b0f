// The live values of the BIG IO page and of the SLIM IO DMX page in test mode: the value kinds,
// each family's read plan walked over its register map, and ticks of the pages against the fake
// gateway over Modbus TCP and a pty (requests, values, the failure path, both builds).

#include "comm/ui/Registerlist.h"
#include "io/Iomodulebench.h"
#include "comm/ui/Useraction.h"
#include "io/Bigioconverter.h"
#include "io/Bigiomaps.h"
#include "io/Bigioplans.h"
#include "io/_slimioconverter.h"
#include "io/ui/Bigiopage.h"
#include "io/ui/Slimiopage.h"
#include "platform/Edition.h"
#include "support/Converterxml.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"
#include "support/RecordingPageHost.h"
#include "support/FakeLinkCases.h"

#include <QLabel>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <set>

namespace {

// Lower case and padded to four digits: 255 gives 0x00ff, the form the list shows.
QString Hex4(int v) { return QStringLiteral("0x%1").arg(v, 4, 16, QLatin1Char('0')); }

// The reads a device received, (first, count) by function code; the open's identification read
// left out.
std::vector<std::pair<int, int>> Reads(const TFakeGateway& gateway, int function)
{
    // Modbus TCP puts six bytes in front of the unit address and RTU none, so this is the index of
    // the unit address. The function code comes next, then start and count, high byte first: 0x27
    // 0x0F is register 9999.
    const size_t at = gateway.Link() == TFakeLink::ModbusTcp ? 6 : 0;
    std::vector<std::pair<int, int>> reads;
    for (const auto& f : gateway.Requests())
        if (f.size() >= at + 6 && f[at + 1] == function) {
            const int first = f[at + 2] << 8 | f[at + 3];
            if (first != IdentificationRegister)
                reads.push_back({first, f[at + 4] << 8 | f[at + 5]});
        }
    return reads;
}

// Falls silent once it has answered `answers` value reads (the identification read not counted).
struct TSilentAfter : TFakeDeviceBehaviour {
    explicit TSilentAfter(int answers) : Left(answers) {}
    bool Answers(TFakeDevice&, const TFakeRequest& r) override
    {
        // The opening must succeed, so that the silence falls into the reads of the tick and not
        // into the identification.
        if (r.Address == IdentificationRegister)
            return true;
        // Left is tested before it is lowered: with 3, the first three requests are answered and
        // the fourth is not, nor those after it.
        return Left-- > 0;
    }
    int Left;
};

// Every register holds its own 1-based number: a row's value names the register it came from.
void NumberRegisters(TFakeDevice& device)
{
    // Registers outside these ranges keep their value. The FRAM address at 65221 or 65222 is
    // outside, so a test that looks at it sets it itself. References count from 1, so register 0
    // holds 1 and belongs to the row captioned 4x00001.
    for (auto [first, last] : std::initializer_list<std::pair<int, int>>{
             {0, 1500}, {1999, 2001}, {6000, 6200}, {9998, 10050}, {10999, 11020}, {19999, 21010}, {49999, 51010}})
        for (int r = first; r <= last; ++r)
            device.SetRegister(r, uint16_t(r + 1));
}

// The BIG IO page on a recording host with a module on the fake gateway; statuses at 1000 kept.
struct TBigIOBench {
    explicit TBigIOBench(int typeCode, TFakeLink link = TFakeLink::ModbusTcp) : Gateway(link)
    {
        Select(typeCode);
        Page = std::make_unique<TBIGIOPage>(Host, nullptr);
        Host.Shown = Page.get();
        Page->Fill();
        UserActionActive = false;
    }
    // The flag is global and outlives the bench; a test that raised it must not pass it on.
    ~TBigIOBench() { UserActionActive = false; }
    // May be called again after the page is filled. The list then keeps the rows of the first
    // family while ticks use the new module, which the failure test needs for its shorter list.
    void Select(int typeCode)
    {
        Module = std::make_unique<TBIGIOConverter>(int16_t(typeCode));
        Module->SetName(QStringLiteral("Hall"));
        AttachSelectedModule(Gateway, *Module, typeCode, Host, Status);
    }
    void Tick() { Page->RefreshValues(*Module); }
    TRegisterList& List() { return Page->List(); }
    QString Cell(int row, int column) { return List().data(List().index(row, column), Qt::DisplayRole).toString(); }
    QString Fram() { return Page->findChild<QLabel*>(QStringLiteral("BIGIOFRAMModbusAdress"))->text(); }

    TFakeClock Clock;
    TFakeGateway Gateway;
    std::unique_ptr<TBIGIOConverter> Module;
    TRecordingPageHost Host;
    std::unique_ptr<TBIGIOPage> Page;
    QStringList Status;
};

// Splits the bit pattern into four words, highest first: 1.0 gives 0x3ff0, 0, 0, 0. memcpy is used
// because reading a double through an integer pointer would break the aliasing rules.
std::vector<uint16_t> Bits(double d)
{
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return {uint16_t(b >> 48), uint16_t(b >> 32), uint16_t(b >> 16), uint16_t(b)};
}

} // namespace

// Entries are in the order received, and Order says which end is the high word. {0x86a0, 0x0001}
// low first is 0x000186a0 = 100000, and times 0.00001 that is 1.00000. WordPair32 prints the words
// as received but joins them by Order: 1 and 2 give 2 * 65536 + 1 = 131073 low first and 65538
// high first.
TEST(BigIOLiveValues, ValueKinds)
{
    using K = TValueKind;
    constexpr auto H = TWordOrder::HighFirst;
    constexpr auto L = TWordOrder::LowFirst;
    const std::vector<uint16_t> huge = Bits(1e300);
    // Signed readings are two's complement: 0xff38 is 65336 unsigned and 65336 - 65536 = -200
    // signed, which a temperature shows in tenths as -20.0. The sign of a NaN is dropped, that of
    // an infinity kept.
    const struct {
        K Kind;
        std::vector<uint16_t> Entries;
        TWordOrder Order;
        double Factor;
        int Precision;
        const char* Text;
    } cases[] = {
        {K::Word, {0x8001}, H, 1, 0, "0x8001,32769"},
        {K::Word, {0x8000}, H, 1, 0, "0x8000,32768"},
        {K::Word, {0xffff}, H, 1, 0, "0xffff,65535"},
        {K::AnalogWord, {0xff38}, H, 1, 0, "0xff38,65336,-200"},
        {K::AnalogWord, {0x8000}, H, 1, 0, "0x8000,32768,-32768"},
        {K::AnalogWord, {0xffff}, H, 1, 0, "0xffff,65535,-1"},
        {K::Temperature, {0xff38}, H, 1, 0, "-20.0 0xff38,-200"},
        {K::Temperature, {0x8000}, H, 1, 0, "-3276.8 0x8000,-32768"},
        {K::Temperature, {0xffff}, H, 1, 0, "-0.1 0xffff,-1"},
        {K::StatusWord, {0x8001}, H, 1, 0, "0x8001,-32767"},
        {K::StatusWord, {0x8000}, H, 1, 0, "0x8000,-32768"},
        {K::StatusWord, {0xffff}, H, 1, 0, "0xffff,-1"},
        {K::Scaled32, {0xffff, 0xff38}, H, 0.0001, 4, "0xffffff38,-200,-0.0200"},
        {K::Scaled32, {0x86a0, 0x0001}, L, 0.00001, 5, "0x000186a0,100000,1.00000"},
        {K::Scaled32, {0x8000, 0x0000}, H, 0.00001, 5, "0x80000000,-2147483648,-21474.83648"},
        {K::Float32, {0x3f80, 0x0000}, H, 1, 5, "0x3f80 0x0000,1.00000"},
        {K::Float32, {0x0000, 0x3f80}, L, 1, 5, "0x3f80 0x0000,1.00000"},
        {K::Float32, {0x7fc0, 0x0000}, H, 1, 5, "0x7fc0 0x0000,nan"},
        {K::Float32, {0xffc0, 0x0000}, H, 1, 5, "0xffc0 0x0000,nan"},
        {K::Float32, {0x7f80, 0x0000}, H, 1, 5, "0x7f80 0x0000,inf"},
        {K::Float32, {0x0000, 0xff80}, L, 1, 5, "0xff80 0x0000,-inf"},
        {K::Double64, {0x3ff0, 0, 0, 0}, H, 1, 8, "0x3ff0 0x0000 0x0000 0x0000,1.00000000"},
        {K::Double64, {0, 0, 0, 0x3ff0}, L, 1, 8, "0x3ff0 0x0000 0x0000 0x0000,1.00000000"},
        {K::Double64, {0xfff8, 0, 0, 0}, H, 1, 5, "0xfff8 0x0000 0x0000 0x0000,nan"},
        {K::Double64, {0xfff0, 0, 0, 0}, H, 1, 5, "0xfff0 0x0000 0x0000 0x0000,-inf"},
        {K::WordPair32, {0x0001, 0x0002}, L, 1, 0, "0x0001,0x0002,131073"},
        {K::WordPair32, {0x0001, 0x0002}, H, 1, 0, "0x0001,0x0002,65538"},
        {K::WordPair32, {0xffff, 0xffff}, H, 1, 0, "0xffff,0xffff,4294967295"},
        {K::Unsigned32, {0x0001, 0x0002}, H, 1, 0, "0x00010002,65538"},
        {K::Unsigned32, {0x8000, 0x0000}, H, 1, 0, "0x80000000,2147483648"},
        {K::Unsigned32, {0xffff, 0xffff}, L, 1, 0, "0xffffffff,4294967295"},
        {K::Signed32, {0x8000, 0x0000}, H, 1, 0, "0x80000000,-2147483648"},
        {K::Signed32, {0xffff, 0xffff}, L, 1, 0, "0xffffffff,-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(FormatValue(c.Kind, c.Entries, c.Order, c.Factor, c.Precision), c.Text);
    }
    // A huge double prints every digit, whatever its length.
    const QString text = FormatValue(K::Double64, huge, H, 1, 5);
    // 1e300 has 301 digits before the point, more than a small fixed buffer would take. The digits
    // behind the leading zeros are those of the nearest double, not further zeros.
    EXPECT_GT(text.size(), 300);
    EXPECT_TRUE(text.startsWith(QStringLiteral("0x7e37 0xe43c 0x8800 0x759c,1000000000000000052504760255204420248704468")))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral(".00000")));

    // The four fields of an 8RTD channel configuration word; the unit is bits 13..12 (the wiring
    // sits above it).
    const struct {
        // Fields are taken from the low end: 0x1367 gives 7, 6 and 3 from its three low nibbles
        // and 1 from bits 13..12. 0xC111 has 0xC on top, but its bits 13..12 are 0, hence Celsius.
        // A code of 15 shows the same text as 0, while 9 and 10 come out as UNKNOWN in their
        // fields.
        uint16_t Word;
        std::array<const char*, 4> Fields;
    } words[] = {
        {0x1367, {"7:NI120", "6:100\u00b5A", "3:ITS-90", "1:\u00b0Fahrenheit [\u00b0F]"}},
        {0x0000, {"0:PT100", "0:500\u00b5A", "0:Europe", "0:\u00b0Celsius [\u00b0C]"}},
        {0xC111, {"1:PT1000", "1:1MA", "1:America", "0:\u00b0Celsius [\u00b0C]"}},
        {0xFFFF, {"15:PT100", "15:500\u00b5A", "15:Europe", "3:UNKNOWN"}},
        {0x2A92, {"2:PT1000,Alpha=0.00375", "9:UNKNOWN", "10:UNKNOWN", "2:\u00b0Kelvin [\u00b0K]"}},
    };
    for (const auto& w : words)
        for (int field = 0; field < 4; ++field)
            EXPECT_EQ(ConfigFieldText(w.Word, field), QString::fromUtf8(w.Fields[size_t(field)])) << w.Word << " " << field;
}

// Each plan walked over its family's map without a device: every register row written once, no
// blank or heading row written, and each row's reference names the register or coil read into it.
TEST(BigIOLiveValues, PlansWalkTheirMapsRowByRow)
{
    const struct {
        int TypeCode;
        bool Older;
        int LastRow;   // -1: the map's last register row
    } cases[] = {
        {39, false, 60},  {178, false, 167}, {115, false, 277}, {116, false, 28},  {37, false, 125},
        {53, false, 145}, {72, false, 487},  {43, false, 326},  {74, false, 648},  {57, false, 37},
        {108, false, 38}, {55, false, 194},  {84, false, 368},  {41, false, 367},  {45, false, 193},
        {49, false, 219}, {57, true, 38},    {55, true, -1},    {39, true, 60},    {41, true, 367},
        {115, true, 277}, {74, true, 648},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.TypeCode << (c.Older ? " older" : ""));
        // Kept alive for the whole pass, so that family, plan and map come from the same edition;
        // left empty, the current one applies.
        std::optional<TScopedEdition> edition;
        if (c.Older)
            edition.emplace(Edition2020());
        const TBigIOFamily* family = BigIOFamilyOf(c.TypeCode);
        ASSERT_NE(family, nullptr);
        const TBigIOPlan* plan = BigIOPlanOf(c.TypeCode);
        ASSERT_NE(plan, nullptr);
        const std::vector<TMapRow> rows = ExpandMap(*family);
        std::set<int> written;
        // The test's own cursors: the list row, the next register and the next coil to be used up,
        // and in last the register of the latest value, which bit and field rows refer back to.
        int row = plan->FirstRow, next = 0, coil = 0, last = 0;
        bool coils = false;
        for (const TPlanStep& step : plan->Steps) {
            switch (step.Op) {
            case TStepOp::ReadRegisters: next = step.First; coils = false; break;
            case TStepOp::ReadCoils: coil = step.First; coils = true; break;
            // Skip moves on in the list without using up data, as blank and heading rows need;
            // Discard passes over registers without touching the list.
            case TStepOp::Skip: row += step.Count; break;
            case TStepOp::Discard: next += step.Count; break;
            case TStepOp::Values:
                for (int i = 0; i < step.Count; ++i, ++row) {
                    ASSERT_LT(row, int(rows.size()));
                    const TMapRow& r = rows[size_t(row)];
                    ASSERT_EQ(r.Kind, TMapRowKind::Register) << row;
                    // insert reports false if the row was there already, so a plan that writes a
                    // row twice fails here.
                    EXPECT_TRUE(written.insert(row).second) << row;
                    // The five digits after 4x or 0x. They count from 1, so they must be one more
                    // than the address read.
                    const int shown = r.Reference.mid(2, 5).toInt();
                    int read = 0;
                    if (step.Kind == TValueKind::CoilBit) {
                        EXPECT_TRUE(coils);
                        EXPECT_TRUE(r.Reference.startsWith("0x")) << row;
                        read = coil++;
                    } else if (step.Kind == TValueKind::StatusBit || step.Kind == TValueKind::ConfigField) {
                        read = last;   // bits of the word just before
                        EXPECT_TRUE(r.Reference.contains(':')) << row;
                    } else {
                        EXPECT_FALSE(coils);
                        read = last = next;
                        // A value of several registers moves on by that many, and the reference of
                        // its row then has to be a range with a dash.
                        next += EntriesOf(step.Kind);
                        EXPECT_EQ(r.Reference.contains('-'), EntriesOf(step.Kind) > 1) << row << " " << r.Reference.toStdString();
                    }
                    // The DIP-switch rows read 10009 under the caption "4x10009".
                    if (read == 10009 && shown == 10009)
                        continue;
                    EXPECT_EQ(shown, read + 1) << row << " " << r.Reference.toStdString();
                }
                break;
            }
        }
        int lastRegisterRow = -1;
        int registerRows = 0;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].Kind == TMapRowKind::Register) {
                lastRegisterRow = int(i);
                ++registerRows;
            }
        // With no row written twice and no blank or heading row among them, equal counts mean that
        // the plan covers the map completely.
        EXPECT_EQ(int(written.size()), registerRows);
        // The set is sorted, so its last element is the highest row written. A case with -1
        // compares it with the map's own last register row instead of a fixed number.
        EXPECT_EQ(*written.rbegin(), c.LastRow < 0 ? lastRegisterRow : c.LastRow);
        EXPECT_EQ(lastRegisterRow, *written.rbegin());
    }
}

// Empty fixture that carries the link as its parameter, so the tests built on it run over both
// Modbus TCP and RTU, whose frames differ.
class BigIOLiveLink : public testing::TestWithParam<TFakeLink> {};
INSTANTIATE_TEST_SUITE_P(Links, BigIOLiveLink, testing::Values(TFakeLink::ModbusTcp, TFakeLink::Rtu), FakeLinkCaseName);

// A tick fills every register row from its own registers and shows the FRAM unit.
TEST_P(BigIOLiveLink, EveryRowFromItsOwnRegisters)
{
    for (int type : {53, 37, 41, 45, 178}) {
        SCOPED_TRACE(type);
        TBigIOBench b(type, GetParam());
        NumberRegisters(b.Gateway.Unit());
        b.Gateway.Unit().SetRegister(65221, 17);
        b.Gateway.Unit().SetRegister(65222, 17);   // the newer modules (family 0x4000)
        // One coil in three is set, 0, 3, 6 and so on, so reading the coils one place off changes
        // the rows at and beside the set ones.
        for (int coil = 0; coil < 64; ++coil)
            b.Gateway.Unit().SetCoil(coil, coil % 3 == 0);
        b.Tick();
        EXPECT_TRUE(b.Status.isEmpty()) << b.Status.join('|').toStdString();
        EXPECT_EQ(b.Fram(), "17");
        EXPECT_FALSE(b.Module->IsOpen());
        EXPECT_FALSE(UserActionActive);
        for (int i = 0; i < b.List().RowCount(); ++i) {
            const QString reference = b.Cell(i, 0);
            const QString value = b.Cell(i, 1);
            if (reference.isEmpty()) {
                EXPECT_EQ(value, "") << i;
                continue;
            }
            // Register a - 1 holds a, so the hexadecimal part of the value must contain the row's
            // own number: 4x00001 shows 0x0001. Rows for bits and fields show part of a word, not
            // its number, and are checked just for having been filled.
            const int a = reference.mid(2, 5).toInt();
            if (reference.startsWith("0x"))
                EXPECT_EQ(value, (a - 1) % 3 == 0 ? "0x0001,1" : "0x0000,0") << i;
            else if (reference.contains(':'))
                EXPECT_FALSE(value.contains('?')) << i;
            else if (a == 10009 && value == "0x271a,10010")
                continue;   // a DIP-switch row: register 10009 under the caption "4x10009"
            else
                EXPECT_TRUE(value.contains(QStringLiteral("%1").arg(a, 4, 16, QLatin1Char('0'))))
                    << i << " " << reference.toStdString() << " " << value.toStdString();
        }
    }
}

TEST(BigIOLiveValues, RequestsOfThePlans)
{
    using TReads = std::vector<std::pair<int, int>>;
    struct TCase {
        const char* Name;
        int TypeCode;
        bool Older;
        // Limit on registers per request. 125 is the Modbus maximum for one register read, and the
        // 64DI module shows the split: 128 registers from 0 become 125 and 3.
        int MaxRegs;
        TReads Registers, Coils;
    };
    // The two 14RI types differ in the FRAM register read at the end, 65221 or 65222. A type
    // without a plan is asked neither for values nor for the FRAM address. Registers and coils are
    // listed apart, so the order between the two kinds is not checked.
    const TCase cases[] = {
        {"14RI family 0x1000", 53, false, 125,
         {{0, 28}, {9999, 3}, {10009, 1}, {20000, 100}, {20100, 40}, {65221, 1}}, {{0, 14}}},
        {"14RI family 0x4000", 135, false, 125,
         {{0, 28}, {9999, 3}, {10009, 1}, {20000, 100}, {20100, 40}, {65222, 1}}, {{0, 14}}},
        {"8CO", 57, false, 125, {{100, 1}, {10000, 1}, {200, 8}, {300, 32}, {65221, 1}}, {{0, 8}}},
        {"older 8CO", 57, true, 125, {{0, 1}, {100, 3}, {200, 8}, {300, 32}, {65221, 1}}, {{0, 8}}},
        {"64DI", 74, false, 125,
         {{0, 125}, {125, 3}, {9999, 6}, {10009, 1}, {20000, 100}, {20100, 100}, {20200, 100}, {20300, 100},
          {20400, 100}, {20500, 100}, {20600, 40}, {65221, 1}},
         {{0, 64}}},
        {"older 30DO", 55, true, 125, {{0, 7}, {100, 7}, {300, 60}, {360, 60}, {65221, 1}},
         {{0, 30}, {30, 30}, {60, 4}, {64, 4}, {68, 4}}},
        {"code without a plan", 137, false, 125, {}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::optional<TScopedEdition> edition;
        if (c.Older)
            edition.emplace(Edition2020());
        TBigIOBench b(c.TypeCode);
        b.Module->SetMaxRegsPerFrame(c.MaxRegs);
        b.Gateway.ClearRequests();
        b.Tick();
        EXPECT_EQ(Reads(b.Gateway, 3), c.Registers);
        EXPECT_EQ(Reads(b.Gateway, 1), c.Coils);
        EXPECT_TRUE(b.Status.isEmpty());
        EXPECT_FALSE(b.Module->IsOpen());
        EXPECT_FALSE(UserActionActive);
    }
}

TEST(BigIOLiveValues, FailurePath)
{
    struct TCase {
        const char* Name;
        int TypeCode;
        int SilentAfter;  // -1: answers all
        int AnswersAs;    // the model the device identifies as
        int ListOf;       // the family whose rows the list holds
        bool Older;
        const char* Status;
    };
    // SilentAfter counts coil and register reads together. Type 57 has one coil read and four
    // register reads, so 5 lets the values through and the sixth, the FRAM address, fails. Even
    // then the rows go back to the unread text.
    const TCase cases[] = {
        {"silent after the third read", 53, 3, 53, 53, false, "Error in communication with converter"},
        {"silent at the FRAM read", 57, 5, 57, 57, false, "Error in communication with converter"},
        {"wrong identification", 53, -1, 57, 53, false, "Error in communication with converter"},
        {"another family's shorter list", 74, -1, 74, 57, false, "Error in communication with converter"},
        {"older build", 53, 3, 53, 53, true, "Error in communcation with Hall converter"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::optional<TScopedEdition> edition;
        if (c.Older)
            edition.emplace(Edition2020());
        // The list is filled for ListOf first and the module changed afterwards. SetModel follows
        // Select, so the model of the case is the one the opening meets.
        TBigIOBench b(c.ListOf);
        b.Select(c.TypeCode);
        b.Gateway.Unit().SetModel(c.AnswersAs);
        NumberRegisters(b.Gateway.Unit());
        if (c.SilentAfter >= 0)
            b.Gateway.Unit().AddBehaviour<TSilentAfter>(c.SilentAfter);
        b.Page->findChild<QLabel*>(QStringLiteral("BIGIOFRAMModbusAdress"))->setText("5");
        const int rows = b.List().RowCount();
        b.Tick();
        EXPECT_EQ(b.List().RowCount(), rows);
        // Rows are addressed by position: another family's blank rows may have been written
        // before the plan ran past the list, and are set back with the rest.
        for (int i = 0; i < rows; ++i)
            if (!b.Cell(i, 0).isEmpty() || c.ListOf == c.TypeCode)
                EXPECT_EQ(b.Cell(i, 1), b.Cell(i, 0).isEmpty() ? "" : "0x????,?") << i;
            else
                EXPECT_TRUE(b.Cell(i, 1).isEmpty() || b.Cell(i, 1) == "0x????,?") << i;
        // The older build's line contains the name given in Select; the current one does not.
        EXPECT_EQ(b.Status, QStringList{c.Status});
        EXPECT_EQ(b.Fram(), "5");
        EXPECT_FALSE(b.Module->IsOpen());
        EXPECT_FALSE(UserActionActive);
        // A refresh reports its failure through the status line alone, also for a wrong
        // identification.
        EXPECT_TRUE(b.Host.Errors.isEmpty());
    }
}

TEST(BigIOLiveValues, RaisedFlagLeavesEverythingAlone)
{
    TBigIOBench b(53);
    b.List().SetValue(0, "0x0001,1");
    // Raised after the bench is built, as its constructor lowers the flag.
    UserActionActive = true;
    b.Gateway.ClearRequests();
    b.Tick();
    EXPECT_EQ(b.Gateway.RequestCount(), 0u);
    EXPECT_EQ(b.List().Value(0), "0x0001,1");
    EXPECT_EQ(b.Fram(), "???");
    EXPECT_TRUE(b.Status.isEmpty());
    // The tick did not raise the flag and so must not lower it; the bench does that at its end.
    EXPECT_TRUE(UserActionActive);
}

// ---- the SLIM IO DMX page ----

namespace {

struct TDmxBench {
    explicit TDmxBench(int typeCode = 109, TFakeLink link = TFakeLink::ModbusTcp) : Gateway(link)
    {
        Module = std::make_unique<TSLIMIOConverter>(int16_t(typeCode));
        AttachSelectedModule(Gateway, *Module, typeCode, Host, Status);
        Page = std::make_unique<TSLIMIOPage>(Host, nullptr);
        Host.Shown = Page.get();
        Page->Fill();
        UserActionActive = false;
    }
    ~TDmxBench() { UserActionActive = false; }
    // Takes no module, unlike the BIG IO tick; the one attached to the host in the constructor is
    // the one read.
    void Tick() { Page->RefreshDMXValues(); }
    TRegisterList& List() { return Page->List(); }

    TFakeClock Clock;
    TFakeGateway Gateway;
    std::unique_ptr<TSLIMIOConverter> Module;
    TRecordingPageHost Host;
    std::unique_ptr<TSLIMIOPage> Page;
    QStringList Status;
};

} // namespace

TEST_P(BigIOLiveLink, DmxChannelsAndControls)
{
    for (bool older : {false, true}) {
        SCOPED_TRACE(older ? "older" : "current");
        std::optional<TScopedEdition> edition;
        if (older)
            edition.emplace(Edition2020());
        TDmxBench b(110, GetParam());
        // Register r holds 3 * r, up to 511 * 3 = 1533, with register 4 then set apart to 255.
        for (int r = 0; r < 512; ++r)
            b.Gateway.Unit().SetRegister(r, uint16_t(r * 3));
        b.Gateway.Unit().SetRegister(4, 0x00ff);
        b.Gateway.Unit().SetRegisters(10000, std::vector<uint16_t>{512, 1, 7, 60000});
        b.Gateway.Unit().SetRegisters(10010, std::vector<uint16_t>{0x8000, 2, 3});
        b.Gateway.ClearRequests();
        b.Tick();
        EXPECT_TRUE(b.Status.isEmpty());
        EXPECT_EQ(b.List().Value(4), "0x00ff,255");
        // A tick puts the text into the list and also into the module, which saves it with the
        // project.
        EXPECT_EQ(b.Module->DMXRegisterValues.Text(4), "0x00ff,255");
        for (int r : {0, 100, 511}) {
            EXPECT_EQ(b.List().Value(r), QStringLiteral("%1,%2").arg(Hex4(r * 3)).arg(r * 3)) << r;
            EXPECT_EQ(b.Module->DMXRegisterValues.Text(r), b.List().Value(r)) << r;
        }
        // The controls start at row 513, below the 512 channels and a blank row. The current
        // edition adds the signed reading, 60000 - 65536 = -5536, which the older one leaves out.
        // Blank rows lie between the groups, so register 10002 is row 516 and 10010 is row 520.
        const std::vector<std::pair<int, const char*>> controls =
            older ? std::vector<std::pair<int, const char*>>{{513, "0x0200,512"}, {518, "0xea60,60000"},
                                                             {520, "0x8000,32768"}}
                  : std::vector<std::pair<int, const char*>>{{513, "0x0200,512,512"}, {514, "0x0001,1,1"},
                                                             {516, "0x0007,7,7"}, {518, "0xea60,60000,-5536"},
                                                             {520, "0x8000,32768,-32768"}, {522, "0x0003,3,3"}};
        for (const auto& [row, text] : controls)
            EXPECT_EQ(b.List().Value(row), text) << row;
        for (int row : {512, 515, 517, 519})
            EXPECT_EQ(b.List().Value(row), "") << row;
        // The open reads the settings block; then 13 requests at 50 registers a request.
        const std::vector<std::pair<int, int>> expected{
            {65221, 5}, {0, 50},   {50, 50},  {100, 50}, {150, 50},   {200, 50},   {250, 50},
            {300, 50},  {350, 50}, {400, 50}, {450, 50}, {500, 12},   {10000, 4},  {10010, 3}};
        // 512 channels at 50 a request are ten full reads and one of 12, followed by the two
        // control blocks. 65221 appears because Reads leaves out just the identification register.
        EXPECT_EQ(Reads(b.Gateway, 3), expected);
        EXPECT_FALSE(b.Module->IsOpen());
    }
}

TEST(BigIOLiveValues, DmxModuleSilentAfter200Channels)
{
    for (bool older : {false, true}) {
        std::optional<TScopedEdition> edition;
        if (older)
            edition.emplace(Edition2020());
        TDmxBench b;
        for (int r = 0; r < 512; ++r)
            b.Gateway.Unit().SetRegister(r, uint16_t(r + 1));
        // Marks the stored texts, so those the tick did not reach can be told apart.
        for (int r = 0; r < 512; ++r)
            b.Module->DMXRegisterValues.SetText(r, QStringLiteral("old"));
        // The settings read and four channel requests of 50 answer.
        b.Gateway.Unit().AddBehaviour<TSilentAfter>(5);
        b.Tick();
        // The list loses the 200 channels already read as well, so it shows no mix of new and
        // stale values. The module's own texts are not set back: 0 to 199 are new, and from 200 on
        // they are old.
        for (int row = 0; row < b.List().RowCount(); ++row)
            EXPECT_EQ(b.List().Value(row), (row == 512 || row == 515 || row == 517 || row == 519) ? "" : "0x????,?")
                << row;
        for (int r : {0, 199})
            EXPECT_EQ(b.Module->DMXRegisterValues.Text(r), QStringLiteral("%1,%2").arg(Hex4(r + 1)).arg(r + 1));
        for (int r : {200, 511})
            EXPECT_EQ(b.Module->DMXRegisterValues.Text(r), "old");
        EXPECT_EQ(b.Status, QStringList{older ? "Error in communcation with DMX converter"
                                              : "Error in communication with DMX converter"});
        EXPECT_FALSE(b.Module->IsOpen());
    }
}

TEST(BigIOLiveValues, DmxSettingsReadFailingDoesNotStopTheTick)
{
    struct TNoSettings : TFakeDeviceBehaviour {
        // Silent for the settings block at 65221 alone, which the opening reads; identification
        // and channels still answer.
        bool Answers(TFakeDevice&, const TFakeRequest& r) override { return r.Address != 65221; }
    };
    TDmxBench b;
    b.Gateway.Unit().SetRegister(10, 0x1234);
    b.Gateway.Unit().AddBehaviour<TNoSettings>();
    b.Tick();
    EXPECT_TRUE(b.Status.isEmpty());
    EXPECT_EQ(b.List().Value(10), "0x1234,4660");
}

TEST(BigIOLiveValues, DmxTextsSurviveAProjectSaveAndLoad)
{
    TDmxBench b;
    b.Gateway.Unit().SetRegister(7, 0xea60);
    b.Tick();
    ASSERT_EQ(b.Module->DMXRegisterValues.Text(7), "0xea60,60000");
    const QString xml = WriteElement(QStringLiteral("Converter"), [&](TXmlWriter& w) { b.Module->SaveToXML(w); });
    // A separate module with no gateway attached, so its texts can come from the XML alone.
    TSLIMIOConverter loaded(109);
    loaded.LoadFromXML(ParseElement(xml));
    EXPECT_EQ(loaded.DMXRegisterValues.Text(7), "0xea60,60000");
    // Register 8 was not set by the test; its 0 is a value read by the tick and saved like the
    // others.
    EXPECT_EQ(loaded.DMXRegisterValues.Text(8), "0x0000,0");
}
