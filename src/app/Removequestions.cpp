/*
 * Maps a selected tree node to the kind of item that can be removed there, and a converter or item
 * kind to its confirmation question.
 */
#include "app/Removequestions.h"

const TRemoveQuestion* ConverterRemoveQuestion(int typeCode)
{
    return ModelCatalogue::Entry(typeCode).RemoveQuestion;
}

TRemovableItem RemovableItemOf(int converterTypeCode, int level, int parentImage)
{
    const ModelCatalogueEntry& model = ModelCatalogue::Entry(converterTypeCode);
    if (level == 2) {
        if (model.IsMBus())
            return TRemovableItem::MBusMeter;
        if (model.IsOlderDali())
            return TRemovableItem::DaliLamp;
        if (model.IsEib())
            return TRemovableItem::KnxGroup;
        return TRemovableItem::None;
    }
    // Here the converter alone does not decide: lamps and devices both lie at level 3, so the
    // parent folder's image tells them apart.
    if (level == 3 && model.IsDali2()) {
        if (parentImage == ImgDaliLampsFolder)
            return TRemovableItem::Dali10Lamp;
        if (parentImage == ImgDaliDevicesFolder)
            return TRemovableItem::Dali20Device;
    }
    return TRemovableItem::None;
}

const TRemoveQuestion* ItemRemoveQuestion(TRemovableItem item) { return ItemKindRemoveQuestion(item); }
