#include "app/Converterfamilies.h"

#include "dali/Dalifamily.h"
#include "io/Iofamily.h"
#include "knx/Knxfamily.h"
#include "legacy/Legacyfamily.h"
#include "mbus/Mbusfamily.h"
#include "platform/Edition.h"
#include "platform/Lookup.h"

#include <algorithm>
#include <vector>

namespace {

// Adding a family: its folder, its descriptor here, and its rows in the model catalogue.
const TConverterFamily* const kFamilies[] = {
    &MBusFamily,
    &DaliFamily,
    &KnxFamily,
    &IoFamily,
};

// The older build also has a family of its own.
const TConverterFamily* const kOlderBuildFamilies[] = {
    &MBusFamily,
    &DaliFamily,
    &KnxFamily,
    &IoFamily,
    &LegacyFamily,
};

std::vector<const TConverterFamily*>& AddedFamilies()
{
    static std::vector<const TConverterFamily*> families;
    return families;
}

} // namespace

std::span<const TConverterFamily* const> ConverterFamilies()
{
    if (Edition().HasZorva12DI8RO)
        return kOlderBuildFamilies;
    return kFamilies;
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
    return family && family->Create ? family : nullptr;
}

void AddConverterFamily(const TConverterFamily& family) { AddedFamilies().push_back(&family); }

void RemoveConverterFamily(const TConverterFamily& family)
{
    auto& added = AddedFamilies();
    added.erase(std::remove(added.begin(), added.end(), &family), added.end());
}
