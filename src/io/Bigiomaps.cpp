/*
 * Turns the compact map tables of the BIG IO families into the rows the register map page lists.
 * BigIOFamilyOf picks a family by type code and edition. ExpandMap then walks the family's items
 * in order and, for each channel of a row block, has Reference write the register part and
 * Describe fill in the description. AddRow appends the result and derives the mark from the row's
 * position, so adding or dropping one row also affects the rows after it.
 */
#include "io/Bigiomaps.h"

#include "io/Bigioplans.h"

#include "platform/Edition.h"
#include "platform/Lookup.h"

#include <QStringList>

namespace {

using namespace BigIOMaps;
using P = TBigIOPanel;
using A = TBigIOPreamble;

// A placeholder's value for channel n (see the header): "n", "n:2", "16n-15", "ch", "a|b|c".
QString Placeholder(QStringView code, int n, const char* channel)
{
    // Tested first, so an alternative may itself contain "n", "ch" or a colon and is still taken
    // literally. For "7|8", channels 1, 2, 3 give 7, 8, 7; an empty alternative, as in "2|", puts
    // in nothing. n has to start at 1, as the index is n - 1.
    if (code.contains(u'|')) {
        const QList<QStringView> choices = code.split(u'|');
        return choices.at((n - 1) % choices.size()).toString();
    }
    if (code == u"ch")
        return QString::fromLatin1(channel);
    // The width is cut off before the formula is read, so "n:2" leaves "n" and channel 3 becomes
    // "03". Width 0 means no padding.
    int width = 0;
    if (const qsizetype colon = code.indexOf(u':'); colon >= 0) {
        width = code.mid(colon + 1).toInt();
        code = code.left(colon);
    }
    // The number before n is the factor and the one after it the offset: "16n-15" gives 1 for
    // channel 1 and 17 for channel 2. With nothing before n the factor is 1.
    const qsizetype at = code.indexOf(u'n');
    const int factor = at > 0 ? code.left(at).toInt() : 1;
    const int offset = at + 1 < code.size() ? code.mid(at + 1).toInt() : 0;   // "+3" and "-15" both parse
    return QStringLiteral("%1").arg(factor * n + offset, width, 10, QLatin1Char('0'));
}

QString Describe(const TRowTemplate& row, int n, const char* channel)
{
    const QString text = QString::fromUtf8(row.Text);
    QString out = QString::fromUtf8(row.Prefix);
    qsizetype from = 0;
    // Values go into a separate string and the search resumes behind the closing brace, so text
    // put in is not scanned for placeholders again. Each "{" in a template needs its "}", because
    // the loop moves on only from there.
    for (qsizetype open = text.indexOf(u'{'); open >= 0; open = text.indexOf(u'{', from)) {
        const qsizetype close = text.indexOf(u'}', open);
        out += QStringView(text).mid(from, open - from);
        out += Placeholder(QStringView(text).mid(open + 1, close - open - 1), n, channel);
        from = close + 1;
    }
    out += QStringView(text).mid(from);
    return out;
}

QString Reference(const TRowTemplate& row, int first)
{
    const QString area = QStringLiteral("%1x").arg(QLatin1Char(row.Area));
    const QString start = area + QStringLiteral("%1").arg(first, 5, 10, QLatin1Char('0'));
    // The first register counts towards the width: 101 with width 2 ends at 102.
    const int last = first + row.Width - 1;
    QString text;
    switch (row.Style) {
    case TRefStyle::Plain: text = start; break;
    case TRefStyle::Span: text = start + u'-' + QString::number(last); break;
    // The remainder drops leading zeros as well: 6022 with width 2 ends at 6023 and is written
    // "4x06022-23".
    case TRefStyle::ShortSpan: text = start + u'-' + QString::number(last % 1000); break;
    case TRefStyle::FullSpan: text = start + u'-' + area + QStringLiteral("%1").arg(last, 5, 10, QLatin1Char('0')); break;
    }
    return text + QLatin1String(row.Bits);
}

void AddRow(std::vector<TMapRow>& rows, TMapRowKind kind, QString reference, QString description, bool markable)
{
    // The parity is taken before the row is added, so the first row has position 0 and can be
    // marked. An unmarkable row still uses up its position.
    const bool even = rows.size() % 2 == 0;
    rows.push_back({kind, std::move(reference), std::move(description), even && markable});
}

// ---- the family table ----

const TBigIOFamily LED4OlderFamily{"4LED", P::LED4, A::Leds, LED4Older, "", &BigIOPlans::LED4Older};
// Each entry copies its map span when it is initialised, and the spans are defined in another
// source. They must therefore be constant-initialised there, or the copy could be taken before
// they are filled.
const TBigIOFamily LED4Family{"4LED", P::LED4, A::LedsWithColours, LED4, "", &BigIOPlans::LED4};
const TBigIOFamily S16DI8POFamily{"S16DI8PO", P::DI16RO8, A::Relays, S16DI8PO, "", &BigIOPlans::S16DI8PO};
const TBigIOFamily S8POFamily{"S8PO", P::DI16RO8, A::RelaysOutputOnly, S8PO, "", &BigIOPlans::S8PO};
const TBigIOFamily DI16RO8Family{"16DI8RO", P::DI16RO8, A::Relays, DI16RO8, "", &BigIOPlans::DI16RO8};
const TBigIOFamily RI14Family{"14RI", P::RI14, A::Panel, RI14, "", &BigIOPlans::RI14};
const TBigIOFamily RI48Family{"48RI", P::RI48, A::Panel, RI48, "", &BigIOPlans::RI48};
const TBigIOFamily DI32Family{"32DI", P::DI32, A::Panel, DI32, "", &BigIOPlans::DI32};
const TBigIOFamily DI64Family{"64DI", P::DI64, A::Panel, DI64, "", &BigIOPlans::DI64};
const TBigIOFamily CO8Family{"8CO", P::CO8, A::Panel, CO8, "", &BigIOPlans::CO8};
// Keeps the 8CO name and panel but takes both map and plan from the 10SSR. The two have to change
// together, because live values are written by row position.
const TBigIOFamily CO8OlderFamily{"8CO", P::CO8, A::Panel, SSR10, "", &BigIOPlans::SSR10};
const TBigIOFamily DO30Family{"30DO", P::DO30, A::Panel, DO30, "", &BigIOPlans::DO30};
const TBigIOFamily DO30OlderFamily{"30DO", P::DO30, A::Panel, DO30Older, "", &BigIOPlans::DO30Older};
const TBigIOFamily DO60Family{"60DO", P::DO60, A::Panel, DO60, "", &BigIOPlans::DO60};
const TBigIOFamily RTD8Family{"8RTD", P::RTD8, A::Rtd, RTD8, "", &BigIOPlans::RTD8};
const TBigIOFamily SSR10Family{"10SSR", P::CO8, A::Panel, SSR10, "", &BigIOPlans::SSR10};
const TBigIOFamily AIU12Family{"12AIU", P::None, A::AnalogInputs, AIU12, "AI", &BigIOPlans::AIU12};
const TBigIOFamily AOU12Family{"12AOU", P::None, A::AnalogOutputs, AOU12, "AO", &BigIOPlans::AOU12};

// Type code, its family in the current build and in the older one (null: none there).
struct TBigIOCode {
    int16_t Code;
    const TBigIOFamily* Current;
    const TBigIOFamily* Older;
};
// One code may lead to different families: 57 gives CO8Family in the current build and
// CO8OlderFamily in the older one, while 84 has a family only in the current one.
constexpr TBigIOCode Codes[] = {
    {39, &LED4OlderFamily, &LED4OlderFamily},  {40, &LED4OlderFamily, &LED4OlderFamily},
    {178, &LED4Family, nullptr},               {249, &LED4Family, nullptr},
    {115, &S16DI8POFamily, &S16DI8POFamily},   {116, &S8POFamily, &S8POFamily},
    {37, &DI16RO8Family, &DI16RO8Family},      {38, &DI16RO8Family, &DI16RO8Family},
    {53, &RI14Family, &RI14Family},            {54, &RI14Family, &RI14Family},        {135, &RI14Family, nullptr},
    {72, &RI48Family, &RI48Family},            {136, &RI48Family, nullptr},
    {43, &DI32Family, &DI32Family},            {44, &DI32Family, &DI32Family},        {138, &DI32Family, nullptr},
    {74, &DI64Family, &DI64Family},            {139, &DI64Family, nullptr},
    {57, &CO8Family, &CO8OlderFamily},         {58, &CO8Family, &CO8OlderFamily},     {145, &CO8Family, nullptr},
    {55, &DO30Family, &DO30OlderFamily},       {141, &DO30Family, nullptr},
    {84, &DO60Family, nullptr},                {142, &DO60Family, nullptr},
    {41, &RTD8Family, &RTD8Family},            {42, &RTD8Family, &RTD8Family},        {180, &RTD8Family, nullptr},
    {181, &RTD8Family, nullptr},               {251, &RTD8Family, nullptr},           {252, &RTD8Family, nullptr},
    {108, &SSR10Family, nullptr},              {151, &SSR10Family, nullptr},
    {152, &SSR10Family, nullptr},              {153, &SSR10Family, nullptr},
    {45, &AIU12Family, nullptr},               {176, &AIU12Family, nullptr},
    {49, &AOU12Family, nullptr},               {177, &AOU12Family, nullptr},
};

} // namespace

