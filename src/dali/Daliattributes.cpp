#include "dali/Daliattributes.h"

#include "platform/Xmlvalues.h"

#include <QHash>

namespace {

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Where the decimal number at the end of the text starts; -1 when it does not end in one or the
// number is not written as the writers write it (a leading zero) or has more digits than any
// count needs.
qsizetype NumberAtEnd(QStringView text)
{
    qsizetype start = text.size();
    while (start > 0 && IsDigit(text[start - 1]))
        --start;
    const qsizetype digits = text.size() - start;
    if (digits == 0 || digits > 4 || (digits > 1 && text[start] == u'0'))
        return -1;
    return start;
}

int NumberOf(QStringView digits)
{
    int value = 0;
    for (const QChar c : digits)
        value = value * 10 + (c.unicode() - u'0');
    return value;
}

} // namespace

TDaliAttributeNames::TDaliAttributeNames(std::vector<TForm> forms) : Forms(std::move(forms))
{
    size_t size = 16;
    while (size < 2 * Forms.size())
        size *= 2;
    Slots.assign(size, -1);
    for (size_t k = 0; k < Forms.size(); ++k) {
        const TForm& f = Forms[k];
        Stems.push_back(QString::fromLatin1(f.Stem));
        size_t s = SlotOf(Stems.back(), f.Indexes);
        while (Slots[s] >= 0)
            s = (s + 1) & (size - 1);
        Slots[s] = int(k);
        if (f.Required)
            for (int i = 0; i < f.Count; ++i)
                for (int j = 0; j < f.Count2; ++j)
                    Required.push_back(f.First + i * f.Step + j * f.Step2);
    }
    std::sort(Required.begin(), Required.end());
}

size_t TDaliAttributeNames::SlotOf(QStringView stem, int indexes) const
{
    return (qHash(stem, QHashSeed::globalSeed()) + size_t(indexes)) & (Slots.size() - 1);
}

const TDaliAttributeNames::TForm* TDaliAttributeNames::FindForm(QStringView stem, int indexes) const
{
    for (size_t s = SlotOf(stem, indexes); Slots[s] >= 0; s = (s + 1) & (Slots.size() - 1)) {
        const auto k = size_t(Slots[s]);
        if (Forms[k].Indexes == indexes && Stems[k] == stem)
            return &Forms[k];
    }
    return nullptr;
}

TDaliAttributeNames::TName TDaliAttributeNames::Find(QStringView name) const
{
    const auto found = [](const TForm& f, int i, int j) {
        return TName{f.First + i * f.Step + j * f.Step2, f.Rule, f.Row, i, j};
    };
    // A fixed name may end in digits too ("D20_device_cfg3").
    if (const TForm* f = FindForm(name, 0))
        return found(*f, 0, 0);
    const qsizetype last = NumberAtEnd(name);
    if (last < 0)
        return {};
    const int j = NumberOf(name.mid(last));
    if (const TForm* f = FindForm(name.left(last), 1); f && j < f->Count)
        return found(*f, j, 0);
    // stem + i + "_" + j
    if (last < 2 || name[last - 1] != u'_')
        return {};
    const QStringView head = name.left(last - 1);
    const qsizetype first = NumberAtEnd(head);
    if (first < 0)
        return {};
    const int i = NumberOf(head.mid(first));
    if (const TForm* f = FindForm(head.left(first), 2); f && i < f->Count && j < f->Count2)
        return found(*f, i, j);
    return {};
}

QString TDaliAttributeNames::NameOf(int place) const
{
    for (const TForm& f : Forms)
        for (int i = 0; i < f.Count; ++i)
            for (int j = 0; j < f.Count2; ++j)
                if (f.First + i * f.Step + j * f.Step2 == place) {
                    QString name = QLatin1StringView(f.Stem);
                    if (f.Indexes > 0)
                        name += QString::number(i);
                    if (f.Indexes > 1)
                        name += QLatin1Char('_') + QString::number(j);
                    return name;
                }
    return {};
}

void RefuseMissingDaliAttribute(const TXmlElement& element, const QString& name)
{
    // The element has no attribute of that name, so this raises, in the words of every reader.
    XmlRequiredAttributeView(element, name);
    throw EXmlError(QStringLiteral("%1: attribute \"%2\" is missing").arg(XmlWhere(element), name));
}

int64_t DaliInteger(const TXmlElement& element, const TDaliAttribute& attribute, int64_t min, int64_t max)
{
    if (const std::optional<int64_t> value = ParseIntegerText(attribute.Text); value && *value >= min && *value <= max)
        return *value;
    // XmlInteger reads the same text by the same rules and raises with its words.
    return XmlInteger(element, attribute.Key, min, max);
}
