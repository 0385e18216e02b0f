/*
 * Extends the common module converter with a settings block that is read back on opening and
 * written whole on download, and with value and comment rows for the DMX models. The type code
 * decides in the constructor whether these rows are filled. Copying, saving, loading and reporting
 * call the base version and touch the rows only behind IsDMXModel(), a rule that new row code has
 * to keep.
 */
#include "io/_slimioconverter.h"

#include "catalogue/Modelcatalogue.h"
#include "catalogue/Reconst.h"
#include "platform/Exception.h"
#include "platform/Xmldocument.h"
#include "platform/Xmlvalues.h"

#include <typeinfo>

namespace {

QString DefaultRegisterValue(int) { return QStringLiteral("0x0000,0"); }
// Rows count from 0 and the texts from 1: row 0 says "DMX Register 1", row 511 "DMX Register 512".
QString DefaultRegisterComment(int row) { return QStringLiteral("Current value of DMX Register %1").arg(row + 1); }

} // namespace

bool TSLIMIOConverter::IsDMXType(int typeCode) { return ModelCatalogue::Entry(typeCode).IsSlimIODmx(); }

TSLIMIOConverter::TSLIMIOConverter(int16_t typeCode) : TIOModuleConverter(typeCode)
{
    if (IsDMXModel()) {
        DMXRegisterValues = TRowTexts(DMXRegisterCount, &DefaultRegisterValue);
        DMXRegisterComments = TRowTexts(DMXRegisterCount, &DefaultRegisterComment);
        DMXLength = DMXRegisterCount;
    }
}

qint64 TSLIMIOConverter::ModelBytes() const
{
    // sizeof covers only the object itself, so what the two row tables hold on the heap is added
    // separately.
    return ConverterBytes(sizeof(*this)) + DMXRegisterValues.HeapBytes() + DMXRegisterComments.HeapBytes();
}

void TSLIMIOConverter::Assign(const TSerialPort& source)
{
    // Both objects must have exactly the same dynamic class, which is what makes the static_cast
    // below valid.
    if (typeid(source) == typeid(*this)) {
        const auto& module = static_cast<const TSLIMIOConverter&>(source);
        if (IsDMXModel() && module.IsDMXModel()) {
            DMXRegisterValues = module.DMXRegisterValues;
            DMXRegisterComments = module.DMXRegisterComments;
            DMXLength = module.DMXLength;
        }
    }
    // Reached for every source, so a copy between different classes or models still takes the
    // common part.
    TIOModuleConverter::Assign(source);
}

bool TSLIMIOConverter::Open(bool skipSettings)
{
    TIOModuleConverter::Open(skipSettings);
    if (skipSettings)
        return true;
    if (!ReadHoldingRegisters(CommSettingsRegister, CommSettingsRegisterCount))
        return false;
    // So the SLIM IO page always shows what the module holds.
    DeviceSettings.Assign(TCommSettings::FromRegisters(RxBuffer()));
    return true;
}

void TSLIMIOConverter::DownloadConfig()
{
    DoStatus(LoadResString(SDownloading), 800);
    // The block is queued first because WriteRegisters is given only the start register. A failed
    // write throws, so the restart happens only after a successful one.
    QueueSettingsBlock();
    if (!WriteRegisters(CommSettingsRegister))
        throw Exception(QStringLiteral("Cannot download config into SLIMIO module!"));
    Restart();
    DoStatus(QStringLiteral("Successfully finsihed download into SLIMIO module!"), 1000);
}

void TSLIMIOConverter::SaveToXML(TXmlWriter& element)
{
    TIOModuleConverter::SaveToXML(element);
    if (!IsDMXModel())
        return;
    // An attribute cannot follow child elements in a stream: "DMX_LENGTH" goes before them.
    element.writeAttribute(QStringLiteral("DMX_LENGTH"), QString::number(DMXLength));
    for (int i = 0; i < DMXRegisterCount; ++i) {
        element.writeStartElement(QStringLiteral("DMX"));
        element.writeAttribute(QStringLiteral("index"), QString::number(i));
        element.writeAttribute(QStringLiteral("DMX_REGISTER"), DMXRegisterValues.Text(i));
        element.writeAttribute(QStringLiteral("DMX_COMMENT"), DMXRegisterComments.Text(i));
        element.writeEndElement();
    }
}

void TSLIMIOConverter::LoadFromXML(const TXmlElement& element)
{
    TIOModuleConverter::LoadFromXML(element);
    if (!IsDMXModel())
        return;
    ForEachChildElement(element, [&](const TXmlElement& child) {
        // The index picks the row, so the order of the children does not matter; a repeated index
        // keeps the last texts, and a row that no child names keeps what it had.
        const int n = int(XmlInteger(child, QStringLiteral("index"), 0, DMXRegisterCount - 1));
        DMXRegisterValues.SetText(n, XmlText(child, QStringLiteral("DMX_REGISTER")));
        DMXRegisterComments.SetText(n, XmlText(child, QStringLiteral("DMX_COMMENT")));
    });
}

void TSLIMIOConverter::GetInfoText(QStringList& lines)
{
    TIOModuleConverter::GetInfoText(lines);
    if (!IsDMXModel())
        return;
    // The index counts from 0 here: DMX[0] is the row whose default comment names register 1.
    for (int i = 0; i < DMXRegisterCount; ++i)
        lines << QStringLiteral("DMX[%1]=%2,%3").arg(i).arg(DMXRegisterValues.Text(i), DMXRegisterComments.Text(i));
}
