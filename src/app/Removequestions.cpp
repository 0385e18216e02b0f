#include "app/Removequestions.h"

#include <array>
#include <initializer_list>

namespace {

struct TCodeRange {
    int First = 1;   // an unused range holds no code
    int Last = 0;
};

struct TConverterQuestionRow {
    TCodeRange Codes[5];
    TRemoveQuestion Question;
};

// The 2S0 converters' caption follows the pattern of the other models.
constexpr TConverterQuestionRow kConverterQuestions[] = {
    {{{0, 1}, {8, 9}, {61, 64}, {117, 126}},
     {"Do you really want to delete this MBUS converter ?", "REMOVE M-BUS CONVERTER", nullptr}},
    {{{2, 3}, {127, 128}}, {"Do you really want to delete this DALI converter ?", "REMOVE DALI CONVERTER", nullptr}},
    {{{5, 5}, {11, 11}, {16, 18}, {66, 66}, {111, 112}},
     {"Do you really want to delete this KNX converter ?", "REMOVE KNX CONVERTER", nullptr}},
    {{{6, 7}, {109, 110}}, {"Do you really want to delete this DMX converter ?", "REMOVE DMX CONVERTER", nullptr}},
    {{{12, 13}, {90, 91}}, {"Do you really want to delete this 2RI converter ?", "REMOVE 2RI CONVERTER", nullptr}},
    {{{14, 15}, {67, 67}, {113, 114}},
     {"Do you really want to delete this ENOCEAN converter ?", "REMOVE ENOCEAN CONVERTER", nullptr}},
    {{{21, 22}, {94, 95}}, {"Do you really want to delete this 1RO converter ?", "REMOVE 1RO CONVERTER", nullptr}},
    {{{29, 30}, {71, 71}, {88, 89}},
     {"Do you really want to delete this 2RTD converter ?", "REMOVE 2RTD CONVERTER", nullptr}},
    {{{31, 32}, {106, 107}}, {"Do you really want to delete this 1LED converter ?", "REMOVE 1LED CONVERTER", nullptr}},
    {{{82, 83}, {92, 93}}, {"Do you really want to delete this 4DI converter ?", "REMOVE 4DI CONVERTER", nullptr}},
    {{{96, 97}}, {"Do you really want to delete this 2RO converter ?", "REMOVE 2RO CONVERTER", nullptr}},
    {{{98, 99}}, {"Do you really want to delete this 2SSR converter ?", "REMOVE 2SSR CONVERTER", nullptr}},
    {{{100, 101}}, {"Do you really want to delete this 4AIU converter ?", "REMOVE 4AIU CONVERTER", nullptr}},
    {{{102, 103}}, {"Do you really want to delete this 4AOU converter ?", "REMOVE 4AOU CONVERTER", nullptr}},
    {{{104, 105}}, {"Do you really want to delete this 2AIU2AOU converter ?", "REMOVE 2AIU2AOU CONVERTER", nullptr}},
    {{{129, 130}}, {"Do you really want to delete this 1S0 converter ?", "REMOVE 1S0 CONVERTER", nullptr}},
    {{{131, 132}}, {"Do you really want to delete this 2S0 converter ?", "REMOVE 2S0 CONVERTER", nullptr}},
    {{{133, 134}}, {"Do you really want to delete this 4DO converter ?", "REMOVE 4DO CONVERTER", nullptr}},
    {{{37, 38}}, {"Do you really want to delete this 16DI8RO module ?", "REMOVE 16DI8RO MODULE", nullptr}},
    {{{39, 40}, {178, 178}, {249, 249}},
     {"Do you really want to delete this 4LED module ?", "REMOVE 4LED MODULE", nullptr}},
    {{{41, 42}, {180, 180}, {251, 251}},
     {"Do you really want to delete this 8RTD module ?", "REMOVE 8RTD MODULE", nullptr}},
    {{{181, 181}, {252, 252}}, {"Do you really want to delete this 8RTD2 module ?", "REMOVE 8RTD2 MODULE", nullptr}},
    {{{43, 44}, {138, 138}}, {"Do you really want to delete this 32DI module ?", "REMOVE 32DI MODULE", nullptr}},
    {{{45, 45}, {176, 176}}, {"Do you really want to delete this 12AIU module ?", "REMOVE 12AIU MODULE", nullptr}},
    {{{49, 49}, {177, 177}}, {"Do you really want to delete this 12AOU module ?", "REMOVE 12AOU MODULE", nullptr}},
    {{{53, 54}, {135, 135}}, {"Do you really want to delete this 14RI module ?", "REMOVE 14RI MODULE", nullptr}},
    {{{55, 55}, {141, 141}}, {"Do you really want to delete this 30DO module ?", "REMOVE 30DO MODULE", nullptr}},
    {{{57, 58}, {145, 145}}, {"Do you really want to delete this 8CO module ?", "REMOVE 8CO MODULE", nullptr}},
    {{{72, 72}, {136, 136}}, {"Do you really want to delete this 48RI module ?", "REMOVE 48RI MODULE", nullptr}},
    {{{74, 74}, {139, 139}}, {"Do you really want to delete this 64DI module ?", "REMOVE 64DI MODULE", nullptr}},
    {{{84, 84}, {142, 142}}, {"Do you really want to delete this 60DO module ?", "REMOVE 60DO MODULE", nullptr}},
    {{{108, 108}}, {"Do you really want to delete this 10SSR module ?", "REMOVE 10SSR MODULE", nullptr}},
    {{{115, 115}}, {"Do you really want to delete this 16DI8PO module ?", "REMOVE 16DI8PO MODULE", nullptr}},
    {{{116, 116}}, {"Do you really want to delete this 8PO module ?", "REMOVE 8PO MODULE", nullptr}},
    {{{151, 151}}, {"Do you really want to delete this 10SSR-1A module ?", "REMOVE 10SSR-1A MODULE", nullptr}},
    {{{152, 152}}, {"Do you really want to delete this 10SSR-3A module ?", "REMOVE 10SSR-3A MODULE", nullptr}},
    {{{153, 153}}, {"Do you really want to delete this 10SSR-6A module ?", "REMOVE 10SSR-6A MODULE", nullptr}},
};

template <class Ranges> bool InRanges(int code, const Ranges& ranges)
{
    for (const TCodeRange& range : ranges)
        if (code >= range.First && code <= range.Last)
            return true;
    return false;
}

bool IsMBusModel(int code)
{
    return InRanges(code, std::initializer_list<TCodeRange>{{0, 1}, {8, 9}, {61, 64}, {117, 126}});
}

} // namespace

const TRemoveQuestion* ConverterRemoveQuestion(int typeCode)
{
    for (const TConverterQuestionRow& row : kConverterQuestions)
        if (InRanges(typeCode, row.Codes))
            return &row.Question;
    return nullptr;
}

TRemovableItem RemovableItemOf(int converterTypeCode, int level, int parentImage)
{
    if (level == 2) {
        if (IsMBusModel(converterTypeCode))
            return TRemovableItem::MBusMeter;
        if (converterTypeCode == 2 || converterTypeCode == 3)
            return TRemovableItem::DaliLamp;
        if (converterTypeCode == 5 || converterTypeCode == 11)
            return TRemovableItem::KnxGroup;
        return TRemovableItem::None;
    }
    if (level == 3 && (converterTypeCode == 127 || converterTypeCode == 128)) {
        if (parentImage == ImgDaliLampsFolder)
            return TRemovableItem::Dali10Lamp;
        if (parentImage == ImgDaliDevicesFolder)
            return TRemovableItem::Dali20Device;
    }
    return TRemovableItem::None;
}

const TRemoveQuestion* ItemRemoveQuestion(TRemovableItem item) { return ItemKindRemoveQuestion(item); }
