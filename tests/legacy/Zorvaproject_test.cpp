// The 12-input/8-relay module in the project: added by its hidden menu entry, pasted, removed,
// saved and reopened, found by the device scan and printed in the report, in the older build; the
// current build refuses it.

#include "app/Addmodel.h"
#include "app/Devicescan.h"
#include "app/Logging.h"
#include "app/Main.h"
#include "app/Modeldescriptions.h"
#include "app/Project.h"
#include "app/Projectreport.h"
#include "app/Removequestions.h"
#include "dali/Daliconverter.h"
#include "legacy/Tulkzorva12di8ro.h"
#include "platform/Edition.h"
#include "support/FakeClock.h"
#include "support/FakeGateway.h"
#include "support/ScriptedDialogs.h"
#include "support/ZorvaModule.h"
#include "support/ProgramRun.h"
#include "support/ExceptionOf.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

using TModes = std::array<int, 8>;

// Reads the modes back from the module instead of repeating what the test set, so that the spread
// of a mode over its group is compared too.
TModes Modes(const TZorva12DI8RO& m)
{
    TModes modes{};
    for (int o = 0; o < 8; ++o)
        modes[size_t(o)] = m.GetOutputType(o);
    return modes;
}

// The module's two nodes, as the factory leaves them.
void ExpectModuleNodes(const TBaseConverter* converter)
{
    // A failed ASSERT leaves only this helper, not the test that called it, so callers that go on
    // to use the converter check the pointer themselves where it matters.
    ASSERT_NE(converter, nullptr);
    const TTreeNode* node = converter->GetTreeNode();
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->Count(), 2);
    EXPECT_EQ(node->Item(0)->Text(), "Inputs");
    EXPECT_EQ(node->Item(1)->Text(), "Outputs");
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(node->Item(i)->ImageIndex(), 2);
        EXPECT_EQ(node->Item(i)->Object(), nullptr);
    }
    EXPECT_TRUE(node->Expanded());
}

// Turns the PDF into text on standard output, with -layout keeping the columns of a row on one
// line. On a timeout, a failed start or a non-zero exit code it returns a marker text instead of
// an empty string, so the searches for expected texts fail with a visible reason.
QString PdfText(const QString& pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QStringLiteral("<pdftotext failed>");
    return QString::fromUtf8(process.readAllStandardOutput());
}

class ZorvaProject : public ::testing::Test {
protected:
    ZorvaProject() { Tree.Logging = nullptr; }
    TZorva12DI8RO* AddModule()
    {
        // The cast gives null when the factory refuses or makes another class. EXPECT only records
        // that, so the caller still receives the null pointer.
        auto* module = dynamic_cast<TZorva12DI8RO*>(Tree.AddDevice(4));
        EXPECT_NE(module, nullptr);
        return module;
    }

    // Declared before Tree, so the older edition is in force while the tree is built, used and
    // destroyed. Type 4 can be created only under that edition.
    TScopedEdition Older{Edition2020()};
    TProjectTree Tree;
};

} // namespace

TEST_F(ZorvaProject, TheModelRowGivesClassQuestionAndDescription)
{
    EXPECT_TRUE(TProjectTree::IsCreatable(4));
    const TRemoveQuestion* question = ConverterRemoveQuestion(4);
    ASSERT_NE(question, nullptr);
    EXPECT_STREQ(question->Question, "Do you really want to delete this ZORVA module ?");
    EXPECT_STREQ(question->Caption, "REMOVE ZORVA MODULE");
    EXPECT_EQ(ModelDescription(4, -1, -1, -1), "MODBUS/RTU IO module with 12 inputs and 8 outputs");
    TZorva12DI8RO* module = AddModule();
    ExpectModuleNodes(module);
    EXPECT_EQ(ModelDescription(*module), "MODBUS/RTU IO module with 12 inputs and 8 outputs");
    // The caption is the module's name followed by the model in brackets. Both parts are equal
    // here because a new module is named after its model.
    EXPECT_EQ(module->GetCaption(), "TULK-ZORVA-12DI8RO-40A - [TULK-ZORVA-12DI8RO-40A]");
}

