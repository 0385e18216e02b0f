// The SLIM IO page on a recording host against the fake gateway: the register map and tool bar
// of every SLIM IO family, the module settings it shows, and the test-mode refresh of the values.

#include "app/Familypages.h"
#include "catalogue/Modelcatalogue.h"
#include "comm/ui/Registerlist.h"
#include "io/Iomodulebench.h"
#include "comm/ui/Useraction.h"
#include "io/Slimiomaps.h"
#include "io/_1roconverter.h"
#include "io/_slimioconverter.h"
#include "io/ui/Slimiopage.h"
#include "platform/Edition.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"
#include "support/RecordingPageHost.h"
#include "support/ScriptedPeer.h"

#include <QAction>
#include <QComboBox>
#include <QRegularExpression>
#include <QToolBar>
#include <QTreeView>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The 1RO models are converters of the older 1RO class; every other SLIM IO model is a SLIM IO
// converter.
std::unique_ptr<TIOModuleConverter> MakeModule(int typeCode)
{
    // The catalogue entry's class alone picks the converter type, so a test may cast Module to
    // TSLIMIOConverter only for a type code whose class is not OneRO.
    if (ModelCatalogue::Entry(typeCode).Class == TModelClass::OneRO)
        return std::make_unique<T1ROConverter>(int16_t(typeCode));
    return std::make_unique<TSLIMIOConverter>(int16_t(typeCode));
}

// The page with a module on the fake gateway; status lines at 1000 recorded.
struct TBench {
    // The module is attached before the page is built and filled, because Fill shows whatever
    // module is selected at that moment. The process-wide UserActionActive flag is cleared last,
    // since a flag left set would make the first Refresh send nothing.
    explicit TBench(int typeCode, TFakeLink link = TFakeLink::ModbusTcp) : Gateway(link)
    {
        Select(typeCode);
        Page = std::make_unique<TSLIMIOPage>(Host, nullptr);
        Host.Shown = Page.get();
        Page->Fill();
        UserActionActive = false;
    }
    // The flag outlives the bench, so it is cleared here as well; HeldFlagPausesTheRefresh leaves
    // it set on purpose.
    ~TBench() { UserActionActive = false; }
    // Another module is selected (the page is not shown again).
    void Select(int typeCode)
    {
        // The assignment destroys the previous converter, so a reference taken from *Module before
        // a Select must not be used after it. Settings changed on the old converter are gone too.
        Module = MakeModule(typeCode);
        AttachSelectedModule(Gateway, *Module, typeCode, Host, Status);
    }
    TRegisterList& List() { return Page->List(); }
    QString Cell(int row, int column) { return List().data(List().index(row, column), Qt::DisplayRole).toString(); }
    // Calls the page's refresh directly with the bench's module, in place of a tick, so a test
    // decides exactly when values are read.
    void Refresh() { Page->RefreshValues(*Module); }
    // Each button becomes "caption|category|number", for example "DO&1|DO1|10", in tool bar order.
    // The two texts go in through one arg call, so a percent sign in the caption cannot be taken
    // for the marker of the category.
    QStringList Buttons()
    {
        QStringList captions;
        for (QAction* action : Page->ToolBar()->actions())
            captions << QStringLiteral("%1|%2|%3")
                            .arg(action->text(), action->property("Category").toString())
                            .arg(action->data().toInt());
        return captions;
    }
    // The three columns joined per row: reference, value and description. Comparing two such lists
    // compares the whole page at once.
    QStringList Rows()
    {
        QStringList rows;
        for (int i = 0; i < List().RowCount(); ++i)
            rows << Cell(i, 0) + "|" + Cell(i, 1) + "|" + Cell(i, 2);
        return rows;
    }
    // The holding-register reads after the open's: first register and count as sent.
    std::vector<std::pair<int, int>> Reads(int function)
    {
        // Byte 7 of a Modbus TCP frame is the function code, bytes 8 and 9 the start address and
        // bytes 10 and 11 the count, high byte first. Filtering goes by function code alone, so
        // for function 3 the reads made while opening are in the result too and the caller takes
        // them off the front.
        std::vector<std::pair<int, int>> reads;
        for (const auto& f : Gateway.Requests())
            if (f.size() >= 12 && f[7] == function)
                reads.push_back({f[8] << 8 | f[9], f[10] << 8 | f[11]});
        return reads;
    }

    // Members are destroyed in reverse order, so the page goes before the host, module and gateway
    // it works with. Keep Page declared after them.
    TFakeClock Clock;
    TFakeGateway Gateway;
    std::unique_ptr<TIOModuleConverter> Module;
    TRecordingPageHost Host;
    std::unique_ptr<TSLIMIOPage> Page;
    QStringList Status;
};

// The expected page of one family. The type codes listed together must give identical rows and
// buttons.
struct TMapCase {
    std::vector<int> TypeCodes;
    // Rows counts the blank ones too. Models 94 and 95 have 25 rows with 6 blanks, which leaves 19
    // references: 11 registers and 8 coils.
    int Rows, Blanks;
    const char *First, *Last; // the first and last reference
    // In the form that TBench::Buttons builds, in tool bar order; an empty list means that the
    // family has no buttons.
    std::vector<const char*> Buttons;
    // Rows that the map's documentation names: index, reference, description ("" blank).
    std::vector<std::tuple<int, const char*, const char*>> Checks;
};

