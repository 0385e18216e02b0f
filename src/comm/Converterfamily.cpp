#include "comm/Converterfamily.h"

TBaseConverter* CreateConverterOfClass(std::span<const TConverterClass> classes, TModelClass modelClass,
                                       int typeCode)
{
    for (const TConverterClass& entry : classes)
        if (entry.Class == modelClass)
            return entry.Create(typeCode);
    return nullptr;
}