TEST_F(ZorvaProject, PastingAModuleKeepsItsNamesAndModes)
{
    TZorva12DI8RO* module = AddModule();
    module->SetInputName(2, QStringLiteral("Küche ☀"));
    module->SetOutputName(0, "Blind");
    module->SetOutputType(0, 1);
    module->SetOutputType(4, 2);
    // Copy takes the selected node, so the module is selected first. The root is selected before
    // pasting, so that the copy becomes a second converter beside the first.
    Tree.Select(module->GetTreeNode());
    ASSERT_TRUE(Tree.Copy());
    Tree.Select(Tree.Root());
    ASSERT_TRUE(Tree.CanPaste());
    Tree.Paste();
    ASSERT_EQ(Tree.GetConverterCount(), 2);
    auto* pasted = dynamic_cast<TZorva12DI8RO*>(Tree.GetConverter(1));
    ASSERT_NE(pasted, nullptr);
    ExpectModuleNodes(pasted);
    EXPECT_EQ(pasted->GetInputName(2), QStringLiteral("Küche ☀"));
    EXPECT_EQ(pasted->GetOutputName(0), "Blind");
    // Mode 1 takes a pair and mode 2 takes three outputs. Setting output 0 to 1 therefore gives 1
    // for outputs 0 and 1, setting output 4 to 2 gives 2 for outputs 4 to 6, and output 7 stays
    // plain.
    EXPECT_EQ(Modes(*pasted), (TModes{1, 1, 0, 0, 2, 2, 2, 0}));
}

