#pragma once

// The older build's 12-input/8-relay module TULK-ZORVA-12DI8RO-40A (type code 4): names of its
// 12 inputs and 8 relay outputs, the mode of every output with the rules that keep jalousie pairs
// and fan-coil groups whole, the state words last read from the module and its commands.
//
// Inputs count 0..11 and outputs 0..7 in every operation; what the user reads counts from 1.
// Jalousie pair k is outputs 2k and 2k+1, fan-coil group g outputs 4g..4g+2 (4g+3 stays outside).

#include "comm/Baseconverter.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

// The mode of one relay output.
struct TZorvaOutputType {
    uint8_t Mode = 0;   // TZorva12DI8RO::TOutputMode; any byte a file carried
};

class TZorva12DI8RO : public TBaseConverter {
public:
    static constexpr int InputCount = 12;
    static constexpr int OutputCount = 8;
    enum TOutputMode : uint8_t { NormalMode = 0, JalousieMode = 1, FanCoilMode = 2 };

    // The longest run a pulse or a jalousie movement can be given: the module counts in 50 ms
    // steps in one 16-bit register.
    static constexpr int MaxDurationMs = 65535 * 50 + 49;

    explicit TZorva12DI8RO(int16_t typeCode);

    // From another module: the common settings and its names and modes; from any other converter
    // the common settings only.
    void Assign(const TSerialPort& source) override;
    // The module keeps no configuration and is never restarted from here.
    void Restart() override {}
    void SaveToXML(TXmlWriter& element) override;
    void LoadFromXML(const TXmlElement& element) override;
    void GetInfoText(QStringList& lines) override;
    // With its input and output names and the two folder rows below its node.
    qint64 ModelBytes() const override;
    void SetupValueGrid(TStringGrid& grid, bool header) override;
    int GetRegisterCount() override { return 0; }
    void ReadValues(TStringGrid& grid) override;

    // ---- names and modes; an index outside the inputs or outputs raises the list index error
    // before anything changes ----

    QString GetInputName(int index) const;
    void SetInputName(int index, const QString& name);
    QString GetOutputName(int index) const;
    void SetOutputName(int index, const QString& name);

    uint8_t GetOutputType(int output) const;
    // Stores the mode after setting up or dissolving the pair or group the output leads; checks
    // no mode value (the outputs page offers only what ListOutputTypes lists).
    void SetOutputType(int output, uint8_t type);
    // "Normal mode", "Jalousie mode", "Fan coil mode"; raises "False output mode!" for another.
    QString GetOutputTypeText(int output) const;
    // The modes an output can lead, in mode order: the position of an entry is its mode.
    static void ListOutputTypes(uint8_t output, QStringList& list);
    // False for an output that follows the one leading its pair or group.
    bool IsOutputTypeEditable(int output) const;

    // ---- states as last read (registers 100..103) ----

    bool IsInputOn(int bit) const { return StateBit(0, bit); }
    bool IsOutputOn(int bit) const { return StateBit(1, bit); }
    bool IsOutputGreyed(int bit) const { return StateBit(3, bit); }
    const std::array<uint16_t, 4>& States() const { return StateWords; }

    // ---- commands on the opened module: one request each; a refused command sends nothing ----

    void ReadStates();
    void SetOutput(int output, bool on);
    void PulseOutput(int output, int durationMs);
    // Command 0 up, 1 down (both run for the duration), 2 stop.
    void SetJalousie(int output, int8_t command, int durationMs);
    // 1 off, 2..4 stage 1..3.
    void SetFanCoil(int output, int8_t fanMode);

    // ---- register map and report ----

    // The rows of one register group ("Inputs", "Outputs", "Jalousies", "Fan coils", compared
    // exactly) in three parallel lists, emptied first; any other group gives no row.
    void ListRegisters(const QString& group, QStringList& registers, QStringList& datatypes,
                       QStringList& contents) const;
    // The register groups the module has: "Inputs", "Outputs", then "Jalousies" and "Fan coils"
    // when an output is in that mode.
    void ReportLines(QStringList& lines) const;

private:
    struct TOutput {
        QString Name;
        TZorvaOutputType Type;
    };

    bool StateBit(int word, int bit) const { return (StateWords[size_t(word)] >> bit) & 1u; }
    // The output's mode, after refusing an output not in the mode the command needs.
    void RequireMode(int output, uint8_t mode) const;
    // One register, function 6; raises the failure text when every try failed.
    void WriteCommandRegister(int reg, uint16_t value, const char* failureText);

    std::array<QString, InputCount> Inputs;
    std::array<TOutput, OutputCount> Outputs;
    std::array<uint16_t, 4> StateWords{};
};

// Refuses a run time the module cannot take: "Duration has to be between 0 and 3276799 ms!".
void CheckZorvaDuration(int durationMs);
