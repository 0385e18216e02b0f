// The project report printed to PDF and read back with pdftotext.

#include "app/Projectreport.h"

#include "app/Project.h"
#include "app/Projectreportpreview.h"
#include "platform/ui/Dialogs.h"
#include "dali/Daliconverter.h"
#include "knx/Eibconverter.h"
#include "mbus/Mbusconverter.h"

#include <QDialog>
#include <QFile>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The text of one page (1-based), or of the whole file with page 0, as pdftotext lays it out.
QString PdfText(const QString& pdf, int page = 0, bool layout = false)
{
    QStringList args;
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    if (layout)
        args << QStringLiteral("-layout");
    args << pdf << QStringLiteral("-");
    QProcess process;
    process.start(QStringLiteral("pdftotext"), args);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QStringLiteral("<pdftotext failed>");
    // Ligatures (fi, fl) come back as one character each: read them as their letters.
    return QString::fromUtf8(process.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

int PdfPages(const QString& pdf)
{
    // pdftotext ends every page with a form feed.
    return int(PdfText(pdf).count(QChar('\f')));
}

class ProjectReport : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
        ASSERT_TRUE(Dir.isValid());
        Tree.SetCaption(QStringLiteral("Plant \"North\""));
    }
    QString Print()
    {
        TProjectReport report;
        report.Build(Tree, QStringLiteral("TULK's Brimlet"));
        const QString pdf = Dir.filePath(QStringLiteral("report.pdf"));
        EXPECT_TRUE(report.PrintToPdf(pdf));
        EXPECT_EQ(PdfPages(pdf), report.PageCount());
        // To look at a report: BRIMLET_REPORT_COPY=<folder> keeps a copy per test.
        const QString keep = qEnvironmentVariable("BRIMLET_REPORT_COPY");
        if (!keep.isEmpty())
            QFile::copy(pdf, keep + QLatin1Char('/') +
                                 QLatin1String(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                                 QStringLiteral(".pdf"));
        return pdf;
    }
    // Older M-Bus gateway: meter 1 by primary address with three datapoints, meter 2 by
    // secondary address with one.
    TMBusConverter& AddMBus()
    {
        auto& mbus = dynamic_cast<TMBusConverter&>(*Tree.AddDevice(0));
        mbus.SetName(QStringLiteral("Boiler house"));
        TMBusMeter* first = mbus.Meters.AddMeter(mbus.GetTreeNode(), 5);
        for (uint8_t type : {0, 2, 4}) {
            TMBusDatapoint* dp = first->Datapoints.AddDatapoint(int16_t(first->Datapoints.Count()));
            dp->Datatype = type;
            dp->Caption = QStringLiteral("Value %1").arg(type);
        }
        TMBusMeter* second = mbus.Meters.AddMeter(mbus.GetTreeNode(), 7);
        second->AddressMode = 1;
        second->SecondaryAddress = 0x07012C2D12345678ull;
        TMBusDatapoint* dp = second->Datapoints.AddDatapoint(0);
        dp->Datatype = 0;
        dp->Caption = QStringLiteral("Energy");
        return mbus;
    }

    QTemporaryDir Dir;
    TProjectTree Tree;
};

TEST_F(ProjectReport, EmptyProjectPrintsTheTitlePageAlone)
{
    const QString pdf = Print();
    EXPECT_EQ(PdfPages(pdf), 1);
    const QString text = PdfText(pdf, 1, true);
    EXPECT_TRUE(text.contains(QStringLiteral("TULK's Brimlet"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Project report:\\s+Plant \"North\"")))) << text.toStdString();
}