const TBigIOFamily* BigIOFamilyOf(int typeCode)
{
    // Null comes back both for a code without a row and for one whose column is null in this
    // edition, so callers must check. A family returned is a static object that the caller does
    // not own.
    const TBigIOCode* row = FindRow(Codes, typeCode);
    if (!row)
        return nullptr;
    return Edition().HasLaterSlimBigIO ? row->Current : row->Older;
}

std::vector<TMapRow> ExpandMap(const TBigIOFamily& family) { return ExpandMap(family.Map, family.Channel); }

std::vector<TMapRow> ExpandMap(std::span<const TMapItem> map, const char* channel)
{
    std::vector<TMapRow> rows;
    // Only spares reallocations; a longer map still grows the vector.
    rows.reserve(700);
    for (const TMapItem& item : map) {
        switch (item.Kind) {
        case TMapItemKind::Blank:
            AddRow(rows, TMapRowKind::Blank, QString(), QString(), item.Marked);
            break;
        case TMapItemKind::Heading:
            // Headings take the mark of their position like register rows.
            AddRow(rows, TMapRowKind::Heading, QString(), QString::fromUtf8(item.Heading), true);
            break;
        case TMapItemKind::Rows: {
            // A single row is treated as an instance of one row, viewed in place inside the map
            // item, so both forms share the loop below.
            const std::span<const TRowTemplate> instance = item.Rows.empty() ? std::span(&item.One, 1) : item.Rows;
            // n is the channel number and not a count from the block's start. A template at
            // register 101 with stride 2 and First = 5 begins at 101 + 4 x 2 = 109, so templates
            // are written for channel 1 even when the block starts later.
            for (int n = item.First; n <= item.Last; ++n) {
                for (const TRowTemplate& row : instance) {
                    if (row.Area == 0)
                        AddRow(rows, TMapRowKind::Blank, QString(), QString(), true);
                    else
                        AddRow(rows, TMapRowKind::Register,
                               Reference(row, row.Register + item.Shift + (n - 1) * item.Stride),
                               Describe(row, n, channel), true);
                }
                // For three channels AfterEach adds three blanks, Between two and AfterBlock one,
                // the last of these behind the channel loop.
                const bool blank = item.Blanks == TBlockBlanks::AfterEach ||
                                   (item.Blanks == TBlockBlanks::Between && n < item.Last);
                if (blank)
                    AddRow(rows, TMapRowKind::Blank, QString(), QString(), true);
            }
            if (item.Blanks == TBlockBlanks::AfterBlock)
                AddRow(rows, TMapRowKind::Blank, QString(), QString(), true);
            break;
        }
        }
    }
    return rows;
}
