#pragma once

// Converter models and families of a test's own, known to the program while the object lives:
// the rows get catalogue type codes of their own and a family joins the family list, so that a
// test converter never has to stand in for a real model.
//
//   constexpr ModelCatalogueEntry kRows[] = {{0x7E57, 0x1, "TULK-TEST", TestFamilyId, ...}};
//   TScopedTestFamily family(kTestFamily, kRows);
//   TBaseConverter* c = tree.AddDevice(family.TypeCode());

#include "app/Converterfamilies.h"
#include "catalogue/Modelcatalogue.h"

#include <span>

// The id the tests' families use: beyond every family the program ships.
inline constexpr TFamilyId TestFamilyId = TFamilyId(0xF0);

// Catalogue rows alone, for converters that a test constructs itself.
class TScopedModelRows {
public:
    explicit TScopedModelRows(std::span<const ModelCatalogueEntry> rows)
        : FirstTypeCode(ModelCatalogue::AddExtraRows(rows))
    {
    }
    ~TScopedModelRows() { ModelCatalogue::RemoveExtraRows(FirstTypeCode); }
    TScopedModelRows(const TScopedModelRows&) = delete;
    TScopedModelRows& operator=(const TScopedModelRows&) = delete;

    // The type code of the row of that index.
    int TypeCode(int row = 0) const { return FirstTypeCode + row; }

private:
    int FirstTypeCode;
};

// A family with its rows: the factory creates converters of its models.
class TScopedTestFamily : public TScopedModelRows {
public:
    TScopedTestFamily(const TConverterFamily& family, std::span<const ModelCatalogueEntry> rows)
        : TScopedModelRows(rows), Family(family)
    {
        AddConverterFamily(Family);
    }
    ~TScopedTestFamily() { RemoveConverterFamily(Family); }

private:
    const TConverterFamily& Family;
};