TEST_F(ProjectReport, OnePagePerConverterWithItsOwnObjects)
{
    AddMBus();
    auto& dali = dynamic_cast<TDaliConverter&>(*Tree.AddDevice(2));
    dali.SetName(QStringLiteral("Lights"));
    TDaliLamp* lamp = dali.lamps->Add(dali.GetTreeNode(), 3);
    lamp->SetGroup(0, true);
    lamp->SetGroup(15, true);
    lamp->SetScene(0, 100, 8);
    auto& eib = dynamic_cast<TEibConverter&>(*Tree.AddDevice(5));
    eib.SetName(QStringLiteral("Bus"));
    TEibGroup* group = eib.Groups.AddGroup(eib.GetTreeNode());
    group->Datatype = 1;
    group->SetCount(2);
    group->SetAddressName(0, QStringLiteral("Hall"));

    const QString pdf = Print();
    ASSERT_EQ(PdfPages(pdf), 4);
    EXPECT_FALSE(PdfText(pdf, 1).contains(QStringLiteral("Settings:")));

    // The M-Bus gateway: both meters with their register maps (one register for type 0, two
    // for the others; the slave-state block from 2001).
    const QString mbus = PdfText(pdf, 2, true);
    EXPECT_TRUE(mbus.contains(QStringLiteral("Boiler house - [TULK-MBUS-MODBUS]"))) << mbus.toStdString();
    for (const char* expected : {"Settings:", "Meter 1", "Meter 2", "Primary address:", "Secondary address:",
                                 "07012C2D12345678", "Modbus", "register", "Datatype", "Content"})
        EXPECT_TRUE(mbus.contains(QLatin1String(expected))) << expected << "\n" << mbus.toStdString();
    const QStringList rows = {
        "4x00001\\s+16 bit signed binary\\s+Value 0 - \\{ 0 \\}",
        "4x00002\\s+32 bit IEEE floating point\\s+Value 2 - \\{ 1 \\}",
        "4x00004\\s+32 bit date & time\\s+Value 4 - \\{ 2 \\}",
        "4x02001\\s+16 bit signed binary\\s+State of meter",
        "4x02002\\s+32 bit signed binary\\s+Identification number of meter",
        "4x00006\\s+16 bit signed binary\\s+Energy - \\{ 0 \\}",
        "4x02004\\s+16 bit signed binary\\s+State of meter",
        "4x02005\\s+32 bit signed binary\\s+Identification number of meter",
    };
    for (const QString& row : rows)
        EXPECT_TRUE(mbus.contains(QRegularExpression(row))) << row.toStdString() << "\n" << mbus.toStdString();

    // The DALI gateway: its settings text, the lamp's parameters, scenes and group marks.
    const QString lamps = PdfText(pdf, 3, true);
    for (const char* expected : {"Modbus address: 255", "Dali lamps: 1 / 64", "Lamp 4", "Short address:", "Physical minimum:",
                                 "Fade time [s]:", "Fade rate [steps/s]:", "Scenes:", "Groups:"})
        EXPECT_TRUE(lamps.contains(QLatin1String(expected))) << expected << "\n" << lamps.toStdString();
    EXPECT_TRUE(lamps.contains(QRegularExpression(QStringLiteral("Short address:\\s+3\\b")))) << lamps.toStdString();
    EXPECT_TRUE(lamps.contains(QRegularExpression(QStringLiteral("0:\\s+100\\s+1:\\s+\\?\\?\\?\\?")))) << lamps.toStdString();
    const QString crossed(QChar(0x2612)), empty(QChar(0x2610));
    EXPECT_EQ(lamps.count(crossed), 2) << lamps.toStdString();
    EXPECT_EQ(lamps.count(empty), 14) << lamps.toStdString();

    // The EIB gateway: its group with its datapoint type and register map.
    const QString bus = PdfText(pdf, 4, true);
    for (const char* expected : {"Eib physical address:", "Group 1", "Datapoint type:", "4x00201", "Hall"})
        EXPECT_TRUE(bus.contains(QLatin1String(expected))) << expected << "\n" << bus.toStdString();
}