// In a reference 4x marks a holding register and 0x a coil, so "0x00008" is coil 8 and not a
// hexadecimal number. The numbers are decimal and start at 1, while requests on the wire start at
// 0. Row indexes in the checks start at 0 and count the blank rows.
const TMapCase MapCases[] = {
    {{94, 95}, 25, 6, "4x00001", "0x00008", {"DO&1|DO1|0"},
     {{4, "", ""},
      {5, "4x00005", "Off delay timer for digital output DO1 in milliseconds"},
      {7, "4x00006", "Blink timer for digital output DO1 in 100ms"},
      {16, "0x00001", "Current status of digital output DO1 (=0:OFF,=1:ON)"},
      {24, "0x00008", "Is PWM running for DO1 (=0:NO,=1:YES)"}}},
    {{96, 97, 98, 99}, 59, 10, "4x00001", "0x00016", {"DO&1|DO1|10", "DO&2|DO2|20", "D&O1+2|DO12|30"},
     {{1, "4x00002", "Current status of digital output DO2 (=0:OFF,=1:ON)"},
      {19, "4x00016", "Flash timer Off time for digital output DO2 in 100ms"},
      {29, "4x00023", "DO1+DO2:Mode for both digital outputs"},
      {39, "4x00103", "Current status of true and digital outputs DO1+DO2 (Bit 3:true DO2,Bit 2:trueDO1,Bit 1:DO2,"
                      "Bit 0:DO1)"},
      {58, "0x00016", "Is PWM running for DO2 (=0:NO,=1:YES)"}}},
    {{133, 134}, 109, 15, "4x00001", "0x00032",
     {"DO&1|DO1|35", "DO&2|DO2|45", "DO&3|DO3|55", "DO&4|DO4|65", "D&O1+2|DO12|75", "D&O3+4|DO34|80"},
     {{3, "4x00004", "Current status of digital output DO4 (=0:OFF,=1:ON)"},
      {15, "4x00016", "Current negated status of true digital output DO4 (=0:DO=ON,=1:DO=OFF)"},
      {34, "4x00030", "Flash timer Off time for digital output DO3 in 100ms"},
      {63, "4x00052", "DO3+DO4:Mode for both digital outputs"},
      {64, "4x00053", "DO3+DO4:Time for DO3 in 100ms"},
      {65, "4x00054", "DO3+DO4:Time for DO4 in 100ms"},
      {69, "4x00058", "DO3+DO4:Current position of both digital outputs"},
      {70, "", ""},
      {73, "4x00103", "Current status of true and digital outputs DO1-DO4 (Bit 7:true DO4,Bit 6:true DO3,"
                      "Bit 5:true DO2,Bit 4:trueDO1,Bit 3:DO4,Bit 2:DO3,Bit 1:DO2,Bit 0:DO1)"},
      {108, "0x00032", "Is PWM running for DO4 (=0:NO,=1:YES)"}}},
    {{100, 101}, 86, 17, "4x00001", "4x06002", {},
     {{28, "4x00307-308", "SINT32:Current value of AI4 as percentage with 4 decimal places (percentage value * "
                          "10000) between -1000000 and +1000000. (-1024000:-10.24V,0:0V,+1024000:+10.24V)"},
      {84, "", ""},
      {83, "4x01413-1416", "DOUBLE64R:Current value of AI4 voltage value between -10.24V and +10.24V. "
                           "(-10.24:-10.24V,0:0V,+10.24:+10.24V)"},
      {85, "4x06002", "Shows the internal gateway status (=0: Everything is ok,!=0: Internal gateway problem or "
                      "error)"}}},
    {{102, 103}, 84, 15, "4x00001", "4x06002", {"AO&1|AO1|85", "AO&2|AO2|88", "AO&3|AO3|91", "AO&4|AO4|94"},
     {{6, "4x00102", "Current value of written AO2 as percentage with 2 decimal places (percentage value * 100) "
                     "between -10000 and +10000. (-10240:-10.24V,0:0V,+10240:+10.24V)"},
      {9, "4x00105", "Current value of AO1 as percentage with 2 decimal places (percentage value * 100) between "
                     "-10000 and +10000. (-10240:-10.24V,0:0V,+10240:+10.24V)"},
      {13, "", ""},
      {22, "", ""},
      {26, "4x00307-308", "SINT32:Current value of AO4 as percentage with 4 decimal places (percentage value * "
                          "10000) between -1000000 and +1000000. (-1024000:-10.24V,0:0V,+1024000:+10.24V)"},
      {83, "4x06002", "Shows the internal gateway status (=0: Everything is ok,!=0: Internal gateway problem or "
                      "error)"}}},
    {{104, 105}, 95, 18, "4x00001", "4x05051", {"AO&1|AO1|97", "AO&2|AO2|100"},
     {{2, "4x00003", "Current value of AO1 as value between 0 and +32767. (0 or 0x0000: 0V,+32767 or "
                     "0x7FFF:+10.24V)"},
      {17, "4x00015", "Current value of written AO1 as voltage value with 3 decimal places (voltage value * 1000) "
                      "between 0mV and +10240mV. (0:0V,+10240:+10.24V)"},
      {22, "4x00103", "Current value of written AO1 as percentage with 2 decimal places (percentage value * 100) "
                      "between 0 and +10000. (0:0V,+10240:+10.24V)"},
      {32, "4x00206", "Current value of AO2 as voltage value with 3 decimal places (voltage value * 1000) between "
                      "0mV and +10240mV. (0:0V,+10240:+10.24V)"},
      {35, "4x00303-304", "SINT32:Current value of AI2 as percentage with 4 decimal places (percentage value * "
                          "10000) between 0 and +1000000. (0:0V,+1024000:+10.24V)"},
      {93, "", ""},
      {94, "4x05051", "Shows the internal status (=0: Everything is ok,!=0: Internal problem or error with "
                      "measurement)"}}},
    {{129, 130}, 30, 6, "4x00001-2", "4x00213-216", {"&Basic setup|S0 both|103", "Setup S0 Channel &1|S01|104"},
     {{3, "4x00007-8", "UINT32:CH1:S0 pulse sum *1000"},
      {13, "4x00027-28", "FLOAT32:CH1:S0 pulse sum"},
      {21, "4x00105-108", "DOUBLE64:CH1:S0 Delay in ms"},
      {29, "", ""}}},
    {{131, 132}, 60, 12, "4x00001-2", "4x00713-716",
     {"&Basic setup|S0 both|103", "Setup S0 Channel &1|S01|104", "Setup S0 Channel &2|S02|105"},
     {{30, "4x00501-2", "UINT32:CH2:S0 pulses"},
      {38, "4x00517-18", "UINT32R:CH2:S0 pulse sum *1000"},
      {45, "4x00531-32", "FLOAT32R:CH2:S0 pulses"},
      {51, "4x00605-608", "DOUBLE64:CH2:S0 Delay in ms"},
      {58, "4x00713-716", "DOUBLE64R:CH2:S0 pulse sum"},
      {59, "", ""}}},
    {{109, 110}, 523, 4, "4x00001", "4x10013",
     {"&Start DMX|&Start DMX|117", "Sto&p DMX|Sto&p DMX|118", "Set DMX &Length|Set DMX &Length|119",
      "&Write DMX registers|&Write DMX registers|120", "&Read DMX registers|&Read DMX registers|121"},
     {{0, "4x00001", "Current value of DMX Register 1"},
      {511, "4x00512", "Current value of DMX Register 512"},
      {512, "", ""},
      {513, "4x10001", "Current DMX frame length (1..512)"},
      {515, "", ""},
      {517, "", ""},
      {518, "4x10004", "Current DMX frame speed (30..60000ms)"},
      {519, "", ""},
      {520, "4x10011", "Fill all RED DMX registers (1.,4.,7.,...)"}}},
};

