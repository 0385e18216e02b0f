/*
 * Checks who makes, keeps and frees dialogs reached through a global pointer. KeptDialog fills an
 * empty global while a TKeptDialogs object is alive, and that run frees the dialogs it made; the
 * probe dialogs record their names as they are destroyed.
 */
#include "platform/ui/Keptdialogs.h"

#include <gtest/gtest.h>

#include <QString>
#include <vector>

namespace {

// Shared by the tests, so those that look at it clear it first.
std::vector<QString> Freed;

// A dialog of the program's kind: a global that its destructor clears.
template <int N>
class TProbeDialog : public QDialog {
public:
    // Each N makes a separate class with its own pointer.
    static inline TProbeDialog* Global = nullptr;
    TProbeDialog() { setObjectName(QStringLiteral("probe%1").arg(N)); }
    ~TProbeDialog() override
    {
        Freed.push_back(objectName());
        if (Global == this)
            Global = nullptr;
    }
};

} // namespace

TEST(KeptDialogs, MadeOnceOnFirstAskOnlyDuringARunAndFreedLastMadeFirst)
{
    Freed.clear();
    EXPECT_EQ(KeptDialog(TProbeDialog<1>::Global), nullptr);   // no run: nothing is made
    {
        TKeptDialogs run;
        EXPECT_EQ(TKeptDialogs::Current(), &run);
        // Probe 2 is made before probe 1, so the expected order "probe1", "probe2" follows the
        // making and not the numbers.
        TProbeDialog<2>* second = KeptDialog(TProbeDialog<2>::Global);
        TProbeDialog<1>* first = KeptDialog(TProbeDialog<1>::Global);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(KeptDialog(TProbeDialog<1>::Global), first);   // kept, not made again
        EXPECT_EQ(KeptDialog(TProbeDialog<2>::Global), second);
        EXPECT_TRUE(Freed.empty());
        run.Close();
        EXPECT_EQ(Freed, (std::vector<QString>{"probe1", "probe2"}));
        EXPECT_EQ(TProbeDialog<1>::Global, nullptr);
        EXPECT_EQ(TProbeDialog<2>::Global, nullptr);
    }
    EXPECT_EQ(TKeptDialogs::Current(), nullptr);
}

TEST(KeptDialogs, ADialogSetByItsCallerIsUsedAndNotOwned)
{
    Freed.clear();
    TProbeDialog<3> own;
    // This dialog lives on the stack, so a run that deleted it would destroy it twice.
    TProbeDialog<3>::Global = &own;
    {
        TKeptDialogs run;
        EXPECT_EQ(KeptDialog(TProbeDialog<3>::Global), &own);
    }
    EXPECT_TRUE(Freed.empty());
    EXPECT_EQ(TProbeDialog<3>::Global, &own);
    TProbeDialog<3>::Global = nullptr;
}

TEST(KeptDialogs, AnInnerRunGivesBackTheOuterOne)
{
    TKeptDialogs outer;
    {
        TKeptDialogs inner;
        EXPECT_EQ(TKeptDialogs::Current(), &inner);
    }
    EXPECT_EQ(TKeptDialogs::Current(), &outer);
}