TEST_F(ProjectReport, NewerMBusGatewayPrintsNoMeters)
{
    auto& mbus = dynamic_cast<TMBusConverter&>(*Tree.AddDevice(117));
    mbus.Meters.AddMeter(mbus.GetTreeNode(), 1);
    const QString pdf = Print();
    ASSERT_EQ(PdfPages(pdf), 2);
    const QString text = PdfText(pdf, 2);
    EXPECT_TRUE(text.contains(QStringLiteral("Settings:")));
    // The meter shows in the settings text of the newer gateways only: no meter band with its
    // register map follows.
    EXPECT_TRUE(text.contains(QStringLiteral("Meter:Meter 1 Primary address:1"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Modbus register"))) << text.toStdString();
}

TEST_F(ProjectReport, LongRegisterListsRunOntoMorePages)
{
    TMBusConverter& mbus = AddMBus();
    TMBusMeter* meter = mbus.Meters.GetMeter(0);
    for (int i = 0; i < 80; ++i)
        meter->Datapoints.AddDatapoint(int16_t(meter->Datapoints.Count()))->Caption = QStringLiteral("Extra %1").arg(i);
    Tree.AddDevice(5);
    const QString pdf = Print();
    const int pages = PdfPages(pdf);
    EXPECT_GE(pages, 4);   // title, two or more for the gateway, one for the EIB gateway
    EXPECT_TRUE(PdfText(pdf, pages).contains(QStringLiteral("Eib physical address:")));
    EXPECT_TRUE(PdfText(pdf).contains(QStringLiteral("Extra 79")));
}

// The file is A4 and names the project as its title, as a printer's PDF file did.
TEST_F(ProjectReport, PdfFileIsA4AndTitledWithTheProject)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
    const QString pdf = Print();
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(60000));
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Title: +Plant \"North\"\n")))) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Page size: +595(\\.\\d+)? x 842(\\.\\d+)? pts \\(A4\\)"))))
        << text.toStdString();
}

// The print preview, in a module of its own, opens with the report's pages.
TEST(ProjectReportPreview, OpensFromItsModuleWithTheReportsPages)
{
    TProjectTree tree;
    tree.SetCaption(QStringLiteral("Plant West"));
    tree.AddDevice(0);
    TProjectReport report;
    report.Build(tree, QStringLiteral("TULK's Brimlet"));
    int pages = -1;
    QString title;
    const TDialogHook previous = SetDialogHook([&](QDialog& dialog) {
        title = dialog.windowTitle();
        if (auto* widget = dialog.findChild<QPrintPreviewWidget*>()) {
            widget->updatePreview();
            pages = widget->pageCount();
        }
        return int(QDialog::Rejected);
    });
    ShowProjectReportPreview(nullptr, report);
    SetDialogHook(previous);
    EXPECT_EQ(title, QStringLiteral("Plant West"));
    EXPECT_EQ(pages, report.PageCount());
    EXPECT_GE(pages, 2);
}

TEST_F(ProjectReport, UnwritablePdfFails)
{
    TProjectReport report;
    report.Build(Tree, QStringLiteral("TULK's Brimlet"));
    EXPECT_FALSE(report.PrintToPdf(Dir.filePath(QStringLiteral("missing/report.pdf"))));
}

} // namespace

// A name longer than a line wraps at the band's right edge, whole, and pushes what follows it
// down instead of running over it or off the page.
TEST_F(ProjectReport, LongNamesWrapWhole)
{
    const QString words = QStringLiteral("Heat meter of the north wing boiler house serving the district heating "
                                         "substation number seventeen and the three connected apartment blocks");
    const QString blankless = QString(160, QLatin1Char('W'));
    Tree.SetCaption(words);
    TMBusConverter& mbus = AddMBus();
    mbus.SetName(blankless);
    mbus.Meters.GetMeter(0)->SetName(words);
    auto& dali = dynamic_cast<TDaliConverter&>(*Tree.AddDevice(2));
    dali.lamps->Add(dali.GetTreeNode(), 3)->SetCaption(blankless);
    auto& eib = dynamic_cast<TEibConverter&>(*Tree.AddDevice(5));
    eib.Groups.AddGroup(eib.GetTreeNode())->SetCaption(words);

    const QString pdf = Print();
    const auto flat = [](QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s"))); };
    const QString all = flat(PdfText(pdf));
    const QString wordsFlat = flat(words);
    const QString blanklessFlat = flat(blankless);
    // Each name whole, then the label printed below it.
    const struct {
        int Page;
        QString Name;
        const char* Below;
    } cases[] = {{1, wordsFlat, ""},
                 {2, blanklessFlat, "Settings:"},
                 {2, wordsFlat, "Primaryaddress:"},
                 {3, blanklessFlat, "Shortaddress:"},
                 {4, wordsFlat, "Datapointtype:"}};
    for (const auto& c : cases) {
        const QString page = flat(PdfText(pdf, c.Page));
        const qsizetype at = page.indexOf(c.Name);
        ASSERT_GE(at, 0) << c.Page << ": " << page.toStdString();
        EXPECT_GT(page.indexOf(QLatin1String(c.Below), at + c.Name.size()), at) << c.Below << "\n" << page.toStdString();
    }
    EXPECT_TRUE(all.contains(wordsFlat));
}