TEST_F(ZorvaProject, ASavedProjectReopensWithNamesModesAndNodes)
{
    QTemporaryDir dir;
    TZorva12DI8RO* module = AddModule();
    module->SetName("Hall");
    module->SetInputName(11, QStringLiteral("Küche ☀"));
    // A name with %1 in it comes back unchanged only if it is never used as a pattern for
    // QString::arg. The empty name below must stay empty and not turn back into the default.
    module->SetOutputName(3, QStringLiteral("%1 up"));
    module->SetOutputName(5, QString());
    module->SetOutputType(0, 2);
    module->SetOutputType(4, 1);
    module->SetOutputType(6, 1);
    AddModule();
    Tree.FileName = dir.filePath("plant.bpj");
    Tree.SaveToFile();

    // A second tree does the loading, so nothing compared below can be left over from the tree
    // that was saved.
    TProjectTree reopened;
    reopened.Logging = nullptr;
    reopened.FileName = Tree.FileName;
    ASSERT_TRUE(reopened.LoadFromFile());
    ASSERT_EQ(reopened.GetConverterCount(), 2);
    auto* back = dynamic_cast<TZorva12DI8RO*>(reopened.GetConverter(0));
    ASSERT_NE(back, nullptr);
    ExpectModuleNodes(back);
    EXPECT_EQ(back->GetName(), "Hall");
    // Output 0 in mode 2 covers outputs 0 to 2, and the two jalousies cover 4 to 7. Output 3
    // belongs to neither and stays 0.
    EXPECT_EQ(Modes(*back), (TModes{2, 2, 2, 0, 1, 1, 1, 1}));
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(back->GetInputName(i), module->GetInputName(i));
    for (int o = 0; o < 8; ++o)
        EXPECT_EQ(back->GetOutputName(o), module->GetOutputName(o));
    ExpectModuleNodes(reopened.GetConverter(1));

    // A file whose module carries a bad child is refused as a whole; the open project stays.
    QFile file(Tree.FileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The project file is UTF-16 with a two-byte order mark in front, so the text starts at byte
    // 2.
    QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(file.readAll().constData() + 2));
    file.close();
    // The module has inputs 0 to 11, so 12 is the first index past the end. It has as many digits
    // as 11, and nothing else in the file changes.
    text.replace(QStringLiteral("<input index=\"11\">"), QStringLiteral("<input index=\"12\">"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The order mark was cut off when the text was read and has to be put back. The text follows
    // as raw 16-bit units, hence two bytes for each unit of its size.
    file.write("\xFF\xFE", 2);
    file.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    file.close();
    // The tree still holds the project it loaded before, from the same file name. The checks below
    // show that the failed load neither emptied nor changed it.
    const QString error = ExceptionOf([&] { reopened.LoadFromFile(); });
    EXPECT_TRUE(error.contains("List index out of bounds (12)")) << error.toStdString();
    EXPECT_EQ(reopened.GetConverterCount(), 2);
    EXPECT_EQ(dynamic_cast<TZorva12DI8RO*>(reopened.GetConverter(0))->GetInputName(11), QStringLiteral("Küche ☀"));
}

// Names of blanks only, tabs and line ends come back as they were, and the file read back is
// written again byte for byte.
TEST_F(ZorvaProject, NamesOfBlanksTabsAndLineEndsComeBackAsTheyWere)
{
    QTemporaryDir dir;
    TZorva12DI8RO* module = AddModule();
    // An XML reader turns a raw CR or CR LF into a single LF, so the names with CR are the ones
    // that show whether line ends are protected when written. The blanks around x show any
    // trimming.
    const QStringList names = {"   ", "a\tb", "line\r\nend", "\n", "\r", "\t", " x "};
    for (int i = 0; i < names.size(); ++i) {
        module->SetInputName(i, names[i]);
        module->SetOutputName(i, names[i]);
    }
    Tree.FileName = dir.filePath("first.bpj");
    Tree.SaveToFile();
    TProjectTree reopened;
    reopened.Logging = nullptr;
    reopened.FileName = Tree.FileName;
    ASSERT_TRUE(reopened.LoadFromFile());
    auto* back = dynamic_cast<TZorva12DI8RO*>(reopened.GetConverter(0));
    ASSERT_NE(back, nullptr);
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_EQ(back->GetInputName(i), names[i]);
        EXPECT_EQ(back->GetOutputName(i), names[i]);
    }
    reopened.FileName = dir.filePath("again.bpj");
    reopened.SaveToFile();
    QFile first(Tree.FileName), again(reopened.FileName);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly) && again.open(QIODevice::ReadOnly));
    // This also fails if the file holds anything that differs from one save to the next, so a
    // field such as a save time cannot be added without changing this test.
    EXPECT_EQ(again.readAll(), first.readAll());
}

TEST_F(ZorvaProject, ConverterByIndexRaisesPastTheLast)
{
    Tree.AddDevice(0);
    Tree.AddDevice(2);
    TBaseConverter* third = Tree.AddDevice(4);
    // The index counts converters in the order they were added and has nothing to do with the type
    // code: type 4 was added third and is found at 2.
    EXPECT_EQ(Tree.ConverterByIndex(2), third);
    EXPECT_EQ(ExceptionOf([&] { Tree.ConverterByIndex(3); }), "Index exeeds Count!");
    EXPECT_EQ(ExceptionOf([&] { Tree.ConverterByIndex(-1); }), "Index exeeds Count!");
}

