#pragma once

#include "io/Iomodule.h"
#include "io/Rowtexts.h"

// Every SLIM IO module: "TULK-2RO-SIO/-ETH", "TULK-2SSR-SIO/-ETH", "TULK-4AIU-SIO/-ETH",
// "TULK-4AOU-SIO/-ETH", "TULK-2AIU2AOU-SIO/-ETH", the SLIM IO DMX modules "TULK-DMX-SIO" and
// "TULK-DMX-ETH", "TULK-1S0-SIO/-ETH", "TULK-2S0-SIO/-ETH" and "TULK-4DO-SIO/-ETH".
//
// The SLIM IO DMX models also keep a value text and a comment text for each of the module's 512
// DMX registers (row i for DMX register i + 1); the SLIM IO page shows them, its DMX commands
// and the test-mode refresh write them, this class stores, copies, saves and reports them. The
// other models keep no such rows.
class TSLIMIOConverter : public TIOModuleConverter {
public:
    static constexpr int DMXRegisterCount = 512;

    explicit TSLIMIOConverter(int16_t typeCode);

    // The DMX gateways built as SLIM IO modules (their catalogue rows' class).
    bool IsDMXModel() const { return IsDMXType(TypeCode); }
    static bool IsDMXType(int typeCode);

    TRowTexts DMXRegisterValues;   // DMX models: 512 rows, "0x0000,0" by default; else none
    TRowTexts DMXRegisterComments; // DMX models: 512 rows, "Current value of DMX Register <n>"
    int32_t DMXLength = 0;         // 512 on the DMX models, else 0

    // The base open; then, unless skipSettings, the module's settings block read back into the
    // four settings (false, with the settings kept, when that read fails; the port stays open).
    bool Open(bool skipSettings = false) override;
    // The settings, and between DMX models also the register texts and DMXLength.
    void Assign(const TSerialPort& source) override;
    // The whole settings block at 65221, then the restart.
    void DownloadConfig() override;
    // The four settings; DMX models add 512 "DMX" children ("index", "DMX_REGISTER",
    // "DMX_COMMENT") and then "DMX_LENGTH" on the converter element.
    void SaveToXML(TXmlWriter& element) override;
    // DMX models read every child's "index", "DMX_REGISTER" and "DMX_COMMENT" whatever its name;
    // "DMX_LENGTH" is not read. An index outside 0..511 is refused.
    void LoadFromXML(const TXmlElement& element) override;
    // The five settings lines; DMX models add "DMX[i]=<value>,<comment>" for i = 0..511.
    void GetInfoText(QStringList& lines) override;
    qint64 ModelBytes() const override;
};
