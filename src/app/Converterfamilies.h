#pragma once

// The converter families the program knows (the shared ones, then those of the edition's own parts:
// the older build has one more), in one list beside the factory that creates their converters
// (TProjectTree::AddDevice).

#include "comm/Converterfamily.h"

#include <span>

std::span<const TConverterFamily* const> ConverterFamilies();

// The family of the id: one of the list, or one added with AddConverterFamily; null for none.
const TConverterFamily* FindConverterFamily(TFamilyId id);

// The family that creates converters of the type code's model; null when the program creates
// none (not a model of the edition, a model without a class, or a family that is not there).
const TConverterFamily* CreatingFamilyOf(int typeCode);

// A family the program does not ship, known for as long as its owner keeps it (the tests' own
// families, with their catalogue rows: ModelCatalogue::AddExtraRows). A later family with the
// same id hides an earlier one until it is removed.
void AddConverterFamily(const TConverterFamily& family);
void RemoveConverterFamily(const TConverterFamily& family);
