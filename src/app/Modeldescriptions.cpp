#include "app/Modeldescriptions.h"

#include "mbus/Mbusconverter.h"

#include <QLocale>
#include <initializer_list>

namespace {

// ---- M-Bus models: the text carries the model's limits ------------------------------------------

enum class TMBusLimit { Datapoints, Registers };

struct TMBusDescriptionRow {
    int First;
    int Last;
    const char* Interface;
    TMBusLimit Limit;
};

constexpr TMBusDescriptionRow kMBusDescriptions[] = {
    {0, 1, "MODBUS/RTU", TMBusLimit::Datapoints},
    {8, 9, "MODBUS/RTU", TMBusLimit::Datapoints},
    {61, 64, "MODBUS/TCP Ethernet", TMBusLimit::Datapoints},
    {117, 121, "MODBUS/RTU", TMBusLimit::Registers},
    {122, 126, "MODBUS/TCP Ethernet", TMBusLimit::Registers},
};

// ---- every other described model: designation, interface, word, capability ---------------------

struct TDescriptionRow {
    int TypeCode;
    const char* Designation;
    const char* Interface;
    const char* Word;        // "module" or "converter"
    const char* Capability;  // "" for none
};

// Rows as the product list gives them, texts exactly as the devices are sold ("Etnernet",
// "Solid", "relays outputs" included).
constexpr TDescriptionRow kDescriptions[] = {
    {2, "Old DALI", "MODBUS/RTU", "converter", "for 64 DALI lamps"},
    {3, "Old DALI", "ASCII", "converter", "for 64 DALI lamps"},
    {127, "DALI1.0+2.0", "MODBUS/RTU+ASCII", "converter", "for 64 DALI lamps"},
    {128, "DALI1.0+2.0", "MODBUS/TCP Etnernet", "converter", "for 64 DALI lamps"},
    {5, "Old KNX", "MODBUS/RTU", "module", ""},
    {11, "Old KNX", "ASCII", "module", ""},
    {6, "DMX512", "MODBUS/RTU", "module", "for up to 512 DMX lamps"},
    {7, "DMX512", "ASCII", "module", "for up to 512 DMX lamps"},
    {109, "DMX512", "MODBUS/RTU+ASCII", "module", "for up to 512 DMX lamps"},
    {110, "DMX512", "MODBUS/TCP Ethernet", "module", "for up to 512 DMX lamps"},
    {12, "2RI", "MODBUS/RTU+ASCII", "module", "with 2 relay inputs"},
    {13, "2RI", "ASCII", "module", "with 2 relay inputs"},
    {90, "2RI", "MODBUS/RTU+ASCII", "module", "with 2 relay inputs"},
    {91, "2RI", "MODBUS/TCP Ethernet", "module", "with 2 relay inputs"},
    {82, "4DI", "MODBUS/RTU+ASCII", "module", "with 4 digital inputs"},
    {83, "4DI", "ASCII", "module", "with 4 digital inputs"},
    {92, "4DI", "MODBUS/RTU+ASCII", "module", "with 4 digital inputs"},
    {93, "4DI", "MODBUS/TCP Ethernet", "module", "with 4 digital inputs"},
    {21, "1RO", "MODBUS/RTU+ASCII", "module", "with 1 relay output"},
    {22, "1RO", "ASCII", "module", "with 1 relay output"},
    {94, "1RO", "MODBUS/RTU+ASCII", "module", "with 1 relay output"},
    {95, "1RO", "MODBUS/TCP Ethernet", "module", "with 1 relay output"},
    {96, "2RO", "MODBUS/RTU+ASCII", "module", "with 2 relay outputs"},
    {97, "2RO", "MODBUS/TCP Ethernet", "module", "with 2 relay outputs"},
    {98, "2SSR", "MODBUS/RTU+ASCII", "module", "with 2 solid state relay outputs"},
    {99, "2SSR", "MODBUS/TCP Ethernet", "module", "with 2 Solid state relay outputs"},
    {133, "4DO", "MODBUS/RTU+ASCII", "module", "with 4 digital outputs"},
    {134, "4DO", "MODBUS/TCP Ethernet", "module", "with 4 digital outputs"},
    {100, "4AIU", "MODBUS/RTU+ASCII", "module", "with 4 analog inputs for -10..0..+10V= signals"},
    {101, "4AIU", "MODBUS/TCP Ethernet", "module", "with 4 analog inputs for -10..0..+10V= signals"},
    {102, "4AOU", "MODBUS/RTU+ASCII", "module", "with 4 analog outputs for -10..0..+10V= signals"},
    {103, "4AOU", "MODBUS/TCP Ethernet", "module", "with 4 analog outputs for -10..0..+10V= signals"},
    {104, "2AIU2AOU", "MODBUS/RTU+ASCII", "module", "with 2 analog inputs+2 outputs for 0..+10V= signals"},
    {105, "2AIU2AOU", "MODBUS/TCP Ethernet", "module", "with 2 analog inputs+2 outputs for 0..+10V= signals"},
    {16, "KNX", "MODBUS/RTU", "module", ""},
    {17, "KNX", "ASCII", "module", ""},
    {111, "KNX", "MODBUS/RTU+ASCII", "module", ""},
    {112, "KNX", "MODBUS/TCP Ethernet", "module", ""},
    {66, "KNX", "MODBUS/TCP Ethernet", "converter", ""},
    {14, "ENOCEAN", "MODBUS/RTU", "module", ""},
    {15, "ENOCEAN", "ASCII", "module", ""},
    {67, "ENOCEAN", "MODBUS/TCP Ethernet", "module", ""},
    {113, "ENOCEAN", "MODBUS/RTU+ASCII", "module", ""},
    {114, "ENOCEAN", "MODBUS/TCP Ethernet", "module", ""},
    {31, "1LED", "MODBUS/RTU+ASCII", "module", "with 3 PWM LED channels"},
    {32, "1LED", "ASCII", "module", "with 3 PWM LED channels"},
    {106, "1LED", "MODBUS/RTU+ASCII", "module", "with 3 PWM LED channels"},
    {107, "1LED", "MODBUS/TCP Ethernet", "module", "with 3 PWM LED channels"},
    {39, "4LED", "MODBUS/RTU", "module", "with 12 PWM LED channels organized in 4 LED groups"},
    {40, "4LED", "ASCII", "module", "with 12 PWM LED channels organized in 4 LED groups"},
    {249, "4LED", "MODBUS/RTU", "module", "with 12 PWM LED channels organized in 4 LED groups"},
    {178, "4LED", "MODBUS/TCP Ethernet", "module", "with 12 PWM LED channels organized in 4 LED groups"},
    {29, "2RTD", "MODBUS/RTU+ASCII", "module", "for 2 PT or NI temperature sensors"},
    {30, "2RTD", "ASCII", "module", "for 2 PT or NI temperature sensors"},
    {71, "2RTD", "MODBUS/TCP Ethernet", "module", "for 2 PT or NI temperature sensors"},
    {88, "2RTD", "MODBUS/RTU+ASCII", "module", "for 2 PT or NI temperature sensors"},
    {89, "2RTD", "MODBUS/TCP Ethernet", "module", "for 2 PT or NI temperature sensors"},
    {115, "16DI8PO", "MODBUS/RTU", "module", "with 16 DIs 12-48Vdc and 8ROs 250Vac, 16A, 200\u00b5F"},
    {116, "8PO", "MODBUS/RTU", "module", "with 8ROs 250Vac, 16A, 200\u00b5F"},
    {37, "16DI8RO", "MODBUS/RTU", "module", "with 16 DIs 12-48Vdc and 8ROs 250Vac, 16A, 200\u00b5F"},
    {38, "16DI8RO", "ASCII", "module", "with 16 DIs 12-48Vdc and 8ROs 250Vac, 16A, 200\u00b5F"},
    {53, "14RI", "MODBUS/RTU+ASCII", "module", "with 14 DIs 12Vac/dc-250Vac/dc"},
    {54, "14RI", "MODBUS/RTU+ASCII", "module", "with 14 DIs 12Vac/dc-250Vac/dc"},
    {135, "14RI", "MODBUS/TCP+ASCII", "module", "with 14 DIs 12Vac/dc-250Vac/dc"},
    {43, "32DI", "MODBUS/RTU+ASCII", "module", "with 32 DIs 12-48Vdc"},
    {44, "32DI", "MODBUS/RTU+ASCII", "module", "with 32 DIs 12-48Vdc"},
    {138, "32DI", "MODBUS/TCP+ASCII", "module", "with 32 DIs 12-48Vdc"},
    {72, "48RI", "MODBUS/RTU+ASCII", "module", "with 48 DIs 12Vac/dc-250Vac/dc"},
    {136, "48RI", "MODBUS/TCP+ASCII", "module", "with 48 DIs 12Vac/dc-250Vac/dc"},
    {74, "64DI", "MODBUS/RTU+ASCII", "module", "with 64 DIs 12-48Vdc"},
    {139, "64DI", "MODBUS/TCP+ASCII", "module", "with 64 DIs 12-48Vdc"},
    {57, "8CO", "MODBUS/RTU", "module", "with 8 relay outputs 30Vdc,250Vac,8A"},
    {58, "8CO", "MODBUS/RTU", "module", "with 8 relay outputs 30Vdc,250Vac,8A"},
    {145, "8CO", "MODBUS/TCP", "module", "with 8 relay outputs 30Vdc,250Vac,8A"},
    {55, "30DO", "MODBUS/RTU", "module", "with 30 high side outputs <30Vdc"},
    {141, "30DO", "MODBUS/TCP", "module", "with 30 high side outputs <30Vdc"},
    {84, "60DO", "MODBUS/RTU", "module", "with 60 high side outputs <30Vdc"},
    {142, "60DO", "MODBUS/TCP", "module", "with 60 high side outputs <30Vdc"},
    {41, "8RTD", "MODBUS/RTU", "module", "with 8 sensor inputs for PT and NI sensors"},
    {42, "8RTD", "MODBUS/RTU", "module", "with 8 sensor inputs for PT and NI sensors"},
    {180, "8RTD", "MODBUS/TCP", "module", "with 8 sensor inputs for PT and NI sensors"},
    {181, "8RTD", "MODBUS/TCP", "module", "with 8 sensor inputs for PT and NI sensors"},
    {251, "8RTD", "MODBUS/RTU", "module", "with 8 sensor inputs for PT and NI sensors"},
    {252, "8RTD", "MODBUS/RTU", "module", "with 8 sensor inputs for PT and NI sensors"},
    {108, "10SSR", "MODBUS/RTU", "module", "with 10 solid state relays outputs"},
    {151, "10SSR", "MODBUS/TCP", "module", "with 10 solid state relays outputs,1A"},
    {152, "10SSR", "MODBUS/TCP", "module", "with 10 solid state relays outputs,3A"},
    {153, "10SSR", "MODBUS/TCP", "module", "with 10 solid state relays outputs,6A"},
    {45, "12AIU", "MODBUS/RTU", "module", "with 12 voltage inputs for -10..0..+10V= signals"},
    {176, "12AIU", "MODBUS/TCP", "module", "with 12 voltage inputs for -10..0..+10V= signals"},
    {49, "12AOU", "MODBUS/RTU", "module", "with 12 voltage outputs for -10..0..+10V= signals"},
    {177, "12AOU", "MODBUS/TCP", "module", "with 12 voltage outputs for -10..0..+10V= signals"},
    {129, "1S0", "MODBUS/RTU+ASCII", "module", "with 1 S0 counter input"},
    {130, "1S0", "MODBUS/TCP Ethernet", "module", "with 1 S0 counter input"},
    {131, "1S0", "MODBUS/RTU+ASCII", "module", "with 2 S0 counter inputs"},
    {132, "1S0", "MODBUS/TCP Ethernet", "module", "with 2 S0 counter inputs"},
};

constexpr int KnxMbMasterTypeCode = 18;

const TMBusDescriptionRow* MBusRow(int typeCode)
{
    for (const TMBusDescriptionRow& row : kMBusDescriptions)
        if (typeCode >= row.First && typeCode <= row.Last)
            return &row;
    return nullptr;
}

const TDescriptionRow* DescriptionRow(int typeCode)
{
    for (const TDescriptionRow& row : kDescriptions)
        if (row.TypeCode == typeCode)
            return &row;
    return nullptr;
}

} // namespace