// The register (or coil) number a reference starts with: "4x00531-32" -> 531.
int FirstNumber(const QString& reference) { return reference.mid(2, 5).toInt(); }

// Four digits, zero padded and in lower case, as the value column writes them: 255 gives "0x00ff".
QString Hex4(int v) { return QStringLiteral("0x%1").arg(v, 4, 16, QLatin1Char('0')); }

} // namespace

// One bench goes through all the families, so each Fill must also clear away the rows and buttons
// of the family shown before. A leftover row would show up in the row count, a leftover button in
// the button list.
TEST(SlimIOPage, MapOfEveryFamily)
{
    TBench b(94);
    for (const TMapCase& c : MapCases) {
        // Hold the page of the family's first model, with which the other models of the same case
        // are compared.
        QStringList firstRows, firstButtons;
        for (int type : c.TypeCodes) {
            SCOPED_TRACE(type);
            b.Select(type);
            b.Page->Fill();
            // Fatal on a mismatch, because the loop below and the fixed indexes in the checks rely
            // on this number of rows.
            ASSERT_EQ(b.List().RowCount(), c.Rows);
            int blanks = 0;
            for (int i = 0; i < c.Rows; ++i) {
                // The reference column decides whether a row is blank; the other two columns are
                // then held to it.
                const bool blank = b.Cell(i, 0).isEmpty();
                blanks += blank;
                // A blank row has no texts; every other row starts unread (the DMX registers show
                // their converter's texts).
                if (blank) {
                    EXPECT_TRUE(b.Cell(i, 1).isEmpty() && b.Cell(i, 2).isEmpty()) << i;
                } else if (!(c.Rows == 523 && i < 512)) {
                    // The excepted rows are 0 to 511 of the 523-row DMX map. Row 512 is blank, and
                    // rows 513 to 522 are ordinary registers that start unread like the rest.
                    EXPECT_EQ(b.Cell(i, 1), "0x????,?") << i;
                }
                // Stripes count every row, blanks included.
                EXPECT_EQ(b.List().data(b.List().index(i, 0), TRegisterList::StripeRole).toBool(), i % 2 == 0) << i;
            }
            EXPECT_EQ(blanks, c.Blanks);
            EXPECT_EQ(b.Cell(0, 0), c.First);
            // Some maps end in a blank row, and the last reference is then one row higher up. For
            // type 129 row 29 is blank, so row 28 with "4x00213-216" is compared.
            const int last = b.Cell(c.Rows - 1, 0).isEmpty() ? c.Rows - 2 : c.Rows - 1;
            EXPECT_EQ(b.Cell(last, 0), c.Last);
            for (const auto& [index, reference, description] : c.Checks) {
                EXPECT_EQ(b.Cell(index, 0), reference) << index;
                EXPECT_EQ(b.Cell(index, 2), description) << index;
            }
            QStringList buttons;
            for (const char* button : c.Buttons)
                buttons << QString::fromUtf8(button);
            EXPECT_EQ(b.Buttons(), buttons);
            // The models of a family share their map and buttons.
            if (firstRows.isEmpty()) {
                // Taken only on the first pass of the inner loop; that model is then compared with
                // itself, and the later ones with it.
                firstRows = b.Rows();
                firstButtons = b.Buttons();
            }
            EXPECT_EQ(b.Rows(), firstRows);
            EXPECT_EQ(b.Buttons(), firstButtons);
        }
    }
}