// The report prints a block per register group of every module, under the module's own settings.
TEST_F(ZorvaProject, ReportPrintsTheRegisterGroupsOfEachModule)
{
    // The report can only be checked as text through this external tool, so the test is skipped,
    // not failed, on a machine without it.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QTemporaryDir dir;
    TZorva12DI8RO* plain = AddModule();
    plain->SetName("Plain");
    plain->SetInputName(0, "Door contact");
    TZorva12DI8RO* mixed = AddModule();
    mixed->SetName("Mixed");
    mixed->SetOutputType(0, 2);
    mixed->SetOutputType(4, 1);
    mixed->SetOutputType(6, 1);
    mixed->SetOutputName(4, "Blind%s");
    Tree.AddDevice(0);   // a converter of another family prints no module block

    TProjectReport report;
    report.Build(Tree, "Brimlet");
    const QString pdf = dir.filePath("report.pdf");
    ASSERT_TRUE(report.PrintToPdf(pdf));
    const QString text = PdfText(pdf);
    const int plainAt = text.indexOf("Plain - [TULK-ZORVA-12DI8RO-40A]");
    const int mixedAt = text.indexOf("Mixed - [TULK-ZORVA-12DI8RO-40A]");
    const int mbusAt = text.indexOf("TULK-MBUS-MODBUS - [TULK-MBUS-MODBUS]");
    // indexOf gives -1 for a missing heading. Together the three checks prove that all headings
    // were found in the order the converters were added, which the slices below rely on.
    ASSERT_GE(plainAt, 0);
    ASSERT_GT(mixedAt, plainAt);
    ASSERT_GT(mbusAt, mixedAt);
    // The text is cut at the headings so that each module's checks cannot be met by rows of
    // another module.
    const QString first = text.mid(plainAt, mixedAt - plainAt);
    const QString second = text.mid(mixedAt, mbusAt - mixedAt);
    EXPECT_TRUE(first.contains("Modbus address: 255"));
    EXPECT_TRUE(first.contains("Door contact - { Di1 }"));
    EXPECT_TRUE(first.contains("4x00101"));
    EXPECT_TRUE(first.contains("Relay output 8 [pulsed] - { Do8 }"));
    EXPECT_FALSE(first.contains("Jalousies"));
    EXPECT_FALSE(first.contains("Fan coils"));
    // One match stands for one register row. The inputs give 13 rows, and the outputs give two for
    // each plain output plus one: 8 * 2 + 1 is 17.
    EXPECT_EQ(first.count("16 bit unsigned binary"), 13 + 17);
    // Groups in order, each under its heads.
    const int inputs = second.indexOf("Inputs");
    // Each search starts where the previous group was found, so a later group's title cannot be
    // matched too early.
    const int outputs = second.indexOf("Outputs", inputs);
    const int jalousies = second.indexOf("Jalousies", outputs);
    const int fans = second.indexOf("Fan coils", jalousies);
    EXPECT_GT(inputs, 0);
    EXPECT_GT(outputs, inputs);
    EXPECT_GT(jalousies, outputs);
    EXPECT_GT(fans, jalousies);
    // One table head for each of the four groups: inputs, outputs, jalousies and fan coils.
    EXPECT_EQ(second.count("Datatype"), 4);
    EXPECT_TRUE(second.contains("Blind%s [status] - { Do5, Do6 }"));
    EXPECT_TRUE(second.contains("Relay output 1 [mode] - { Do1, Do2, Do3 }"));
    // Only output 3 is still plain, which gives 1 * 2 + 1 = 3 output rows. The two jalousies give
    // four rows each, and the fan coil gives one.
    EXPECT_EQ(second.count("16 bit unsigned binary"), 13 + 3 + 8 + 1);
    EXPECT_FALSE(text.mid(mbusAt).contains("16 bit unsigned binary"));
}