QString ModelDescription(int typeCode, int maxMeters, int maxDatapoints, int maxModbusRegisters)
{
    if (const TMBusDescriptionRow* row = MBusRow(typeCode)) {
        const bool registers = row->Limit == TMBusLimit::Registers;
        return QStringLiteral("MBUS to %1 converter for %2 meters (%3 %4)")
            .arg(QLatin1String(row->Interface))
            .arg(maxMeters)
            .arg(registers ? maxModbusRegisters : maxDatapoints)
            .arg(registers ? QStringLiteral("registers") : QStringLiteral("variables(old)"));
    }
    if (typeCode == KnxMbMasterTypeCode)
        return QStringLiteral("KNX to MODBUS/RTU MASTER module");
    const TDescriptionRow* row = DescriptionRow(typeCode);
    if (!row)
        return QString();
    QString text = QString::fromUtf8(row->Designation) + QStringLiteral(" to ")
                   + QString::fromUtf8(row->Interface) + QLatin1Char(' ') + QString::fromUtf8(row->Word);
    if (*row->Capability)
        text += QLatin1Char(' ') + QString::fromUtf8(row->Capability);
    return text;
}

QString ModelDescription(const TBaseConverter& converter)
{
    const int typeCode = converter.GetTypeCode();
    if (MBusRow(typeCode)) {
        const auto& mbus = static_cast<const TMBusConverter&>(converter);
        return ModelDescription(typeCode, mbus.MaxMeters(), mbus.MaxDatapoints(), mbus.MaxModbusRegisters());
    }
    return ModelDescription(typeCode, 0, 0, 0);
}

