// EIB gateway register protocol against the simulated gateway: image, download with its failures,
// verification, live values and history.

#include <gtest/gtest.h>

#include <QLocale>

#include <utility>
#include <vector>

#include "comm/Devicesession.h"
#include "knx/Eibconverter.h"
#include "platform/Exception.h"
#include "platform/Stringgrid.h"
#include "support/EibDevice.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"

namespace {

using TWrites = std::vector<TFakeDevice::TWrite>;
using TStatus = std::vector<std::pair<QString, int>>;
using TWords = std::vector<uint16_t>;

// Aggregate initialisation follows the field order, so {5, 3, 10} is datatype 5, count 3, start
// 10. Start may be left out where a test doesn't depend on group addresses.
struct TGroupShape {
    uint8_t Datatype;
    uint16_t Count;
    uint16_t Start = 0;
};

// Appends to the groups the converter already has, so a second call enlarges the configuration
// instead of replacing it. The capacity case in DownloadFailures relies on this.
void AddGroups(TEibConverter& c, const std::vector<TGroupShape>& groups)
{
    for (const auto& g : groups) {
        TEibGroup* group = c.Groups.AddGroup(nullptr);
        group->Datatype = g.Datatype;
        group->StartAddress = g.Start;
        group->SetCount(g.Count);
    }
}

// BuildImage leaves its words in TModbus's static transmit buffer. They are copied out at once,
// because that buffer is not owned by the converter and a later request may overwrite it.
TWords QueuedImage(TEibConverter& c)
{
    c.BuildImage();
    return TWords(TModbus::TxBuffer(), TModbus::TxBuffer() + TModbus::GetTxRegisterCount());
}

// Opens the converter as the device commands do, runs the operation, closes in any case; the
// text of a raised exception, or "" on success.
template <class F> QString RunOpen(TBaseConverter& c, F&& operation)
{
    try {
        // Declared inside the try block, so the session is destroyed during unwinding, before the
        // handler takes the text. A failing Open is reported the same way as a failing operation.
        TDeviceSession session(c);
        session.Open(true);
        operation();
    } catch (...) {
        return CurrentExceptionText();
    }
    return QString();
}

// The callback keeps a reference to status, so the list must outlive every operation run on the
// converter. Reports with progress 0 or below are dropped, which leaves the milestones.
void Record(TBaseConverter& c, TStatus& status)
{
    c.OnStatus = [&status](TBaseConverter*, const QString& text, int progress) {
        if (progress > 0)
            status.emplace_back(text, progress);
    };
}

// Member order matters: Device is obtained from Gateway's unit, so Gateway must be declared before
// it. Converter comes last, so it is destroyed before the gateway it is attached to.
struct TEibRig {
    explicit TEibRig(TFakeLink link = TFakeLink::ModbusTcp) : Gateway(link), Device(AddEibDevice(Gateway.Unit()))
    {
        Gateway.Attach(Converter);
        Converter.SetName(QStringLiteral("Hall"));
    }
    TFakeClock Clock; // restart waits and answer time-outs are skipped
    TFakeGateway Gateway;
    TEibDevice& Device;
    TEibConverter Converter{5};
};

// Starts with the name that TEibRig gives its converter; the two must change together.
const QString Busy = QStringLiteral("Hall could not process query. Please retry.");

} // namespace

TEST(EibProtocol, ImageWords)
{
    // The image is two header words, the Modbus address and the EIB physical address, followed by
    // five words per group: start address, count, datatype, first value register and byte offset.
    // 1/1/1 is 1 * 2048 + 1 * 256 + 1 = 2305.
    TEibConverter one(5);
    AddGroups(one, {{5, 3, TEibGroup::ParseGroupAddress("1/1/1")}});
    EXPECT_EQ(QueuedImage(one), (TWords{0x00FF, 0xFFFF, 2305, 3, 5, 200, 0}));

    TEibConverter none(5);
    // Without groups the image is the header alone, here with the default addresses.
    EXPECT_EQ(QueuedImage(none), (TWords{0x00FF, 0xFFFF}));

    // Offsets follow the earlier groups: 3 x 2 registers and 3 x 4 bytes.
    TEibConverter two(11);
    two.ModbusAddress = 7;
    two.EibPhysicalAddress = 0x1203;
    AddGroups(two, {{5, 3, 10}, {7, 2, 20}});
    // The first group takes registers 200 to 205 and bytes 0 to 11, so the second starts at
    // register 200 + 6 = 206 and byte 12.
    EXPECT_EQ(QueuedImage(two), (TWords{7, 0x1203, 10, 3, 5, 200, 0, 20, 2, 7, 206, 12}));
}