// The older build's lamp band prints plain numbers and "---" for a scene the lamp takes no part in.
TEST_F(ZorvaProject, OlderLampBandPrintsPlainLevelsAndDashesForMaskedScenes)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    QTemporaryDir dir;
    // Casting to a reference throws if the factory returns another class, which ends the test at
    // once.
    auto& dali = dynamic_cast<TDaliConverter&>(*Tree.AddDevice(2));
    TDaliLamp* lamp = dali.lamps->Add(dali.GetTreeNode(), 3);
    // All scenes start at 255, the value that means no part in the scene. Scenes 1 to 3 are then
    // given real levels, with 0 and 254 as the two ends of the range.
    for (int scene = 0; scene < 16; ++scene)
        lamp->SetScene(scene, 255, 8);
    lamp->SetScene(1, 100, 8);
    lamp->SetScene(2, 0, 8);
    lamp->SetScene(3, 254, 8);
    // 255 is dashed only as a scene level. As the maximum value it has to be printed as a plain
    // number.
    lamp->max_value = 255;
    TProjectReport report;
    report.Build(Tree, "Brimlet");
    const QString pdf = dir.filePath("report.pdf");
    ASSERT_TRUE(report.PrintToPdf(pdf));
    const QString text = PdfText(pdf);
    // The word boundary after a number keeps 100 from matching the start of a longer one such as
    // 1000.
    for (const char* pattern : {"0:\\s+---", "1:\\s+100\\b", "2:\\s+0\\b", "3:\\s+254\\b", "15:\\s+---",
                                "Maximum value:\\s+255\\b"})
        EXPECT_TRUE(text.contains(QRegularExpression(QString::fromLatin1(pattern)))) << pattern << "\n"
                                                                                      << text.toStdString();
    EXPECT_FALSE(text.contains("MASK"));
    EXPECT_FALSE(text.contains("%"));
}

// The device scan adds a module it identifies, with its nodes; the current build has no class
// for it and adds nothing.
TEST(ZorvaDeviceScan, TheOlderBuildAddsAFoundModuleTheCurrentOneRefusesIt)
{
    TFakeClock clock;
    TFakeGateway line(TFakeLink::Rtu, 3);
    AddZorvaModule(line.Unit(3));
    for (bool older : {true, false}) {
        SCOPED_TRACE(older);
        // The edition object exists only in the first pass and is gone before the second, which
        // therefore runs as the current build. It is declared before the tree, so it outlives it.
        std::unique_ptr<TScopedEdition> edition;
        if (older)
            edition = std::make_unique<TScopedEdition>(Edition2020());
        TProjectTree tree;
        tree.Logging = nullptr;
        TDeviceScanSettings settings;
        settings.Ports = {line.DeviceText()};
        settings.BaudRates = {"19200"};
        // The range begins one address below the module's, so the scan has to get past address 2
        // before it finds the module at 3.
        settings.StartText = "2";
        settings.EndText = "3";
        TDeviceScanHooks hooks;
        hooks.ShowStatus = [](const QString&, int) {};
        hooks.AbortRequested = [] { return false; };
        hooks.ClearAbort = [] {};
        // The scan creates converters only through this hook, so they land in this pass's tree. In
        // the second pass AddDevice throws here, inside the scan.
        hooks.AddDevice = [&](int typeCode) { return tree.AddDevice(typeCode); };
        hooks.ShowConverterInfo = [](TBaseConverter*) {};
        if (older) {
            const TDeviceScanResult result = RunDeviceScan(settings, hooks);
            ASSERT_EQ(result.Found.size(), 1);
            auto* module = dynamic_cast<TZorva12DI8RO*>(result.Found[0]);
            ASSERT_NE(module, nullptr);
            // The address and the port were not set by the test after the scan, so they show that
            // the scan stored where it found the module.
            EXPECT_EQ(module->GetUnitAddress(), 3);
            EXPECT_EQ(module->GetDevice(), line.DeviceText());
            ExpectModuleNodes(module);
            EXPECT_EQ(module->GetInputName(0), "Digital input 1");
        } else {
            // The factory's refusal ends the scan of that line; nothing is added.
            EXPECT_FALSE(TProjectTree::IsCreatable(4));
            // The call has to return normally. An exception from the factory that left
            // RunDeviceScan would fail the test here.
            const TDeviceScanResult result = RunDeviceScan(settings, hooks);
            EXPECT_TRUE(result.Found.isEmpty());
            EXPECT_EQ(tree.GetConverterCount(), 0);
        }
    }
}