bool HasModelDescription(int typeCode)
{
    return MBusRow(typeCode) || typeCode == KnxMbMasterTypeCode || DescriptionRow(typeCode);
}

bool ShowsDali2Settings(const QString& version)
{
    // Ordinal comparison as the gateway firmware texts were always compared: "10.0.0" counts as
    // below "5.0.0".
    return version != QLatin1String("????") && QString::compare(version, QLatin1String("5.0.0")) >= 0;
}

QStringList WatchdogTargetItems()
{
    QStringList items{QStringLiteral("No action"), QStringLiteral("All lamps")};
    for (int g = 1; g <= 16; ++g)
        items << QStringLiteral("Lamp group %1").arg(g);
    for (int a = 1; a <= 64; ++a)
        items << QStringLiteral("Lamp address %1").arg(a);
    return items;
}

QStringList WatchdogCommandItems()
{
    QStringList items{QStringLiteral("No action"), QStringLiteral("Set brightness"),
                      QStringLiteral("Recall minimum"), QStringLiteral("Recall maximum")};
    for (int s = 1; s <= 16; ++s)
        items << QStringLiteral("Activate scene %1").arg(s);
    return items;
}

QStringList WatchdogLevelItems()
{
    QStringList items;
    for (int n = 0; n <= 254; ++n)
        items << QStringLiteral("%1% -> %2,0x%3")
                     .arg(QLocale().toString(n * 100.0 / 254.0, 'f', 2))
                     .arg(n)
                     .arg(QString::number(n, 16).toUpper().rightJustified(2, QLatin1Char('0')));
    return items;
}
