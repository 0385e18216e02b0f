#include "app/Removequestions.h"

namespace {

constexpr TRemoveQuestion kMeterQuestion{"Do you really want to delete this MBUS meter ?", "REMOVE M-BUS METER",
                                         "Removing m-bus meter"};
constexpr TRemoveQuestion kLampQuestion{"Do you really want to delete this DALI lamp ?", "REMOVE DALI LAMP",
                                        "Removing dali lamp"};
constexpr TRemoveQuestion kGroupQuestion{"Do you really want to delete this EIB/KNX group ?", "REMOVE KNX GROUP",
                                         "Removing knx group"};
constexpr TRemoveQuestion kDali10Question{"Do you really want to delete this DALI 1.0 lamp ?",
                                          "REMOVE DALI 1.0 LAMP", "Removing dali 1.0 lamp"};
constexpr TRemoveQuestion kDali20Question{"Do you really want to delete this DALI 2.0 device ?",
                                          "REMOVE DALI 2.0 DEVICE", "Removing dali 2.0 device"};

} // namespace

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
    if (level == 3 && model.IsDali2()) {
        if (parentImage == 3)
            return TRemovableItem::Dali10Lamp;
        if (parentImage == 4)
            return TRemovableItem::Dali20Device;
    }
    return TRemovableItem::None;
}

const TRemoveQuestion* ItemRemoveQuestion(TRemovableItem item)
{
    switch (item) {
    case TRemovableItem::MBusMeter: return &kMeterQuestion;
    case TRemovableItem::DaliLamp: return &kLampQuestion;
    case TRemovableItem::KnxGroup: return &kGroupQuestion;
    case TRemovableItem::Dali10Lamp: return &kDali10Question;
    case TRemovableItem::Dali20Device: return &kDali20Question;
    case TRemovableItem::None: break;
    }
    return nullptr;
}
