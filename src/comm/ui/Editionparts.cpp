#include "comm/ui/Editionparts.h"

#include "catalogue/Modelcatalogue.h"
#include "comm/Converterfamily.h"
#include "platform/Edition.h"

#include <algorithm>
#include <array>

namespace {

const TEditionParts kNone{};
// By edition (TEditionId); the parts outlive the program (each main supplies its own constants).
std::array<const TEditionParts*, 2> gParts{};

size_t Slot(TEditionId id) { return id == TEditionId::Older2020 ? 1 : 0; }

bool Supplied(TFamilyId id)
{
    const auto families = EditionParts().Families;
    return std::any_of(families.begin(), families.end(), [id](const TConverterFamily* f) { return f->Id == id; });
}

} // namespace

void SupplyEditionParts(const TEditionProfile& edition, const TEditionParts& parts)
{
    gParts[Slot(edition.Id)] = &parts;
    // The supplied family alone decides whether its models are made: the catalogue reads their
    // rows whole exactly then.
    ModelCatalogue::SetSuppliedFamilyQuery(&Supplied);
}

const TEditionParts& EditionParts()
{
    const TEditionParts* parts = gParts[Slot(Edition().Id)];
    return parts ? *parts : kNone;
}
