/*
 * Offers the I/O modules and DMX gateways to the program as one converter family: IoFamily carries
 * a creation function that hands a constant table, the wanted model class and the type code to
 * CreateConverterOfClass.
 */
#include "io/Iofamily.h"

#include "io/Bigioconverter.h"
#include "io/Dmxconverter.h"
#include "io/_1ledconverter.h"
#include "io/_1roconverter.h"
#include "io/_2riconverter.h"
#include "io/_2rtdconverter.h"
#include "io/_4diconverter.h"
#include "io/_slimioconverter.h"

namespace {

// The DMX gateways built as SLIM IO modules are SLIM IO converters that know their model.
constexpr TConverterClass kClasses[] = {
    {TModelClass::Dmx, &CreateConverterOf<TDMXConverter>},
    {TModelClass::TwoRI, &CreateConverterOf<T2RIConverter>},
    {TModelClass::FourDI, &CreateConverterOf<T4DIConverter>},
    {TModelClass::OneRO, &CreateConverterOf<T1ROConverter>},
    {TModelClass::TwoRTD, &CreateConverterOf<T2RTDConverter>},
    {TModelClass::OneLED, &CreateConverterOf<T1LEDConverter>},
    {TModelClass::SlimIO, &CreateConverterOf<TSLIMIOConverter>},
    {TModelClass::SlimIODmx, &CreateConverterOf<TSLIMIOConverter>},
    {TModelClass::BigIO, &CreateConverterOf<TBIGIOConverter>},
};

TBaseConverter* Create(TModelClass modelClass, int typeCode)
{
    return CreateConverterOfClass(kClasses, modelClass, typeCode);
}

} // namespace

// A const object at namespace scope is private to its file by default; the extern declaration in
// the included header is what lets other files link to it.
const TConverterFamily IoFamily{
    .Id = TFamilyId::Io,
    .Name = "I/O modules",
    .Create = &Create,
};