TEST(ZorvaCurrentBuild, HasNoModuleClassNoEntryAndNoQuestion)
{
    TProjectTree tree;
    tree.Logging = nullptr;
    EXPECT_FALSE(TProjectTree::IsCreatable(4));
    EXPECT_EQ(ExceptionOf([&] { tree.AddDevice(4); }), "Could not add device!");
    EXPECT_EQ(ConverterRemoveQuestion(4), nullptr);
    EXPECT_EQ(ModelDescription(4, -1, -1, -1), "");
    // The catalogue knows the model in both editions. The scan can therefore still identify such a
    // module, and it is the factory that refuses it.
    EXPECT_EQ(ModelCatalogue::ModelName(4), "TULK-ZORVA-12DI8RO-40A");
    EXPECT_EQ(ModelCatalogue::FindByIdentification(4, 0), 4);
}

// ---- the main window of the older build ----

namespace {

class ZorvaMainWindow : public TWindowInTemporaryDir {
protected:
    QAction* Entry() const
    {
        // The entry is found by its object name, since it is hidden and its text is one of the
        // things under test.
        for (QAction* action : Window->EnsureAddModelMenu()->actions())
            if (action->objectName() == QLatin1String("actAddZorva12DI8RO"))
                return action;
        return nullptr;
    }
    QStringList LogSince(int mark) const
    {
        QStringList texts;
        const QStringList& lines = Window->Logging->Lines();
        // Cuts off what stands before the first " - ", such as the time, so that the texts can be
        // compared exactly. A line without that separator is kept whole, because mid(-1) returns
        // the full string.
        for (int i = mark; i < lines.size(); ++i)
            texts << lines[i].mid(lines[i].indexOf(QStringLiteral(" - ")));
        return texts;
    }

    TScopedEdition Older{Edition2020()};
    TScriptedDialogs Dialogs;
};

} // namespace

TEST_F(ZorvaMainWindow, TheHiddenEntryAddsAModuleAndTheRemoveCommandAsks)
{
    QAction* entry = Entry();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(Window->MenuAddConverter->actions().last(), entry);
    EXPECT_FALSE(entry->isVisible());
    EXPECT_EQ(entry->text(), "TULK-ZORVA-12DI8RO-40A");
    EXPECT_EQ(entry->statusTip(), "Adds a new TULK-ZORVA-12DI8RO-40A device");
    // Remembers how many lines the log already has, so that only what the command writes is looked
    // at.
    const int mark = int(Window->Logging->Lines().size());
    entry->trigger();
    ASSERT_EQ(Window->ProjectTree->GetConverterCount(), 1);
    TBaseConverter* module = Window->ProjectTree->GetConverter(0);
    ASSERT_NE(dynamic_cast<TZorva12DI8RO*>(module), nullptr);
    ExpectModuleNodes(module);
    EXPECT_EQ(Window->ProjectTree->GetSelectedConverter(), module);
    ASSERT_FALSE(LogSince(mark).isEmpty());
    EXPECT_EQ(LogSince(mark).first(), " - Adding a TULK-ZORVA-12DI8RO-0A to project");
    EXPECT_TRUE(Window->Logging->Lines()[mark].contains(" {main} - "));

    Window->ProjectTree->Select(module->GetTreeNode());
    // The answer has to be queued before the command runs, because the command asks its question
    // and waits for the reply within the call.
    Dialogs.Answer(TMsgResult::No);
    Window->actRemoveFromProjectExecute();
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Text, "Do you really want to delete this ZORVA module ?");
    EXPECT_EQ(Dialogs.Boxes[0].Caption, "REMOVE ZORVA MODULE");
    // After No the module must still be there, which also leaves it in place for the second try
    // with Yes.
    EXPECT_EQ(Window->ProjectTree->GetConverterCount(), 1);
    Dialogs.Answer(TMsgResult::Yes);
    Window->actRemoveFromProjectExecute();
    EXPECT_EQ(Window->ProjectTree->GetConverterCount(), 0);
}