TEST(SlimIOPage, ReferencesRunOnWithinEachRun)
{
    // Within a run of registers or coils every reference is one value further than the one before
    // it, across blank rows; the runs begin where the maps say.
    const struct {
        int TypeCode;
        std::vector<const char*> RunStarts;
    } cases[] = {
        {94, {"4x00001", "0x00001"}},
        {96, {"4x00001", "4x00101", "0x00001"}},
        {133, {"4x00001", "4x00101", "0x00001"}},
        {131, {"4x00001-2", "4x00011-12", "4x00021-22", "4x00031-32", "4x00101-104", "4x00201-204", "4x00501-2",
               "4x00511-12", "4x00521-22", "4x00531-32", "4x00601-604", "4x00701-704"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.TypeCode);
        // Works on the expanded map itself and not on the page's list. SlimIOMapOf gives null for
        // a type code without a map in the running build, so the cases may name only models that
        // have one.
        std::vector<TSlimIORow> rows = ExpandBlocks(SlimIOMapOf(c.TypeCode)->Blocks);
        QStringList starts;
        QString previous;
        int expected = 0;
        for (const TSlimIORow& row : rows) {
            // Skipped without touching previous or expected, which lets a run continue over a
            // blank. On type 94 row 4 is blank between registers 4 and 5, and no new run is
            // counted there.
            if (row.IsBlank())
                continue;
            const int first = FirstNumber(row.Reference);
            const QString area = row.Reference.left(2);
            // Registers covered by the row: "4x00501-2" with a UINT32 description covers 2,
            // "4x00601-604" with a DOUBLE64 one covers 4, and a reference without a dash covers 1.
            const int span = row.Reference.contains('-') ? (row.Description.startsWith("DOUBLE64") ? 4 : 2) : 1;
            // A run starts at the first row, at a change between registers and coils, or at a jump
            // in the numbers. On type 131 "4x00007-8" leaves 9 as the expected number, so
            // "4x00011-12" begins a new run.
            if (previous.isEmpty() || area != previous.left(2) || first != expected)
                starts << row.Reference;
            previous = row.Reference;
            // The next row in the same run has to start here, for example at 503 after
            // "4x00501-2".
            expected = first + span;
        }
        QStringList wanted;
        for (const char* s : c.RunStarts)
            wanted << QString::fromLatin1(s);
        EXPECT_EQ(starts, wanted);
    }
}

TEST(SlimIOPage, ShowingTwiceAndSwitchingFamilies)
{
    TBench b(133);
    // Taken before the second Fill, which has to replace the rows and buttons and not add to them.
    const QStringList rows = b.Rows();
    const QStringList buttons = b.Buttons();
    b.Page->Fill();
    EXPECT_EQ(b.Rows(), rows);
    EXPECT_EQ(b.Buttons(), buttons);
    EXPECT_EQ(b.Page->ToolBar()->actions().size(), 6);
    // Only the shown family's actions live on (busy mode disables them with the window's).
    EXPECT_EQ(b.Page->findChildren<QAction*>(QRegularExpression("^actSLIMIO")).size(), 6);
    b.Select(102);
    b.Page->Fill();
    EXPECT_EQ(b.Buttons(), (QStringList{"AO&1|AO1|85", "AO&2|AO2|88", "AO&3|AO3|91", "AO&4|AO4|94"}));
    // Actions are counted by object name among the page's children, not on the tool bar. The six
    // of type 133 must be gone, because an action merely taken off the bar would still be found
    // here.
    EXPECT_EQ(b.Page->findChildren<QAction*>(QRegularExpression("^actSLIMIO")).size(), 4);
    b.Select(100);
    b.Page->Fill();
    EXPECT_TRUE(b.Page->ToolBar()->actions().isEmpty());
    // A model of no SLIM IO family: the list stays empty and the tool bar as it was.
    b.Select(102);
    // Filled again so that the bar holds four actions. After type 100 it is empty, and the checks
    // for type 12 could not tell a bar left alone from one that was cleared.
    b.Page->Fill();
    b.Select(12);
    b.Page->Fill();
    EXPECT_EQ(b.List().RowCount(), 0);
    EXPECT_EQ(b.Page->ToolBar()->actions().size(), 4);
    // A button runs in the page's command frame.
    const int commands = b.Host.Commands;
    // Triggering the action takes the same signal path as a click, and the host must count exactly
    // one more command.
    b.Page->ToolBar()->actions().front()->trigger();
    EXPECT_EQ(b.Host.Commands, commands + 1);
}

TEST(SlimIOPage, CombosShowTheModuleSettings)
{
    TBench b(96);
    // The address box starts at 1, so its index is the address less one: 255 gives 254, and 0
    // gives -1, no selection. A baud rate the box does not offer, 12345, shows "300", and parity 3
    // shows "NONE". Only the stop bit setting 1 reads "2 stopbits"; 0 and 2 both read "1 stopbit".
    const struct {
        int TypeCode;
        int Address;
        uint32_t Baud;
        int Parity, Stops;
        int AddressIndex;
        const char *BaudText, *ParityText, *StopText;
    } cases[] = {{96, 255, 57600, 0, 1, 254, "57600", "NONE", "2 stopbits"},
                 {96, 0, 12345, 1, 2, -1, "300", "EVEN", "1 stopbit"},
                 {103, 7, 9600, 2, 0, 6, "9600", "ODD", "1 stopbit"},
                 // The 1RO models are converters of the older 1RO class.
                 {94, 12, 19200, 3, 1, 11, "19200", "NONE", "2 stopbits"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.TypeCode);
        b.Select(c.TypeCode);
        // The settings are written after Select, which makes a fresh converter, and before Fill,
        // which copies them into the boxes.
        b.Module->ModbusAddress = uint8_t(c.Address);
        b.Module->BaudRate = c.Baud;
        b.Module->Parity = uint8_t(c.Parity);
        b.Module->StopBits = uint8_t(c.Stops);
        b.Page->Fill();
        // The boxes are found by object name, so renaming one in the page makes findChild return
        // null here.
        EXPECT_EQ(b.Page->findChild<QComboBox*>("cmbSLIMIOsModbusAdr")->currentIndex(), c.AddressIndex);
        EXPECT_EQ(b.Page->findChild<QComboBox*>("cmbSLIMIOsModbusBr")->currentText(), c.BaudText);
        EXPECT_EQ(b.Page->findChild<QComboBox*>("cmbSLIMIOsModbusPa")->currentText(), c.ParityText);
        EXPECT_EQ(b.Page->findChild<QComboBox*>("cmbSLIMIOsModbusSt")->currentText(), c.StopText);
        // Set from code: nothing reaches the module.
        EXPECT_EQ(b.Module->BaudRate, c.Baud);
        // Filling the boxes must not be taken for a choice made by the user, so the host must have
        // recorded no lines.
        EXPECT_TRUE(b.Host.Lines.Lines.isEmpty());
    }
    // The last case selects a 1RO model, so its 25-row map must be showing and not the rows of
    // type 103 before it.
    EXPECT_EQ(b.List().RowCount(), 25);
}

TEST(SlimIOPage, DmxRowsShowTheConvertersTexts)
{
    TBench b(109);
    // The cast holds because MakeModule builds a TSLIMIOConverter for type 109.
    auto& dmx = static_cast<TSLIMIOConverter&>(*b.Module);
    // The text lists count from 0, so entry 4 belongs to DMX register 5, reference "4x00005". The
    // comma, quotes and percent sign must reach the cell unchanged.
    dmx.DMXRegisterComments.SetText(4, "Stage left, \"spot\"; 100%");
    dmx.DMXRegisterValues.SetText(4, "0x00ff,255");
    // An empty comment on the last DMX register must leave its description empty and still keep
    // the reference, so that the row is not mistaken for a blank one.
    dmx.DMXRegisterComments.SetText(511, "");
    b.Page->Fill();
    EXPECT_EQ(b.Cell(4, 0), "4x00005");
    EXPECT_EQ(b.Cell(4, 1), "0x00ff,255");
    EXPECT_EQ(b.Cell(4, 2), "Stage left, \"spot\"; 100%");
    EXPECT_EQ(b.Cell(3, 1), "0x0000,0");
    EXPECT_EQ(b.Cell(511, 0), "4x00512");
    EXPECT_EQ(b.Cell(511, 2), "");
    // Filling again must neither lose the converter's texts nor write the unread marker into them,
    // as the converter and not the page is their owner.
    b.Page->Fill();
    EXPECT_EQ(b.Cell(4, 2), "Stage left, \"spot\"; 100%");
    EXPECT_EQ(dmx.DMXRegisterValues.Text(4), "0x00ff,255");
    EXPECT_EQ(b.List().RowCount(), 523);
}

TEST(SlimIOPage, EveryValueRowIsFilledFromItsOwnRegisters)
{
    // Each register holds its own 1-based number and every third coil is set, so a row's value
    // names the registers it came from: the read plans and the maps agree row by row.
    for (int type : {94, 96, 133, 100, 102, 104, 129, 131}) {
        SCOPED_TRACE(type);
        TBench b(type);
        // References count from 1 and device addresses from 0, hence the minus one: register 301
        // sits at address 300 and holds 301.
        for (int reg = 1; reg <= 1500; ++reg)
            b.Gateway.Unit().SetRegister(reg - 1, uint16_t(reg));
        // The single status registers of the 104 and the 100 and 102 families lie far above the
        // block filled before, so they are set one by one.
        for (int reg : {5051, 6002})
            b.Gateway.Unit().SetRegister(reg - 1, uint16_t(reg));
        for (int coil = 1; coil <= 32; ++coil)
            b.Gateway.Unit().SetCoil(coil - 1, coil % 3 == 0);
        b.Refresh();
        EXPECT_TRUE(b.Status.isEmpty());
        for (int i = 0; i < b.List().RowCount(); ++i) {
            const QString reference = b.Cell(i, 0);
            const QString value = b.Cell(i, 1);
            const QString description = b.Cell(i, 2);
            if (reference.isEmpty()) {
                EXPECT_EQ(value, "") << i;
                continue;
            }
            // The number in the reference is also the content of that register, so the expected
            // text can be worked out from the reference alone.
            const int a = FirstNumber(reference);
            // A type name ending in R, before the first colon, marks the reversed word order:
            // "UINT32R:CH2:..." is reversed, "UINT32:CH2:..." is not. This is used only for rows
            // that span several registers.
            const bool reversed = description.section(':', 0, 0).endsWith('R');
            QString expected;
            // Coil 3 gives "0x0001,1" and register 4 gives "0x0004,4,4"; signed and unsigned agree
            // because the numbers stay below 32768. The UINT32 in "4x00007-8" gives "0x00070008",
            // while the UINT32R in "4x00517-18" gives "0x02060205" with the higher register first.
            // Floats and doubles keep their words apart with spaces.
            if (reference.startsWith("0x"))
                expected = a % 3 == 0 ? "0x0001,1" : "0x0000,0";
            else if (!reference.contains('-'))
                expected = QStringLiteral("%1,%2,%2").arg(Hex4(a)).arg(a);
            else if (description.startsWith("DOUBLE64"))
                expected = reversed ? QStringList{Hex4(a + 3), Hex4(a + 2), Hex4(a + 1), Hex4(a)}.join(' ')
                                    : QStringList{Hex4(a), Hex4(a + 1), Hex4(a + 2), Hex4(a + 3)}.join(' ');
            else if (description.startsWith("FLOAT32"))
                expected = reversed ? Hex4(a + 1) + " " + Hex4(a) : Hex4(a) + " " + Hex4(a + 1);
            else
                expected = reversed ? Hex4(a + 1) + Hex4(a).mid(2) : Hex4(a) + Hex4(a + 1).mid(2);
            // Only the beginning is compared, since rows of several registers go on with decimal
            // values after the hex words. ValueTexts checks those texts in full.
            EXPECT_TRUE(value.startsWith(expected)) << i << " " << reference.toStdString() << " " << value.toStdString();
        }
    }
}

TEST(SlimIOPage, ValueTexts)
{
    // Register is the device address from 0, so 300 is reference 4x00301, and Row is the list
    // index that shows it. The integer 0xffed2979 is -1234567 in two's complement and reads
    // -123.4567 with four decimals; with five decimals 123456 reads 1.23456. The cases at 400 and
    // 800 store the low word first and must give the same text as those at 300 and 700.
    const struct {
        int TypeCode;
        int Register; // -1: coils
        std::vector<uint16_t> Values;
        int Row;
        const char* Text;
    } cases[] = {
        {100, 300, {0xFFED, 0x2979}, 25, "0xffed2979,-1234567,-123.4567"},
        {100, 400, {0x2979, 0xFFED}, 30, "0xffed2979,-1234567,-123.4567"},
        {100, 500, {0x0001, 0xE240}, 35, "0x0001e240,123456,1.23456"},
        {100, 800, {0x0000, 0x3FC0}, 50, "0x3fc0 0x0000,1.50000"},
        {100, 700, {0x3FC0, 0x0000}, 45, "0x3fc0 0x0000,1.50000"},
        {100, 1100, {0x4029, 0, 0, 0}, 65, "0x4029 0x0000 0x0000 0x0000,12.50000000"},
        {129, 100, {0x4029, 0, 0, 0}, 20, "0x4029 0x0000 0x0000 0x0000,12.5000000000000"},
        {129, 200, {0, 0, 0, 0x4029}, 25, "0x4029 0x0000 0x0000 0x0000,12.5000000000000"},
        {129, 0, {0x1234, 0x5678}, 0, "0x12345678,305419896"},
        {129, 10, {0x5678, 0x1234}, 5, "0x12345678,305419896"},
        {129, 0, {0xFFFF, 0xFFFF}, 0, "0xffffffff,4294967295"},
        {94, 0, {0x8000}, 0, "0x8000,32768,-32768"},
        {96, 100, {0xFFFF}, 37, "0xffff,65535,-1"},
        // What is not a number prints as C's printf prints it.
        {102, 700, {0x7FC0, 0x0000}, 43, "0x7fc0 0x0000,nan"},
        {102, 900, {0x7F80, 0x0000}, 53, "0x7f80 0x0000,inf"},
        {102, 1000, {0x0000, 0xFF80}, 58, "0xff80 0x0000,-inf"},
        {104, 5050, {0x0002}, 94, "0x0002,2,2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Text));
        // A fresh gateway for each case, so that no register of an earlier case can supply the
        // value.
        TBench b(c.TypeCode);
        b.Gateway.Unit().SetRegisters(c.Register, c.Values);
        b.Refresh();
        EXPECT_EQ(b.List().Value(c.Row), c.Text);
    }
}

// The 1RO coils fill rows 16 to 19 and 21 to 24 with a blank row 20 between, so coil 0 lands in
// row 16 and coil 7 in row 24. This part runs over the RTU link.
TEST(SlimIOPage, CoilsFillTheirRows)
{
    TBench ro(94, TFakeLink::Rtu);
    ro.Gateway.Unit().SetCoil(0, true);
    ro.Gateway.Unit().SetCoil(7, true);
    ro.Refresh();
    for (int row : {16, 24})
        EXPECT_EQ(ro.List().Value(row), "0x0001,1") << row;
    // The coils that were not set must read as off and not stay unread.
    for (int row : {17, 18, 19, 21, 22, 23})
        EXPECT_EQ(ro.List().Value(row), "0x0000,0") << row;
    EXPECT_EQ(ro.List().Value(20), "");
    TBench fourDo(133);
    for (int coil = 16; coil < 32; ++coil)
        fourDo.Gateway.Unit().SetCoil(coil, true);
    fourDo.Refresh();
    // Row 92 is the blank between the two halves: coils 0 to 15 fill rows 76 to 91 and coils 16 to
    // 31 fill rows 93 to 108. A plan that forgot the blank would shift the second half by one row.
    for (int row = 76; row < 109; ++row)
        EXPECT_EQ(fourDo.List().Value(row), row == 92 ? "" : row < 92 ? "0x0000,0" : "0x0001,1") << row;
}

TEST(SlimIOPage, RequestsOfThePlans)
{
    const struct {
        int TypeCode;
        // Each pair is a start address from 0 and a count, so {50, 8} reads registers 51 to 58.
        // The order of the pairs is the order of sending.
        std::vector<std::pair<int, int>> Registers, Coils;
    } cases[] = {
        // The 58-register read goes out in frames of at most 50.
        {133, {{0, 50}, {50, 8}, {100, 4}}, {{0, 32}}},
        {94, {{0, 11}}, {{0, 8}}},
        {104, {{0, 16}, {100, 6}, {200, 6}, {300, 8}, {400, 8}, {500, 8}, {600, 8}, {700, 8}, {800, 8}, {900, 8},
               {1000, 8}, {1100, 16}, {1200, 16}, {1300, 16}, {1400, 16}, {5050, 1}}, {}},
        // The one-channel module reads nothing from 500 on.
        {129, {{0, 8}, {10, 8}, {20, 8}, {30, 8}, {100, 32}, {200, 32}}, {}},
        {131, {{0, 8}, {10, 8}, {20, 8}, {30, 8}, {100, 32}, {200, 32},
               {500, 8}, {510, 8}, {520, 8}, {530, 8}, {600, 32}, {700, 32}}, {}},
        // The DMX modules are opened (settings block included) and closed.
        {110, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.TypeCode);
        TBench b(c.TypeCode);
        // Only the requests of the refresh itself may be counted, so anything sent while the bench
        // was set up is dropped first.
        b.Gateway.ClearRequests();
        // The DMX models' own registers are the next routine's; this one only opens and closes.
        if (TSLIMIOConverter::IsDMXType(c.TypeCode))
            b.Page->RefreshSLIMIOValues();
        else
            b.Refresh();
        auto registers = b.Reads(3);
        // The open reads the identification and, on a SLIM IO converter, the settings block.
        const bool slim = dynamic_cast<TSLIMIOConverter*>(b.Module.get()) != nullptr;
        // The start address and count of the identification read, which comes first for both
        // converter types.
        std::vector<std::pair<int, int>> open{{65200, 21}};
        if (slim)
            open.push_back({65221, 5});
        // Fatal when there are too few reads, because the lines below step open.size() entries
        // into the list.
        ASSERT_GE(registers.size(), open.size());
        EXPECT_EQ(std::vector(registers.begin(), registers.begin() + open.size()), open);
        // What remains are the value reads, to be compared in full, so one request too many fails
        // as surely as a missing one.
        registers.erase(registers.begin(), registers.begin() + open.size());
        EXPECT_EQ(registers, c.Registers);
        EXPECT_EQ(b.Reads(1), c.Coils);
        // The refresh opens the connection itself and must have closed it again by the time it
        // returns.
        EXPECT_FALSE(b.Module->IsOpen());
        EXPECT_TRUE(b.Status.isEmpty());
    }
}

TEST(SlimIOPage, FailedRefreshPutsEveryValueBack)
{
    // Gives no answer to a request that starts at the chosen address and lets the others through,
    // so a refresh can be broken off in the middle.
    struct TFailAt : TFakeDeviceBehaviour {
        explicit TFailAt(int address) : Address(address) {}
        bool Answers(TFakeDevice&, const TFakeRequest& r) override { return r.Address != Address; }
        int Address;
    };
    const struct {
        const char* Case;
        int TypeCode;
        int FailAt; // -1: another model answers
    } cases[] = {
        {"third 4AIU request", 100, 200},
        {"coil request", 96, -2},
        {"wrong model", 133, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        TBench b(c.TypeCode);
        if (c.FailAt >= 0) {
            // The first register is given a value, so the reads before the failure fill row 0 and
            // the refresh has something to put back.
            b.Gateway.Unit().SetRegister(0, 0x1234);
            b.Gateway.Unit().AddBehaviour<TFailAt>(c.FailAt);
        } else if (c.FailAt == -2) {
            // Register reads still succeed and only function 1, the coil read, stays unanswered.
            // The failure therefore comes after register rows have been filled.
            struct TNoCoils : TFakeDeviceBehaviour {
                bool Answers(TFakeDevice&, const TFakeRequest& r) override { return r.Function != 1; }
            };
            b.Gateway.Unit().AddBehaviour<TNoCoils>();
        } else {
            // The device now identifies itself as type 100 while a type 133 converter is selected,
            // so the refresh fails on opening, before any value is read.
            b.Gateway.Unit().SetModel(100);
        }
        // A value of an earlier tick, then the failing one.
        b.List().SetValue(0, "0x0001,1,1");
        b.Refresh();
        // Every row with a reference goes back to unread, whether it was filled in this tick or an
        // earlier one. Blank rows must stay empty and not receive the marker.
        for (int i = 0; i < b.List().RowCount(); ++i)
            EXPECT_EQ(b.Cell(i, 1), b.Cell(i, 0).isEmpty() ? "" : "0x????,?") << i;
        // Exactly one status line for a failed refresh, whatever step it failed at.
        EXPECT_EQ(b.Status, QStringList{"Error in communication with converter"});
        EXPECT_FALSE(b.Module->IsOpen());
        // A flag left set here would pause the following refreshes.
        EXPECT_FALSE(UserActionActive);
    }
}

TEST(SlimIOPage, ShortAnswerTakesTheFailurePath)
{
    // A 4AIU module that identifies itself but answers the first value read with 4 of its 12
    // registers.
    const ModelCatalogueEntry& model = ModelCatalogue::Entry(100);
    TScriptedPeer peer(TPeerFraming::Mbap, [&](const TBytes& request, int) -> std::optional<TPeerReply> {
        // Anything but a complete register read gets no reply.
        if (request.size() < 12 || request[7] != 3)
            return std::nullopt;
        const int first = request[8] << 8 | request[9];
        int count = request[10] << 8 | request[11];
        // Address 0 is where the first value read starts, while the reads during opening start at
        // 65200 and above. Those get their full count, so the open succeeds and only the value
        // read comes up short.
        if (first == 0)
            count = 4;
        // Unit, function and byte count. The byte count matches the shortened data, 8 bytes for 4
        // registers, so the frame is well formed and only the number of registers is wrong.
        TBytes pdu{request[6], 3, uint8_t(2 * count)};
        for (int i = 0; i < count; ++i) {
            const int reg = first + i;
            // The first two identification registers must name the model being opened, or the test
            // would end in the wrong-model failure and never reach the short answer. Registers
            // without a meaning here read 0.
            const uint16_t v = reg == 65200 ? uint16_t(model.FamilyId)
                               : reg == 65201 ? uint16_t(model.VariantId)
                               : reg == 65202 ? uint16_t(0x0100) : uint16_t(0);
            pdu.push_back(uint8_t(v >> 8));
            pdu.push_back(uint8_t(v));
        }
        // The reply carries the transaction number of its request, which is how Modbus TCP pairs
        // the two.
        return TPeerReply{TScriptedPeer::Mbap(TScriptedPeer::Transaction(request), pdu)};
    });
    // The system picks a free port, and 0 means that listening failed.
    const int port = peer.ListenTcp();
    ASSERT_NE(port, 0);
    TBench b(100);
    // Points the module at the scripted peer on the local machine, in place of the fake gateway it
    // was attached to.
    b.Module->SetDevice("MB/TCP");
    b.Module->SetIp("127.0.0.1");
    b.Module->SetPort(QString::number(port));
    b.Module->SetUnitAddress(1);
    b.Refresh();
    for (int i = 0; i < b.List().RowCount(); ++i)
        EXPECT_EQ(b.Cell(i, 1), b.Cell(i, 0).isEmpty() ? "" : "0x????,?") << i;
    EXPECT_EQ(b.Status, QStringList{"Error in communication with converter"});
    EXPECT_FALSE(b.Module->IsOpen());
    // Identification, settings block and the first value read make three. Fewer would mean that
    // the refresh failed before the short answer.
    EXPECT_GE(peer.RequestCount(), 3u);
}

TEST(SlimIOPage, HeldFlagPausesTheRefresh)
{
    TBench b(100);
    // Set after the bench is built, because its constructor clears the flag.
    UserActionActive = true;
    b.Gateway.ClearRequests();
    b.Refresh();
    // No request at all, not even an open, and the rows keep the unread marker.
    EXPECT_EQ(b.Gateway.RequestCount(), 0u);
    EXPECT_EQ(b.List().Value(0), "0x????,?");
    // The refresh did not set the flag, so it must not clear it either.
    EXPECT_TRUE(UserActionActive);
}

TEST(SlimIOPage, DmxRefreshOpensAndClosesOnly)
{
    // The register rows' routine alone: the DMX registers are read by the routine after it.
    TBench b(109);
    auto& dmx = static_cast<TSLIMIOConverter&>(*b.Module);
    b.Page->RefreshSLIMIOValues();
    // Row 0 is a DMX register and keeps the converter's text, while row 513, the frame length,
    // stays unread because this routine requests no values for DMX models.
    EXPECT_EQ(b.List().Value(0), "0x0000,0");
    EXPECT_EQ(b.List().Value(513), "0x????,?");
    EXPECT_TRUE(b.Status.isEmpty());
    // The module does not open: the rows go back to unread, the converter keeps its texts.
    b.Gateway.Unit().SetModel(96);
    b.Page->RefreshSLIMIOValues();
    // Covers both ends of the DMX registers and both ends of the rows below them; here the DMX
    // rows lose the converter's texts as well.
    for (int row : {0, 511, 513, 522})
        EXPECT_EQ(b.List().Value(row), "0x????,?") << row;
    EXPECT_EQ(b.List().Value(512), "");
    // Only the page's rows are reset. The converter's own text is untouched, so a later Fill can
    // show it again.
    EXPECT_EQ(dmx.DMXRegisterValues.Text(0), "0x0000,0");
    EXPECT_EQ(b.Status, QStringList{"Error in communication with converter"});
}

TEST(SlimIOPage, TickBeforeThePageIsRebuiltSkipsMissingRows)
{
    // The page shows a 1RO module's 25 rows when the tick for a newly selected 4AIU comes.
    TBench b(94);
    // Select without Fill, so the module is already type 100 while the list still holds the rows
    // of type 94.
    b.Select(100);
    b.Gateway.Unit().SetRegister(0, 7);
    b.Refresh();
    // The 4AIU map has 86 rows. Values for row 25 and beyond have no row to go to, and the refresh
    // must neither add rows nor fail over them.
    EXPECT_EQ(b.List().RowCount(), 25);
    // Row 0 exists in both maps and shows register 1, so it does receive its value.
    EXPECT_EQ(b.List().Value(0), "0x0007,7,7");
    EXPECT_TRUE(b.Status.isEmpty());
}

TEST(SlimIOPage, PagesOfTheTypeCodesInBothBuilds)
{
    const struct {
        int TypeCode;
        TPageKind Current, Older;
    } cases[] = {
        {94, TPageKind::SLIMIOs, TPageKind::RO1},   {95, TPageKind::SLIMIOs, TPageKind::RO1},
        {96, TPageKind::SLIMIOs, TPageKind::SLIMIOs}, {103, TPageKind::SLIMIOs, TPageKind::SLIMIOs},
        {104, TPageKind::SLIMIOs, TPageKind::None},  {105, TPageKind::SLIMIOs, TPageKind::None},
        {109, TPageKind::SLIMIOs, TPageKind::SLIMIOs}, {110, TPageKind::SLIMIOs, TPageKind::SLIMIOs},
        {129, TPageKind::SLIMIOs, TPageKind::None},  {134, TPageKind::SLIMIOs, TPageKind::None},
        {21, TPageKind::RO1, TPageKind::RO1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.TypeCode);
        EXPECT_EQ(PageKindOf(c.TypeCode), c.Current);
        // Lives until the end of the loop pass and then restores the edition, so the check above
        // it runs in the current build for each case. Moving it up would test the older build
        // twice.
        TScopedEdition older(Edition2020());
        EXPECT_EQ(PageKindOf(c.TypeCode), c.Older);
        // The older build knows no model above 116: no SLIM IO map either.
        if (c.TypeCode > 116) {
            // Callers must expect null for a model the running build does not know.
            EXPECT_EQ(SlimIOMapOf(c.TypeCode), nullptr);
        }
    }
}

// Not a check: renders the page of three families for a look under Xvfb
// (IO_PAGE_SHOTS=<folder>).
TEST(SlimIOPage, Screenshots)
{
    const QByteArray folder = qgetenv("IO_PAGE_SHOTS");
    // Reported as skipped and not as passed unless the variable names a folder.
    if (folder.isEmpty())
        GTEST_SKIP();
    for (int type : {133, 100, 109}) {
        TBench b(type);
        // Refreshed first, so that the picture shows values read from the fake gateway.
        b.Refresh();
        b.Page->resize(1100, 700);
        b.Page->show();
        // One picture per type code, for example tsSLIMIOs_133.png.
        b.Page->grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/tsSLIMIOs_%1.png").arg(type));
    }
}
