/*
 * Checks the input boxes, message boxes and own dialogs of the program without a modal loop.
 * TScriptedDialogs stands in for the user: a test queues answers or dialog scripts first, then
 * opens the box, and afterwards reads what was recorded. TQtBoxes takes the scripted answers away
 * for one kind of box, so that the real Qt box is built and handed to the queued script, which
 * reads its widgets and returns the dialog's result.
 */
#include "platform/ui/Dialogs.h"
#include "platform/ui/Plainlabel.h"
#include "support/ScriptedDialogs.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include <optional>

namespace {

// Lets the Qt box of one kind come up (handed to the dialog hook instead of a modal loop) while
// the other boxes stay scripted.
template <typename THook, THook (*Set)(THook)>
class TQtBoxes {
public:
    // Installing an empty hook hands back the one in place, here the scripted one. Declare this
    // object after TScriptedDialogs: it then replaces that object's hook and, destroyed first,
    // puts it back while its owner still lives.
    TQtBoxes() : Previous(Set(THook())) {}
    ~TQtBoxes() { Set(std::move(Previous)); }

private:
    THook Previous;
};
using TQtInputBoxes = TQtBoxes<TInputBoxHook, &SetInputBoxHook>;
using TQtMessageBoxes = TQtBoxes<TMessageBoxHook, &SetMessageBoxHook>;

struct TInputCase {
    const char* Name;
    std::optional<QString> Answer; // scripted: OK with this text, or Cancel
    // The outer optional tells Cancel (nullopt) from OK with an empty text (a value holding an
    // empty QString); the two must not be merged.
    std::optional<QString> Query;  // what InputQuery gives
    QString Box;                   // what InputBox gives with the preset "7"
};

// OkEmpty is the case that separates the functions' rules: an emptied entry confirmed with OK
// gives the empty text, not the preset "7", while Cancel gives no value from InputQuery and "7"
// from InputBox.
const TInputCase InputCases[] = {
    {"OkWithText", QStringLiteral("42"), QStringLiteral("42"), QStringLiteral("42")},
    {"OkEmpty", QString(), QString(), QString()},
    {"Cancel", std::nullopt, std::nullopt, QStringLiteral("7")},
};

class InputBoxAnswer : public ::testing::TestWithParam<TInputCase> {};

} // namespace

TEST_P(InputBoxAnswer, TellsOkFromCancel)
{
    const TInputCase& c = GetParam();
    TScriptedDialogs dialogs;
    // Two answers are queued because the test opens two boxes, one through InputQuery and one
    // through InputBox, and each uses up one.
    for (int i = 0; i < 2; ++i) {
        if (c.Answer)
            dialogs.EnterText(*c.Answer);
        else
            dialogs.CancelInput();
    }
    const std::optional<QString> query = InputQuery(nullptr, "SET VALUE", "Enter a value", "7");
    EXPECT_EQ(query.has_value(), c.Query.has_value());
    if (query && c.Query) {
        EXPECT_EQ(*query, *c.Query);
    }
    EXPECT_EQ(InputBox(nullptr, "SET VALUE", "Enter a value", "7"), c.Box);
    // Stops the test here on a wrong count, since the next lines index the list.
    ASSERT_EQ(dialogs.InputBoxes.size(), 2u);
    EXPECT_EQ(dialogs.InputBoxes[0].Caption, "SET VALUE");
    EXPECT_EQ(dialogs.InputBoxes[0].Prompt, "Enter a value");
    EXPECT_EQ(dialogs.InputBoxes[0].Text, "7");
}

// The case's name becomes the end of the test's name, as in
// Cases/InputBoxAnswer.TellsOkFromCancel/OkEmpty, so it must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, InputBoxAnswer, ::testing::ValuesIn(InputCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Both calls are still recorded as opened boxes, though no answer was queued for them.
TEST(InputBox, WithoutAScriptedAnswerItIsCancelled)
{
    TScriptedDialogs dialogs;
    EXPECT_EQ(InputQuery(nullptr, "FIND", "Text"), std::nullopt);
    EXPECT_EQ(InputBox(nullptr, "FIND", "Text", "preset"), "preset");
    EXPECT_EQ(dialogs.InputBoxes.size(), 2u);
}

TEST(InputBox, TheQtBoxShowsThePromptAsPlainTextAndReturnsTheEntry)
{
    TScriptedDialogs dialogs;
    TQtInputBoxes qt;
    QString shownPrompt, shownPreset, selected, title;
    Qt::TextFormat format = Qt::AutoText;
    // The script runs only when InputQuery opens the box below. It writes to the locals through
    // references, so they must outlive that call.
    dialogs.RunDialog([&](QDialog& dialog) {
        auto* prompt = dialog.findChild<QLabel*>("Prompt");
        auto* edit = dialog.findChild<QLineEdit*>("Edit");
        if (!prompt || !edit)
            return int(QDialog::Rejected);
        title = dialog.windowTitle();
        shownPrompt = prompt->text();
        format = prompt->textFormat();
        shownPreset = edit->text();
        selected = edit->selectedText();
        edit->setText("12");
        // A click on the real button runs the dialog's own accept path, so result() gives what a
        // user's OK would give.
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        return dialog.result();
    });
    const std::optional<QString> answer = InputQuery(nullptr, "NEW <i>ADDRESS</i>", "Reply: <b>x</b>", "5");
    EXPECT_EQ(answer, QStringLiteral("12"));
    EXPECT_EQ(title, "NEW <i>ADDRESS</i>");
    EXPECT_EQ(shownPrompt, "Reply: <b>x</b>");
    // The text comparison alone would not do: text() returns the raw string, tags included, even
    // if the label renders them as markup. The format is what proves that they show literally.
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(shownPreset, "5");
    EXPECT_EQ(selected, "5") << "the preset is selected, so typing replaces it";
    EXPECT_EQ(dialogs.Dialogs, std::vector<QString>{"InputBox"});

    // Cancel, by button or by a script that rejects, gives no answer even with a changed entry.
    dialogs.RunDialog([](QDialog& dialog) {
        dialog.findChild<QLineEdit*>("Edit")->setText("99");
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        return dialog.result();
    });
    EXPECT_EQ(InputQuery(nullptr, "C", "P", "5"), std::nullopt);
    dialogs.RunDialog([](QDialog&) { return int(QDialog::Rejected); });
    // The script rejects without touching the entry, and InputBox falls back to its preset.
    EXPECT_EQ(InputBox(nullptr, "C", "P", "5"), "5");
}

