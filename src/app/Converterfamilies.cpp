/*
 * Finds converter families by id and tells which one can create converters for a model. The
 * built-in list, joined with the edition's own families, is kept apart from the list that
 * AddConverterFamily fills at run time; ConverterFamilies returns only the former.
 * FindConverterFamily searches the run-time list first, and CreatingFamilyOf relies on it. Entries
 * are plain pointers, so an added family must stay alive until it is removed.
 */
#include "app/Converterfamilies.h"

#include "comm/ui/Editionparts.h"
#include "dali/Dalifamily.h"
#include "io/Iofamily.h"
#include "knx/Knxfamily.h"
#include "mbus/Mbusfamily.h"
#include "platform/Lookup.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// Adding a family: its folder, its descriptor here, and its rows in the model catalogue.
const TConverterFamily* const kFamilies[] = {
    &MBusFamily,
    &DaliFamily,
    &KnxFamily,
    &IoFamily,
};

// Built on first use, so it is ready whenever the first family is added.
std::vector<const TConverterFamily*>& AddedFamilies()
{
    static std::vector<const TConverterFamily*> families;
    return families;
}

} // namespace

std::span<const TConverterFamily* const> ConverterFamilies()
{
    // The edition's own families (the older build's) follow the shared ones.
    const std::span<const TConverterFamily* const> own = EditionParts().Families;
    if (own.empty())
        return kFamilies;
    static std::vector<const TConverterFamily*> all;
    static const TConverterFamily* const* listed = nullptr;
    // The joined list is rebuilt only when the edition's array is a different one; otherwise
    // repeated calls share it.
    if (listed != own.data()) {
        all.assign(std::begin(kFamilies), std::end(kFamilies));
        all.insert(all.end(), own.begin(), own.end());
        listed = own.data();
    }
    return all;
}

const TConverterFamily* FindConverterFamily(TFamilyId id)
{
    const auto& added = AddedFamilies();
    for (auto it = added.rbegin(); it != added.rend(); ++it)
        if ((*it)->Id == id)
            return *it;
    const auto* family = FindRowIf(ConverterFamilies(), [id](const TConverterFamily* f) { return f->Id == id; });
    return family ? *family : nullptr;
}

const TConverterFamily* CreatingFamilyOf(int typeCode)
{
    const ModelCatalogueEntry& model = ModelCatalogue::Entry(typeCode);
    if (!model.IsCreatable())
        return nullptr;
    const TConverterFamily* family = FindConverterFamily(model.Family);
    // A family without a Create function counts as none.
    return family && family->Create ? family : nullptr;
}

void AddConverterFamily(const TConverterFamily& family) { AddedFamilies().push_back(&family); }

void RemoveConverterFamily(const TConverterFamily& family)
{
    auto& added = AddedFamilies();
    // Compares addresses, not ids: other families with the same id stay, and an unknown one
    // changes nothing.
    added.erase(std::remove(added.begin(), added.end(), &family), added.end());
}
