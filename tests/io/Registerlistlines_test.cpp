// The register lists of the module pages show a text on one line, as every other list does: a
// line break or a C1 control of a comment (or a value) shows as a blank, in both programs, while
// the list and the model keep the text and the edits take it as it is.

#include "comm/ui/Registerlist.h"
#include "io/Dmxconverter.h"
#include "io/Iomodulebench.h"
#include "io/Slimiocommands.h"
#include "io/_1ledconverter.h"
#include "io/_1roconverter.h"
#include "io/_2riconverter.h"
#include "io/_2rtdconverter.h"
#include "io/_4diconverter.h"
#include "io/_slimioconverter.h"
#include "io/ui/Bigiopage.h"
#include "io/ui/Dmxpage.h"
#include "io/ui/Iomodulepages.h"
#include "io/ui/Rtdpages.h"
#include "io/ui/Slimiopage.h"
#include "platform/Edition.h"
#include "support/ScriptedDialogs.h"

#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// Two lines, the second cut by NEL (U+0085).
const QString TwoLineText = QStringLiteral("Stage\nleft") + QChar(0x85) + QStringLiteral("spot");
const QString OneLineShown = QStringLiteral("Stage left spot");

// The DMX models keep their comments, which the page shows; the other lists take theirs from
// their maps, and the text goes into the list itself.
bool KeepsComment(TDMXConverter& gateway, int row, const QString& text)
{
    gateway.ChannelComments.SetText(row, text);
    return true;
}
bool KeepsComment(TSLIMIOConverter& module, int row, const QString& text)
{
    module.DMXRegisterComments.SetText(row, text);
    return module.IsDMXModel();
}
bool KeepsComment(TBaseConverter&, int, const QString&) { return false; }

struct TShown {
    QString Comment, Value; // what the list's view shows of the row
    QString KeptComment;    // what the list keeps of it
};

// The page of the type's module, filled; its first register row given the text as its comment
// and value.
template <class TPage, class TModule> TShown ShowTwoLineTexts(int typeCode)
{
    TModulePageBench<TPage, TModule> bench(typeCode);
    TRegisterList& list = bench.List();
    int row = 0;
    while (row < list.RowCount() && list.Reference(row).isEmpty())
        ++row;
    if (KeepsComment(bench.Module, row, TwoLineText))
        bench.Page->Fill();
    else
        list.SetDescription(row, TwoLineText);
    list.SetValue(row, TwoLineText);
    const QTreeView* view = nullptr;
    for (const QTreeView* candidate : bench.Page->template findChildren<QTreeView*>())
        if (candidate->model() == &list)
            view = candidate;
    if (!view)
        return {};
    const int comment = list.columnCount() - 1;
    const auto shown = [&](int column) { return view->model()->index(row, column).data(Qt::DisplayRole).toString(); };
    return {shown(comment), shown(comment - 1), list.Description(row)};
}

struct TListCase {
    const char* List;
    int TypeCode;
    TShown (*Show)(int typeCode);
};
const TListCase ListCases[] = {
    {"DMX universe", 6, &ShowTwoLineTexts<TDMXPage, TDMXConverter>},
    {"SLIM IO DMX", 110, &ShowTwoLineTexts<TSLIMIOPage, TSLIMIOConverter>},
    {"SLIM IO 4AIU", 100, &ShowTwoLineTexts<TSLIMIOPage, TSLIMIOConverter>},
    {"BIG IO 8RTD", 41, &ShowTwoLineTexts<TBIGIOPage, TBIGIOConverter>},
    {"BIG IO 32DI", 43, &ShowTwoLineTexts<TBIGIOPage, TBIGIOConverter>},
    {"2RTD", 88, &ShowTwoLineTexts<T2RTDPage, T2RTDConverter>},
    {"2RI", 12, &ShowTwoLineTexts<T2RIPage, T2RIConverter>},
    {"4DI", 82, &ShowTwoLineTexts<T4DIPage, T4DIConverter>},
    {"1RO", 21, &ShowTwoLineTexts<T1ROPage, T1ROConverter>},
    {"1LED", 31, &ShowTwoLineTexts<T1LEDPage, T1LEDConverter>},
};

const TEditionProfile* const Programs[] = {&Edition2025(), &Edition2020()};

} // namespace

TEST(RegisterListLines, EveryModuleListShowsATextOnOneLineAndKeepsIt)
{
    for (const TEditionProfile* program : Programs) {
        TScopedEdition edition(*program);
        for (const TListCase& c : ListCases) {
            SCOPED_TRACE(testing::Message() << c.List << (program == &Edition2020() ? " (older program)" : ""));
            const TShown shown = c.Show(c.TypeCode);
            EXPECT_EQ(shown.Comment, OneLineShown);
            EXPECT_EQ(shown.Value, OneLineShown);
            EXPECT_EQ(shown.KeptComment, TwoLineText);
        }
    }
}

// The comment edits of the two DMX lists are filled with the row's text as it is.
TEST(RegisterListLines, DmxCommentEditTakesTheTextAsItIs)
{
    for (const TEditionProfile* program : Programs) {
        TScopedEdition edition(*program);
        SCOPED_TRACE(program == &Edition2020() ? "older program" : "current program");
        TScriptedDialogs dialogs;

        TModulePageBench<TDMXPage, TDMXConverter> gateway(6);
        gateway.Module.ChannelComments.SetText(2, TwoLineText);
        gateway.Page->Fill();
        gateway.Page->ListView()->selectionModel()->select(gateway.List().index(2, 0),
                                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        dialogs.CancelInput();
        gateway.Host.RunCommand([&] { gateway.Page->ChangeComment1Click(); });
        ASSERT_EQ(dialogs.InputBoxes.size(), 1u);
        EXPECT_EQ(dialogs.InputBoxes.back().Text, TwoLineText);

        TModulePageBench<TSLIMIOPage, TSLIMIOConverter> module(110);
        module.Module.DMXRegisterComments.SetText(2, TwoLineText);
        module.Page->Fill();
        module.Page->ListView()->selectionModel()->select(module.List().index(2, 0),
                                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        dialogs.EnterText("Spot");
        module.Host.RunCommand([&] { module.Page->SLIMIOCommandClick(DMXChangeCommentCode); });
        ASSERT_EQ(dialogs.InputBoxes.size(), 2u);
        EXPECT_EQ(dialogs.InputBoxes.back().Text, TwoLineText);
        EXPECT_EQ(module.Module.DMXRegisterComments.Text(2), "Spot");
    }
}