TEST(MessageBox, TheQtBoxShowsItsTextAsPlainText)
{
    TScriptedDialogs dialogs;
    TQtMessageBoxes qt;
    struct TShown {
        QString Text;
        Qt::TextFormat Format = Qt::AutoText;
        Qt::TextFormat LabelFormat = Qt::AutoText;
        QString Title;
    };
    std::vector<TShown> shown;
    // Builds a script that records the box and then answers with the given button. The result is
    // captured by value because the script runs after this call has returned; the list is shared
    // by reference.
    const auto inspect = [&](int result) {
        return [&shown, result](QDialog& dialog) {
            auto* box = qobject_cast<QMessageBox*>(&dialog);
            if (!box)
                return int(QDialog::Rejected);
            // This is the object name Qt gives the label that holds the text. If it is not found,
            // AutoText is recorded and the format check below fails instead of a null pointer
            // being read.
            auto* label = box->findChild<QLabel*>("qt_msgbox_label");
            shown.push_back({box->text(), box->textFormat(), label ? label->textFormat() : Qt::AutoText,
                             box->windowTitle()});
            return result;
        };
    };
    dialogs.RunDialog(inspect(QMessageBox::Ok));
    ShowErrorBox(nullptr, "Device answered <b>x</b> & <script>", "Error");
    dialogs.RunDialog(inspect(QMessageBox::Yes));
    EXPECT_TRUE(ConfirmWarning(nullptr, "Delete <i>meter</i>?", "DELETE"));
    dialogs.RunDialog(inspect(QMessageBox::No));
    EXPECT_FALSE(ConfirmWarning(nullptr, "Delete?", "DELETE"));

    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].Text, "Device answered <b>x</b> & <script>");
    EXPECT_EQ(shown[0].Title, "Error");
    EXPECT_EQ(shown[1].Text, "Delete <i>meter</i>?");
    for (const TShown& s : shown) {
        EXPECT_EQ(s.Format, Qt::PlainText);
        EXPECT_EQ(s.LabelFormat, Qt::PlainText);
    }
    EXPECT_TRUE(dialogs.Boxes.empty()) << "the Qt boxes came up, not the scripted answers";
}

TEST(ExecDialog, AScriptFillsTheDialogAndItsResultBecomesTheDialogsResult)
{
    TScriptedDialogs dialogs;
    QDialog dialog;
    // The object name is what the list of opened dialogs records, as checked at the end.
    dialog.setObjectName("TwinTest");
    auto* name = new QLineEdit(&dialog);
    dialogs.RunDialog([&](QDialog& d) {
        EXPECT_EQ(&d, &dialog);
        name->setText("Lamp 1");
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(ExecDialog(dialog), QDialog::Accepted);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(name->text(), "Lamp 1");
    EXPECT_FALSE(dialog.isVisible()) << "no modal loop ran";

    // A dialog that no script answers is rejected.
    EXPECT_EQ(ExecDialog(dialog), QDialog::Rejected);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialogs.Dialogs, (std::vector<QString>{"TwinTest", "TwinTest"}));
}

// A box lays out every character it is handed: a message that names something of millions of
// characters (a device's name read from a file) shows its start, so the box comes up at once.
TEST(MessageBox, TheQtBoxShowsTheStartOfAVeryLongMessage)
{
    TScriptedDialogs dialogs;
    TQtMessageBoxes qt;
    QString text, title;
    dialogs.RunDialog([&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            text = box->text();
            title = box->windowTitle();
        }
        return int(QMessageBox::Ok);
    });
    // The message comes to 5,000,022 characters: 21 before the name, the name itself and the
    // exclamation mark.
    const QString name(5000000, QLatin1Char('n'));
    ShowErrorBox(nullptr, QStringLiteral("Could not connect to ") + name + QStringLiteral("!"), name);
    // The one character beyond the limit is the ellipsis, U+2026, put after the cut. The title is
    // cut the same way at its own limit, ShownTextLength.
    EXPECT_EQ(text.size(), ShownMessageLength + 1);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Could not connect to nnn")));
    EXPECT_EQ(text.back(), QChar(0x2026));
    EXPECT_EQ(title.size(), ShownTextLength + 1);
    // A message of a usual length shows whole.
    const QString lines = QStringLiteral("problem line\n").repeated(1000);
    // These 1000 lines of 13 characters make 13,000, so ShownMessageLength cannot drop below that
    // without failing here.
    dialogs.RunDialog([&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog))
            text = box->text();
        return int(QMessageBox::Ok);
    });
    ShowErrorBox(nullptr, lines, QStringLiteral("Error"));
    EXPECT_EQ(text, lines);
}
