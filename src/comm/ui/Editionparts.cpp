#include "comm/ui/Editionparts.h"

#include "platform/Edition.h"

#include <array>

namespace {

const TEditionParts kNone{};
// By edition (TEditionId); the parts outlive the program (each main supplies its own constants).
std::array<const TEditionParts*, 2> gParts{};

size_t Slot(TEditionId id) { return id == TEditionId::Older2020 ? 1 : 0; }

} // namespace

void SupplyEditionParts(const TEditionProfile& edition, const TEditionParts& parts)
{
    gParts[Slot(edition.Id)] = &parts;
}

const TEditionParts& EditionParts()
{
    const TEditionParts* parts = gParts[Slot(Edition().Id)];
    return parts ? *parts : kNone;
}
