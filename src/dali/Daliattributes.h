#pragma once

// The readers of the DALI records' elements ("dalilamp", "dali20device", the gateway's own
// attributes) walk the attributes an element has, rather than asking for every name a full
// element could have: a DALI-2 device's element may carry 2,026 names and a lamp's 536, while
// most carry a few. Each name is told by one look into a table of its forms, and the element's
// attributes are then taken in the order the records have always been read in, so that an
// element with several faults is refused for the same one, in the same words, as ever.

#include <QString>
#include <QStringView>
#include <QVarLengthArray>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/Xmlreader.h"

// The attribute names a record's element may carry: fixed names ("caption"), names of one index
// ("scene7", "instance_type_12") and of two ("M_3_255", "DT8_Scene_15_14"), indexes written as
// decimal numbers without leading zeros, below their counts. Each name has its place in the
// reader's order. A name is told by parsing its indexes off and looking its stem up in a hash
// table that holds only the readers' own stems: a look takes the same few steps whatever names a
// file holds.
class TDaliAttributeNames {
public:
    // One form of names: the stem with 0, 1 or 2 indexes (two joined by "_"). The name of indexes
    // i < Count and j < Count2 takes place First + i * Step + j * Step2 and the reader's rule Rule
    // with row Row of that rule's table. A required name that is missing refuses the element.
    struct TForm {
        const char* Stem;
        int Indexes = 0;
        int Count = 1;
        int Count2 = 1;
        int First = 0;
        int Step = 0;
        int Step2 = 0;
        int Rule = 0;
        int Row = 0;
        bool Required = false;
    };
    // What a name is: its place (-1 for a name of no form), rule, row and indexes.
    struct TName {
        int Place = -1;
        int Rule = 0;
        int Row = 0;
        int I = 0;
        int J = 0;
    };

    explicit TDaliAttributeNames(std::vector<TForm> forms);

    TName Find(QStringView name) const;
    // The places of the required names, in order, and the name of a place.
    const std::vector<int>& RequiredPlaces() const { return Required; }
    QString NameOf(int place) const;

private:
    const TForm* FindForm(QStringView stem, int indexes) const;
    size_t SlotOf(QStringView stem, int indexes) const;

    std::vector<TForm> Forms;
    std::vector<QString> Stems;  // of the forms
    std::vector<int> Slots;      // open addressing, a power of two long: form numbers, -1 where free
    std::vector<int> Required;
};

// One attribute of an element, told by its name.
struct TDaliAttribute {
    TDaliAttributeNames::TName Name;
    QStringView Key;
    QStringView Text;
};

// Raises the refusal of a missing required attribute (XmlRequiredAttribute's words).
[[noreturn]] void RefuseMissingDaliAttribute(const TXmlElement& element, const QString& name);

// Calls take(attribute) for every attribute of the element whose name has a form, in the order of
// their places; a required name that comes before the next one present, or after the last, and is
// missing refuses the element there. Names of no form are passed over.
template <class F> void ReadDaliAttributes(const TXmlElement& element, const TDaliAttributeNames& names, F&& take)
{
    struct TFound {
        TDaliAttributeNames::TName Name;
        int Attribute;
    };
    QVarLengthArray<TFound, 64> found;
    const int count = element.attributeCount();
    for (int k = 0; k < count; ++k)
        if (const TDaliAttributeNames::TName name = names.Find(element.attributeName(k)); name.Place >= 0)
            found.append({name, k});
    const auto byPlace = [](const TFound& a, const TFound& b) { return a.Name.Place < b.Name.Place; };
    if (!std::is_sorted(found.begin(), found.end(), byPlace))
        std::sort(found.begin(), found.end(), byPlace);
    const std::vector<int>& required = names.RequiredPlaces();
    auto next = required.begin();
    for (const TFound& f : found) {
        if (next != required.end() && *next < f.Name.Place)
            RefuseMissingDaliAttribute(element, names.NameOf(*next));
        if (next != required.end() && *next == f.Name.Place)
            ++next;
        take(TDaliAttribute{f.Name, element.attributeName(f.Attribute), element.attributeValue(f.Attribute)});
    }
    if (next != required.end())
        RefuseMissingDaliAttribute(element, names.NameOf(*next));
}

// The attribute's integer, refused as XmlInteger refuses it, in its words, when it is not one or
// lies outside [min, max].
int64_t DaliInteger(const TXmlElement& element, const TDaliAttribute& attribute,
                    int64_t min = std::numeric_limits<int64_t>::min(), int64_t max = std::numeric_limits<int64_t>::max());