TEST(EibProtocol, DownloadWritesInOrderOnBothLinks)
{
    for (const TFakeLink link : {TFakeLink::ModbusTcp, TFakeLink::Rtu}) {
        SCOPED_TRACE(int(link));
        // A fresh rig for each link, since the device accumulates its write list and restart
        // count.
        TEibRig rig(link);
        AddGroups(rig.Converter, std::vector<TGroupShape>(20, {4, 2, 100})); // 102 image words
        const TWords image = QueuedImage(rig.Converter);
        TStatus status;
        Record(rig.Converter, status);
        EXPECT_EQ(RunOpen(rig.Converter, [&] { rig.Converter.DownloadConfig(); }), "");
        // The list ends with the restart, which gets no answer: the skipped wait may end before
        // the device took it.
        ASSERT_TRUE(rig.Gateway.Unit().WaitForRestarts(1, 10000)) << "the device never took the restart";
        // Configuration mode comes first, then the erase, the image and the restart. The 102 words
        // are split after 64, so the second frame carries 38 words to 40000 + 64.
        const TWrites expected{{46001, {1}},
                               {46002, {1}},
                               {40000, TWords(image.begin(), image.begin() + 64)},
                               {40064, TWords(image.begin() + 64, image.end())},
                               {46000, {1}}};
        EXPECT_EQ(rig.Gateway.Unit().Writes(), expected);
        EXPECT_EQ(status, (TStatus{{"Starting Configuration mode...", 250},
                                   {"Deleting current configuration...", 500},
                                   {"Loading new configuration...", 750},
                                   {"Loaded configuration successfully.", 1000}}));
        EXPECT_EQ(rig.Converter.GetMaxRegsPerFrame(), 100);
        EXPECT_EQ(rig.Gateway.Unit().RestartCount(), 1);
        // What was written verifies; the blank check and the verification read in requests of 100.
        EXPECT_EQ(RunOpen(rig.Converter, [&] { rig.Converter.VerifyConfig(); }), "");
    }
}

TEST(EibProtocol, ModeThatComesLateIsAwaited)
{
    TEibRig rig;
    // SetMode has to poll: exactly five mode reads are expected, so it neither gives up early nor
    // reads on once the mode has arrived.
    rig.Device.SetModeAnswer(TEibDevice::TMode::Lags, 5);
    EXPECT_EQ(RunOpen(rig.Converter, [&] { rig.Converter.SetMode(1); }), "");
    EXPECT_EQ(rig.Device.ModeReads(), 5);
    EXPECT_EQ(RunOpen(rig.Converter, [&] { rig.Converter.SetMode(2); }), Busy);
    EXPECT_EQ(rig.Converter.GetLastError(), Busy);
}

TEST(EibProtocol, DownloadFailures)
{
    struct TCase {
        const char* What;
        std::function<void(TEibRig&)> Script;
        QString Text;
        // A refused write is not listed. When 46001 is refused the list is empty; when 40064 is
        // refused, the first image frame at 40000 is still in it.
        std::vector<int> WrittenAddresses; // what the device accepted, in order
        int Restarts;
    };
    const QString capacity = QStringLiteral("Configuration exeeds modbus holding register capacity!");
    // Each failure ends the sequence at its own step, and none reaches the restart. Register 45000
    // lies far behind the 102 new words, so the blank check must cover more than the area about to
    // be written. The capacity case expects no writes at all: the size is checked before the
    // device is switched to configuration mode.
    const TCase cases[] = {
        {"mode sticks",
         [](TEibRig& r) {
             r.Device.SetModeAnswer(TEibDevice::TMode::Sticks);
             // Shortens the wait for the mode; the default wait is measured in
             // StuckModeFailsAfterTheRealTenSeconds.
             r.Converter.ModeWaitMs = 300;
         },
         Busy, {46001}, 0},
        {"mode write refused", [](TEibRig& r) { r.Device.RefuseWritesAt(46001); }, Busy, {}, 0},
        {"erase refused", [](TEibRig& r) { r.Device.RefuseWritesAt(46002); },
         "Could not delete configuration!", {46001}, 0},
        {"register left after erase", [](TEibRig& r) { r.Device.LeaveAfterErase(45000, 0x1234); },
         "Configuration not erased!", {46001, 46002}, 0},
        {"image frame refused", [](TEibRig& r) { r.Device.RefuseWritesAt(40064); },
         "Could not download configuration to device!", {46001, 46002, 40000}, 0},
        {"capacity exceeded",
         [](TEibRig& r) { AddGroups(r.Converter, std::vector<TGroupShape>(64, {12, 256})); },
         capacity, {}, 0},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.What);
        TEibRig rig;
        AddGroups(rig.Converter, std::vector<TGroupShape>(20, {4, 2, 100}));
        // Runs after the 20 groups are added, so the capacity script brings the total to 84
        // groups.
        t.Script(rig);
        // Taken before the download, so that a time-out changed on the way and not restored after
        // a failure shows up.
        const uint64_t answerTime = rig.Converter.GetFrameTimeout().Duration;
        EXPECT_EQ(RunOpen(rig.Converter, [&] { rig.Converter.DownloadConfig(); }), t.Text);
        EXPECT_EQ(rig.Converter.GetFrameTimeout().Duration, answerTime); // also after a refused erase
        std::vector<int> written;
        for (const auto& w : rig.Gateway.Unit().Writes())
            written.push_back(w.Address);
        EXPECT_EQ(written, t.WrittenAddresses);
        EXPECT_EQ(rig.Gateway.Unit().RestartCount(), t.Restarts);
    }
}

