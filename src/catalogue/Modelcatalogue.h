#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>
#include <span>

// One row of the model catalogue: what a device of the model reports in identification registers
// 65200 (family) and 65201 (variant), and the model name. The name is also the default converter
// name, the model part of the caption and the "typename" attribute of the project file.
struct ModelCatalogueEntry {
    quint32 FamilyId;
    quint32 VariantId;
    const char* Name;
};

// The constant table of every converter model, compiled in. Rows 0 to 280 are the current model
// list (row index = type code), row 281 its end row "TULK-GENERIC" (also the type code of an
// unidentified device), rows 282 to 338 the old list that very old project files number by
// (old code n is row 282 + n), row 339 the old list's end row.
//
// The older build keeps type codes in 8 bits: its view of the current list ends at
// Edition().LastTypeCode (116), and the code after it stands for an unidentified device. Every
// lookup below reads the view of the edition in force.
class ModelCatalogue {
public:
    static constexpr int CurrentEndRow = 281;
    static constexpr int OldListFirstRow = 282;
    static constexpr int OldListCount = 57;
    static constexpr int OldEndRow = OldListFirstRow + OldListCount;   // 339
    static constexpr int RowCount = OldEndRow + 1;                     // 340
    static constexpr quint32 EndMark = 0xFFFFFFFFu;

    // The whole array, all 340 rows, independent of the edition.
    static std::span<const ModelCatalogueEntry> Rows();

    // The edition's view: last model type code (280, or 116 in the older build) and the type
    // code of an unidentified generic device (281, or 117).
    static int LastTypeCode();
    static int GenericTypeCode();
    static bool IsModelTypeCode(int typeCode);   // 0..LastTypeCode()

    // The row of a type code in the edition's view. The generic code, and any code outside the
    // view, give the end row, whose identification (0xFFFFFFFF) never equals a device's.
    static const ModelCatalogueEntry& Entry(int typeCode);

    // Name column of a row: a model type code of the view, the generic code ("TULK-GENERIC"),
    // or a row of the old list (282 + old code) or its end rows. Anything else gives "".
    static QString ModelName(int row);
    // Name of an old type code (0..56, row 282 + n); "" outside the old list.
    static QString OldModelName(int oldTypeCode);

    // First row among the view's models whose family and variant equal the two values;
    // GenericTypeCode() when none does.
    static int FindByIdentification(quint32 familyId, quint32 variantId);

    // Search by name, exactly and case-sensitively, over the view's models only (never the old
    // list). A name that occurs twice in the view counts only on the row equal to the expected
    // type code (the project file's "type"); with no expected type code the first row of the
    // name wins. -1 when nothing is found.
    static int FindByTypeName(const QString& name, std::optional<int> expectedTypeCode = std::nullopt);
};
