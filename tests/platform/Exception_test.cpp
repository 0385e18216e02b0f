// The text of a failure as the user sees it.

#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace {

// One way to raise a failure, with the texts expected for it. Text is compared only in the
// std::exception handler, so the int case leaves it unused.
struct TTextCase {
    const char* Name;
    std::function<void()> Raise;
    QString Text;    // ExceptionText, for std::exception kinds
    QString Current; // CurrentExceptionText
};

// In the UTF-8 case the literal is split before "e" because a hex escape takes in each hex digit
// that follows it.
const TTextCase TextCases[] = {
    {"own exception", [] { throw Exception(QStringLiteral("Zähler \"A\" fehlt!")); }, QStringLiteral("Zähler \"A\" fehlt!"),
     QStringLiteral("Zähler \"A\" fehlt!")},
    {"standard exception", [] { throw std::runtime_error("Error while opening socket to 10.0.0.1!"); },
     QStringLiteral("Error while opening socket to 10.0.0.1!"), QStringLiteral("Error while opening socket to 10.0.0.1!")},
    {"UTF-8 what()", [] { throw std::logic_error("Gr\xC3\xB6\xC3\x9F" "e"); }, QStringLiteral("Größe"), QStringLiteral("Größe")},
    {"not an exception class", [] { throw 42; }, QString(), QString()},
};

} // namespace

TEST(ExceptionText, OwnMessageElseWhatAsUtf8)
{
    for (const TTextCase& c : TextCases) {
        SCOPED_TRACE(c.Name);
        try {
            c.Raise();
            // Reached only when Raise returns normally; without it a case that throws nothing
            // would pass.
            ADD_FAILURE() << "nothing raised";
        } catch (const std::exception& e) {
            EXPECT_EQ(ExceptionText(e), c.Text);
            // The function takes no argument, so it has to be called while the handler is still
            // active.
            EXPECT_EQ(CurrentExceptionText(), c.Current);
        } catch (...) {
            EXPECT_EQ(CurrentExceptionText(), c.Current);
        }
    }
    EXPECT_EQ(CurrentExceptionText(), QString()) << "outside a handler";
}