TEST(EibProtocol, StuckModeFailsAfterTheRealTenSeconds)
{
    TEibRig rig;
    rig.Device.SetModeAnswer(TEibDevice::TMode::Sticks);
    const long double start = ClockSeconds();
    EXPECT_EQ(RunOpen(rig.Converter, [&] { rig.Converter.DownloadConfig(); }), Busy);
    EXPECT_GE(ClockSeconds() - start, 10.0L);
    // The mode is requested once; the waiting is done by reading and does not repeat the write.
    EXPECT_EQ(rig.Gateway.Unit().Writes(), (TWrites{{46001, {1}}}));
    EXPECT_EQ(rig.Converter.GetLastError(), Busy);
}

TEST(EibProtocol, Verify)
{
    const QString different = QStringLiteral(
        "Configuration of the device isn't up to date! Maybe you have to download your current "
        "configuration from the PC tool into the module again?");
    struct TCase {
        const char* What;
        // Index into the image. Word 5 is the first group's register offset, and flipping its
        // lowest bit turns 200 into 201.
        int ChangedWord; // -1 none
        bool Silent;
        QString Text;
    };
    const TCase cases[] = {
        {"equal", -1, false, ""},
        {"one word different", 5, false, different},
        {"failed read", -1, true, different},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.What);
        TEibRig rig;
        AddGroups(rig.Converter, {{5, 3, 2305}, {7, 4, 10}});
        TWords image = QueuedImage(rig.Converter);
        if (t.ChangedWord >= 0)
            image[size_t(t.ChangedWord)] ^= 1;
        rig.Gateway.Unit().SetRegisters(40000, image);
        EXPECT_EQ(RunOpen(rig.Converter,
                          [&] {
                              // Silenced after the session is open, so the failure arises in
                              // VerifyConfig and not in Open. A read that fails gives the same
                              // text as a real difference.
                              rig.Gateway.Unit().SetSilent(t.Silent);
                              rig.Converter.VerifyConfig();
                          }),
                  t.Text);
    }
}

TEST(EibProtocol, ValueCells)
{
    struct TCase {
        const char* What;
        uint8_t Datatype;
        TWords Registers;
        QString Cell;
        const char* Locale = "en_US";
    };
    // 32-bit values and floats arrive low word first: {0x0002, 0x0001} is 1 * 65536 + 2 = 65538,
    // and {0x0000, 0x3FC0} is 0x3FC00000, which is 1.5. A group of datatype 0 has no registers but
    // still gets a row, marked with five question marks.
    const TCase cases[] = {
        {"32-bit unsigned", 5, {0xFFFF, 0xFFFF}, "4294967295"},
        {"32-bit unsigned low word first", 5, {0x0002, 0x0001}, "65538"},
        {"32-bit signed", 8, {0xFFFF, 0xFFFF}, "-1"},
        {"16-bit signed", 7, {0xFFFF}, "-1"},
        {"16-bit unsigned", 4, {0xFFFF}, "65535"},
        {"float", 14, {0x0000, 0x3FC0}, "1.50"},
        {"float, comma locale", 14, {0x0000, 0x3FC0}, "1,50", "de_DE"},
        {"float without grouping", 14, {0x2400, 0x4974}, "1000000.00"},
        {"empty datatype", 0, {}, "?????"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.What);
        TEibRig rig;
        // Holds the current default locale, which is shared by the whole process; it must be
        // captured before the next line replaces it.
        const QLocale saved;
        QLocale::setDefault(QLocale(QString::fromLatin1(t.Locale)));
        // A 16-bit group first, so the value area is never empty.
        AddGroups(rig.Converter, {{4, 1}, {t.Datatype, 1}});
        TStringGrid grid;
        rig.Converter.SetupValueGrid(grid, true);
        grid.SetRowCount(rig.Converter.GetRegisterCount() + 1);
        // One word of value 7 for the leading 16-bit group at register 200; the registers under
        // test follow from 201.
        TWords area{7};
        area.insert(area.end(), t.Registers.begin(), t.Registers.end());
        rig.Gateway.Unit().SetRegisters(200, area);
        RunOpen(rig.Converter, [&] { rig.Converter.ReadValues(grid); });
        // Reached even if the read raises, because RunOpen turns the exception into text.
        // Otherwise later tests would format numbers with this case's locale.
        QLocale::setDefault(saved);
        EXPECT_EQ(grid.Cell(4, 0), "Current value");
        EXPECT_EQ(grid.Cell(4, 1), "7");
        EXPECT_EQ(grid.Cell(4, 2), t.Cell);
    }
}

