/*
 * Turns what a user types for a lamp setting into a raw number, or refuses it with a message.
 * ApplyRule does the main work from a constant rule for the kind of setting: it tries keywords,
 * then a real number in the user's unit, then a raw integer. Its true return means that result
 * holds a new value; false means that the old value stays, with or without a refusal. Scene levels
 * follow a similar path of their own, and ApplyLampParameterEntries runs a table of lamp fields
 * through ApplyRule and stores what is accepted.
 */
#include "dali/Dalilampentry.h"

#include "dali/Daliconverter.h"
#include "platform/Lookup.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace {

bool IsSpace(QChar c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Skips white space and an optional sign; the position of the first character after them.
qsizetype SkipSpaceAndSign(const QString& text, qsizetype at)
{
    while (at < text.size() && IsSpace(text[at]))
        ++at;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-'))
        ++at;
    return at;
}

// Casting a floating value outside the int32_t range is undefined in C++, so both ends are cut off
// first. This also catches infinity from a very long run of digits.
int32_t Saturate(long double value)
{
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

// Reads a leading integer and ignores what follows, so "127->50.0%" gives 127. On failure value
// keeps what it had.
bool ReadDecimal(const QString& text, int32_t& value)
{
    qsizetype start = 0;
    while (start < text.size() && IsSpace(text[start]))
        ++start;
    qsizetype at = SkipSpaceAndSign(text, start);
    if (at > start && at < text.size() && IsSpace(text[at]))
        return false;
    // start stands on the first character that is not a space, so at lies beyond it only when a
    // sign was read, and that sign is the character just before at.
    const bool negative = at > start && text[at - 1] == u'-';
    // Summed in floating point, so a long entry grows large instead of wrapping round into the
    // valid range.
    long double sum = 0;
    const qsizetype first = at;
    while (at < text.size() && IsDigit(text[at]))
        sum = sum * 10 + (text[at++].unicode() - u'0');
    if (at == first)
        return false;
    value = Saturate(negative ? -sum : sum);
    return true;
}

int HexDigit(QChar c)
{
    if (IsDigit(c))
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// The caller must have matched the two characters of the prefix. Fails when no hexadecimal digit
// follows them; text after the digits is ignored, so "0xFE->MASK" gives 254.
bool ReadHexAfterPrefix(const QString& text, int32_t& value)
{
    long double sum = 0;
    qsizetype at = 2;
    for (; at < text.size() && HexDigit(text[at]) >= 0; ++at)
        sum = sum * 16 + HexDigit(text[at]);
    if (at == 2)
        return false;
    // Too large for the signed result: saturates, so every range refuses it.
    value = Saturate(sum);
    return true;
}

// Trims blanks and control characters at both ends.
QString TrimControls(const QString& text)
{
    qsizetype first = 0, last = text.size();
    while (first < last && text[first].unicode() <= u' ')
        ++first;
    while (last > first && text[last - 1].unicode() <= u' ')
        --last;
    return text.mid(first, last - first);
}

// Rows run from the largest From down to 0.0 and the search goes from the top, so their order must
// be kept.
struct TFadeCodeRow {
    double From;
    int32_t Code;
};
// Fade times of the DALI standard in seconds: the code of the largest time not above the entry.
constexpr TFadeCodeRow FadeTimeRows[] = {
    {90.5, 15}, {64.0, 14}, {45.3, 13}, {32.0, 12}, {22.6, 11}, {16.0, 10}, {11.3, 9}, {8.0, 8},
    {5.7, 7},   {4.0, 6},   {2.8, 5},   {2.0, 4},   {1.4, 3},   {1.0, 2},   {0.7, 1},  {0.0, 0},
};
// Fade rates in steps per second: the code of the largest rate not above the entry.
constexpr TFadeCodeRow FadeRateRows[] = {
    {357.8, 1}, {253.0, 2}, {178.9, 3}, {126.5, 4}, {89.4, 5}, {63.3, 6},  {44.7, 7},
    {31.6, 8},  {22.4, 9},  {15.8, 10}, {11.2, 11}, {7.9, 12}, {5.6, 13},  {4.0, 14}, {0.0, 15},
};

int32_t FadeCode(std::span<const TFadeCodeRow> rows, double value)
{
    return FindRowIf(rows, [value](const TFadeCodeRow& row) { return value >= row.From; })->Code;
}

enum class TConvert { Percent, Kelvin, Xy, FadeTime, FadeRate };

// One entry rule: its real range, refusal, keywords, widths and conversion.
struct TEntryRule {
    // Bounds in the user's unit, before conversion; both ends are accepted.
    double Low, High;
    const char* Refusal;
    const char* RefusalTitle;
    bool KnowsNo;      // "NO" gives -1
    bool KnowsMask;
    bool FadeCode;     // 8-bit only, raw 0..15, "NO" in any case gives 0
    TConvert Convert;
};
constexpr TEntryRule LevelRule{0, 100, "Enter a valid percentage between 0.0 and 100.0 for ", "PERCENTAGE ERROR",
                               true, true, false, TConvert::Percent};
// Differs from LevelRule only in KnowsNo: "NO" matches nothing here, so the old value stays.
constexpr TEntryRule ParameterLevelRule{0, 100, "Enter a valid percentage between 0.0 and 100.0 for ",
                                        "PERCENTAGE ERROR", false, true, false, TConvert::Percent};
// The lower bound of 1 also keeps Convert from dividing by zero.
constexpr TEntryRule KelvinRule{1, 1000000, "Enter a valid KELVIN value between 1.0 and 1000000.0 for ",
                                "KELVIN ERROR", true, true, false, TConvert::Kelvin};
// The upper bound keeps a 16-bit coordinate below MASK: 0.99997 * 65536 truncates to 65534.
constexpr TEntryRule XyRule{0, 0.99997, "Enter a valid XY coordinate value between 0.0 and 0.99997 for ",
                            "XY COORDINATE ERROR", true, true, false, TConvert::Xy};
// KnowsNo is off because the FadeCode flag brings its own "NO", which gives 0 and not -1.
constexpr TEntryRule FadeTimeRule{0, 90.5, "Enter a valid fade time between 0.7 and 90.5 for ", "FADE TIME ERROR",
                                  false, false, true, TConvert::FadeTime};
constexpr TEntryRule FadeRateRule{0, 357.8, "Enter a valid fade time between 2.8 and 357.8 for ", "FADE RATE ERROR",
                                  false, false, true, TConvert::FadeRate};

// The raw ranges by width and their refusal texts.
struct TRawRange {
    int Width;
    int32_t Mask;       // also the top of the raw range
    // Percentages scale to this and so stay below Mask, which has to be entered as the keyword or
    // as a raw number.
    int32_t Full;       // 100 percent
    const char* Refusal;
};
constexpr TRawRange RawRanges[] = {
    {8, 255, 254, "Enter a valid value between 0 and 255 or 0x00 and 0xFF for "},
    {16, 65535, 65279, "Enter a valid value between 0 and 65535 or 0x0000 and 0xFFFF for "},
};
constexpr char FadeCodeRefusal[] = "Enter a valid value between 0 and 15 or 0x00 and 0xF for ";
constexpr char ValueErrorTitle[] = "VALUE ERROR";

// The caller must have checked value against the rule's range. Fractions are cut off: 50.0 percent
// gives 127 in 8 bits and 32639 in 16 bits.
int32_t Convert(TConvert convert, double value, const TRawRange& range)
{
    switch (convert) {
    case TConvert::Percent: return int32_t(value * range.Full / 100);
    case TConvert::Kelvin: {
        const double mirek = range.Width == 16 ? 1000000 / value : 1000000 / value / 256;
        // 4000 kelvin is 250 mirek in 16 bits, but in 8 bits 250 / 256 truncates to 0 and is
        // lifted to 1, because 0 is no valid mirek value. At the other end 1 kelvin gives 1000000
        // mirek and is held at Full, below Mask.
        return std::clamp(int32_t(mirek), 1, range.Full);
    }
    case TConvert::Xy: return int32_t(value * (range.Width == 16 ? 65536 : 256));
    case TConvert::FadeTime: return FadeCode(FadeTimeRows, value);
    case TConvert::FadeRate: return FadeCode(FadeRateRows, value);
    }
    return -1;
}

bool ApplyRule(const TEntryRule& rule, const QString& name, const QString& text, const QString& current,
               int32_t& result, int width, const TDaliRefusalSink& refuse)
{
    // Compared before trimming. An untouched entry must not be parsed, since its displayed text
    // may be rounded and could give a different raw value.
    if (text == current)
        return false;
    const QString trimmed = TrimControls(text);
    const TRawRange* range = FindRow(RawRanges, width, &TRawRange::Width);
    // An unknown width, or a fade entry that is not 8-bit, ends without a message.
    if (!range || (rule.FadeCode && width != 8))
        return false;
    if (rule.FadeCode && trimmed.toUpper() == u"NO") {
        result = 0;
        return true;
    }
    if (rule.KnowsNo && trimmed == u"NO") {
        result = -1;
        return true;
    }
    if (rule.KnowsMask && trimmed == u"MASK") {
        result = range->Mask;
        return true;
    }
    double real = 0;
    // Must come before the integer attempt, which would read "50.0" as raw 50. For an 8-bit level
    // "50.0" is a percentage and gives 127, while "50" is the raw level 50.
    if (ParseRealValue(trimmed, real)) {
        if (!(real >= rule.Low && real <= rule.High)) {
            refuse(QString::fromLatin1(rule.RefusalTitle), QString::fromLatin1(rule.Refusal) + name);
            return false;
        }
        result = Convert(rule.Convert, real, *range);
        return true;
    }
    int32_t raw = 0;
    if (ParseIntegerValue(trimmed, raw)) {
        const int32_t top = rule.FadeCode ? 15 : range->Mask;
        if (raw < 0 || raw > top) {
            refuse(QString::fromLatin1(ValueErrorTitle),
                   QString::fromLatin1(rule.FadeCode ? FadeCodeRefusal : range->Refusal) + name);
            return false;
        }
        result = raw;
        return true;
    }
    // Text that is neither keyword nor number, such as an empty entry, keeps the old value without
    // a message.
    return false;
}

}  // namespace

// Takes only text with a decimal point and leaves whole numbers to ParseIntegerValue. After a
// false return value is 0.
bool ParseRealValue(const QString& text, double& value)
{
    value = 0;
    if (!text.contains(u'.'))
        return false;
    qsizetype start = 0;
    while (start < text.size() && IsSpace(text[start]))
        ++start;
    qsizetype at = start;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-'))
        ++at;
    qsizetype digits = 0;
    while (at < text.size() && IsDigit(text[at]))
        ++at, ++digits;
    if (at < text.size() && text[at] == u'.') {
        ++at;
        while (at < text.size() && IsDigit(text[at]))
            ++at, ++digits;
    }
    // Digits on both sides of the point count together, so ".5" goes on and a lone "." fails.
    if (digits == 0)
        return false;
    if (at < text.size() && (text[at] == u'e' || text[at] == u'E')) {
        qsizetype exponent = at + 1;
        if (exponent < text.size() && (text[exponent] == u'+' || text[exponent] == u'-'))
            ++exponent;
        // An e without digits after it is not an exponent: "1.5e" is read as 1.5.
        if (exponent < text.size() && IsDigit(text[exponent])) {
            at = exponent;
            while (at < text.size() && IsDigit(text[at]))
                ++at;
        }
    }
    // The page's own long forms ("254,0xFE -> 100.00%", "127->50.0%") name the raw value first.
    const QString rest = text.mid(at).trimmed();
    // In "127->50.0%" the scan stops after 127 and finds the arrow, so the text is left for
    // ParseIntegerValue, which gives raw 127. Other trailing text, such as a percent sign, is
    // ignored.
    if (rest.startsWith(u"->") || rest.startsWith(u",0x"))
        return false;
    bool ok = false;
    const double read = QLocale::c().toDouble(text.mid(start, at - start), &ok);
    // A number too large for a double comes back as infinity with ok false. It still counts as
    // read, so the range check refuses "1.0e999"; otherwise the integer attempt would take its
    // leading 1.
    if (!ok && !std::isinf(read))
        return false;
    value = read;
    return true;
}

bool ParseIntegerValue(const QString& text, int32_t& value)
{
    // When no hexadecimal digit follows the prefix, the decimal attempt below takes the leading 0.
    if (text.startsWith(u"0x") && ReadHexAfterPrefix(text, value))
        return true;
    if (ReadDecimal(text, value))
        return true;
    value = 0;
    return false;
}

bool ParseLevelEntry(const QString& name, const QString& text, const QString& current, int32_t& result, int width,
                     const TDaliRefusalSink& refuse)
{
    return ApplyRule(LevelRule, name, text, current, result, width, refuse);
}

bool ParseParameterLevelEntry(const QString& name, const QString& text, const QString& current, int32_t& result,
                              int width, const TDaliRefusalSink& refuse)
{
    return ApplyRule(ParameterLevelRule, name, text, current, result, width, refuse);
}

bool ParseKelvinEntry(const QString& name, const QString& text, const QString& current, int32_t& result, int width,
                      const TDaliRefusalSink& refuse)
{
    return ApplyRule(KelvinRule, name, text, current, result, width, refuse);
}

bool ParseXyEntry(const QString& name, const QString& text, const QString& current, int32_t& result, int width,
                  const TDaliRefusalSink& refuse)
{
    return ApplyRule(XyRule, name, text, current, result, width, refuse);
}

bool ParseFadeTimeEntry(const QString& name, const QString& text, const QString& current, int32_t& result, int width,
                        const TDaliRefusalSink& refuse)
{
    return ApplyRule(FadeTimeRule, name, text, current, result, width, refuse);
}

bool ParseFadeRateEntry(const QString& name, const QString& text, const QString& current, int32_t& result, int width,
                        const TDaliRefusalSink& refuse)
{
    return ApplyRule(FadeRateRule, name, text, current, result, width, refuse);
}

// Has no current text to compare with, so an unchanged entry is converted again.
bool ParseSceneLevelEntry(int sceneNumber, const QString& text, int32_t& result, int width,
                          const TDaliRefusalSink& refuse)
{
    const TRawRange* range = FindRow(RawRanges, width, &TRawRange::Width);
    if (!range)
        return false;
    const QString trimmed = TrimControls(text);
    const QString scene = QStringLiteral("scene ") + QString::number(sceneNumber);
    if (trimmed == u"MASK") {
        result = range->Mask;
        return true;
    }
    double real = 0;
    if (ParseRealValue(trimmed, real)) {
        if (!(real >= 0 && real <= 100)) {
            refuse(QString::fromLatin1(LevelRule.RefusalTitle), QString::fromLatin1(LevelRule.Refusal) + scene);
            return false;
        }
        result = Convert(TConvert::Percent, real, *range);
        return true;
    }
    int32_t raw = 0;
    if (ParseIntegerValue(trimmed, raw)) {
        if (raw < 0 || raw > range->Mask) {
            refuse(QString::fromLatin1(ValueErrorTitle), QString::fromLatin1(range->Refusal) + scene);
            return false;
        }
        result = raw;
        return true;
    }
    // Unreadable text, including "NO" and an empty entry, is accepted as -1. False therefore means
    // an unknown width or a refused number.
    result = -1;
    return true;
}

namespace {

// One parameter edit: its name in refusals, its field and width tag, its text kind and rule.
struct TParameterEntryRow {
    // Index into the array of texts, so it must stay within 0 to 5; the order of the rows is free.
    int Entry;
    const char* Name;
    // Pointers to members let one loop read and write a different lamp field for each row.
    int32_t TDaliLamp::*Value;
    int32_t TDaliLamp::*Width;
    int TextKind;
    const TEntryRule* Rule;
};
constexpr TParameterEntryRow ParameterEntryRows[] = {
    {LampEntryMin, "Minimum", &TDaliLamp::min_value, &TDaliLamp::min_value_dt, 0, &ParameterLevelRule},
    {LampEntryMax, "Maximum", &TDaliLamp::max_value, &TDaliLamp::max_value_dt, 0, &ParameterLevelRule},
    {LampEntryBusFault, "Bus fault", &TDaliLamp::bus_fault_value, &TDaliLamp::bus_fault_value_dt, 0, &ParameterLevelRule},
    {LampEntryPowerUp, "Power up", &TDaliLamp::startup_value, &TDaliLamp::startup_value_dt, 0, &ParameterLevelRule},
    {LampEntryFadeTime, "Fade time", &TDaliLamp::dimming_time, &TDaliLamp::dimming_time_dt, 1, &FadeTimeRule},
    {LampEntryFadeRate, "Fade rate", &TDaliLamp::dimming_rate, &TDaliLamp::dimming_rate_dt, 2, &FadeRateRule},
};

}  // namespace

void ApplyLampParameterEntries(TDaliLamp& lamp, const std::array<QString, 6>& texts, const TDaliRefusalSink& refuse)
{
    // Rows are independent: a refused entry leaves its field alone and the loop goes on, so one
    // call can store some fields and refuse others.
    for (const TParameterEntryRow& row : ParameterEntryRows) {
        const int32_t width = lamp.*row.Width;
        // Built from the stored value, so an entry equal to it is skipped by ApplyRule and the
        // field keeps its exact raw value.
        const QString current = TDaliLamp::ParameterText(row.TextKind, lamp.*row.Value, width);
        int32_t value = 0;
        if (ApplyRule(*row.Rule, QString::fromLatin1(row.Name), texts[size_t(row.Entry)], current, value, width, refuse))
            lamp.*row.Value = value;
    }
}
