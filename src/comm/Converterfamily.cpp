/*
 * Makes a converter by finding the model class in the family's own table and calling that row's
 * create function.
 */
#include "comm/Converterfamily.h"

#include "platform/Lookup.h"

TBaseConverter* CreateConverterOfClass(std::span<const TConverterClass> classes, TModelClass modelClass,
                                       int typeCode)
{
    const TConverterClass* entry = FindRow(classes, modelClass, &TConverterClass::Class);
    return entry ? entry->Create(typeCode) : nullptr;
}