TEST(EibProtocol, ValueFailuresShowQuestionMarks)
{
    TEibRig rig;
    AddGroups(rig.Converter, {{5, 2}, {4, 1}});
    TStringGrid grid;
    rig.Converter.SetupValueGrid(grid, true);
    // The count is of values, not of 16-bit registers: 2 + 1 values plus the header row give 4
    // rows, although the values fill 5 registers.
    grid.SetRowCount(rig.Converter.GetRegisterCount() + 1);
    const auto column = [&] {
        QStringList cells;
        for (int r = 0; r < grid.RowCount(); ++r)
            cells << grid.Cell(4, r);
        return cells;
    };
    const QStringList unknown{"Current value", "????", "????", "????"};

    // A silent device.
    RunOpen(rig.Converter, [&] {
        rig.Gateway.Unit().SetSilent(true);
        rig.Converter.ReadValues(grid);
    });
    // The device answers again, so the next failure can come only from the changed group.
    rig.Gateway.Unit().SetSilent(false);
    EXPECT_EQ(column(), unknown);

    // A group grew after the grid was set up: nothing is read into rows that mean other addresses.
    rig.Converter.Groups.Get(1)->SetCount(5);
    // The column already shows question marks from the first read. The stale text proves that the
    // second call really rewrites the cells.
    grid.SetCell(4, 1, "old");
    RunOpen(rig.Converter, [&] { rig.Converter.ReadValues(grid); });
    EXPECT_EQ(column(), unknown);
    EXPECT_EQ(grid.RowCount(), 4);

    // No value registers: the column stays as it is.
    TEibRig empty;
    AddGroups(empty.Converter, {{0, 3}});
    TStringGrid untouched;
    empty.Converter.SetupValueGrid(untouched, true);
    untouched.SetRowCount(4);
    untouched.SetCell(4, 1, "kept");
    size_t before = 0, after = 0;
    RunOpen(empty.Converter, [&] {
        // Counted inside the session, so requests made by opening and closing it don't matter.
        before = empty.Gateway.Requests().size();
        empty.Converter.ReadValues(untouched);
        after = empty.Gateway.Requests().size();
    });
    // The header text is written by ReadValues, not by SetupValueGrid, so it stays empty here too.
    EXPECT_EQ(untouched.Cell(4, 0), "");
    EXPECT_EQ(untouched.Cell(4, 1), "kept");
    EXPECT_EQ(after, before); // not even the identification is read
}

TEST(EibProtocol, History)
{
    TEibRig rig;
    TFakeDevice& device = rig.Gateway.Unit();
    // Every entry starts out as 0xFFFF, which ReadHistory skips, so the rows of entries not set
    // below must keep their text.
    for (int e = 0; e < 16; ++e)
        TEibDevice::SetHistoryEntry(device, e, 0xFFFF, 0);
    // 0x8000 is shown as address 0/0/0, whereas 0x8001 in the next entry is skipped although it
    // has a value.
    TEibDevice::SetHistoryEntry(device, 0, 0x8000, 0x12);
    TEibDevice::SetHistoryEntry(device, 1, 0x8001, 5);
    TEibDevice::SetHistoryEntry(device, 3, 2305, 0xDEADBEEF);
    // Row 0 is left for a header: entry e goes to row e + 1, so 16 entries need 17 rows. The lists
    // are sized beforehand and filled in place, and "old" reveals the rows left alone.
    QStringList addresses(17, "old"), values(17, "old");
    EXPECT_EQ(RunOpen(rig.Converter, [&] { rig.Converter.ReadHistory(addresses, values); }), "");
    EXPECT_EQ(addresses[1], "0/0/0");
    EXPECT_EQ(values[1], "0x00000012");
    EXPECT_EQ(addresses[2], "old");
    EXPECT_EQ(values[2], "old");
    EXPECT_EQ(addresses[3], "old");
    EXPECT_EQ(addresses[4], "1/1/1");
    EXPECT_EQ(values[4], "0xDEADBEEF");
    EXPECT_EQ(addresses[16], "old");

    EXPECT_EQ(RunOpen(rig.Converter,
                      [&] {
                          device.SetSilent(true);
                          rig.Converter.ReadHistory(addresses, values);
                      }),
              "Couldn't read History!");
}
