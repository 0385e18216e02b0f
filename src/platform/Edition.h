#pragma once

// The build edition: which of the two programs is running. Each program's main fixes it once,
// before anything else runs; shared code reads the named flags instead of testing the edition.

enum class TEditionId { Current2025, Older2020 };

struct TEditionProfile {
    TEditionId Id;
    const char* ProgramName;      // "Brimlet2025" / "Brimlet2020"

    // Features the current build has and the older one lacks.
    bool HasMBus2020Models;       // the 2020 M-Bus gateway family
    bool HasDali2Devices;         // DALI-2 control devices and their pages
    bool HasLaterSlimBigIO;       // later SLIM IO and BIG IO variants
    bool HasDaliMonitor;          // DALI bus monitor
    bool HasDaliPulseTest;        // DALI level pulse test
    bool HasCommunicationIni;     // "TULK_COMMUNICATION.ini": scan settings, last project
    bool HasEthRegsSwitch;        // command-line switch "ETH_REGS"
    bool HasDaliLampDeviceTypes;  // a DALI lamp's device type, value widths and display colours
    // The DALI gateway page's test bench with its tabs; without it the page's lamp list fills the
    // page.
    bool HasDaliTestBenchTabs;

    // Features only the older build has. Its 12-input/8-relay module, HELP buttons and DALI test
    // panel are no flags: its program supplies them as parts (comm/ui/Editionparts), and a build
    // has them exactly when it supplies them.
    bool HasSeparateMBusEthernet; // the separate M-Bus Ethernet converter class

    // Behaviour that differs between the builds.
    bool DaliSceneIndexChecked;       // scene accessors refuse an index outside 0..15
    bool MBusTimeoutZeroRefused;
    bool MBusTimeoutReadsHex;         // the timeout entries also read "$10" and "0x10" as 16
    bool MBusAckAfterStrayBytes;      // acknowledge accepted after one or two stray bytes
    bool DaliGridColumnCaptions;      // DALI gateway's value grid shows its column captions
    bool TestBenchRightAlignsColumn4;
    // The test bench's five columns are 100, 150, 200, 200, 200 wide (else 200 each).
    bool TestBenchOlderGrid;
    // The DALI lamp keeps its levels as bytes held in order by the setters (scenes 255 when new,
    // scene numbers checked), reads its settings until the first silent query and saves the
    // older attribute set.
    bool DaliLampByteLevels;
    // The log line's stamp: the system's short date and long time format (older build) or the
    // fixed "HH:mm:ss dd.MM.yyyy".
    bool LogStampInSystemFormat;
    // A copied converter takes the source's identification block, identified flag and version
    // in the base part (current build); the older build copies them for the M-Bus gateways only.
    bool BaseAssignCopiesIdentification;
    // The DALI gateway's frame layer and open: the current build reads the gateway's settings
    // back on open, pauses before each command write, writes the DALI trace file and polls an
    // answer for 200 ms; the older one opens and closes like any converter, writes at once,
    // forms the trace text without writing it and polls for 100 ms.
    bool DaliGatewayReadBack;
    int DaliWritePauseMs;
    bool DaliTraceWritten;
    int DaliAnswerPollMs;
    // The report's DALI lamp band prints the levels as plain numbers and a masked scene as "---".
    bool DaliReportPlainLevels;

    // The older build keeps type codes in 8 bits: its catalogue view ends at this code.
    int LastTypeCode;
};

const TEditionProfile& Edition2025();
const TEditionProfile& Edition2020();

// The profile in force. Until a program fixes one, the current build's.
const TEditionProfile& Edition();
inline bool IsOlderEdition() { return Edition().Id == TEditionId::Older2020; }

// Called once by each program's main; a second call with another profile is refused (returns
// false), so nothing can switch editions while the program runs.
bool FixEdition(const TEditionProfile& profile);

// Tests only: runs a scope under the other edition and restores the previous one afterwards.
class TScopedEdition {
public:
    explicit TScopedEdition(const TEditionProfile& profile);
    ~TScopedEdition();
    TScopedEdition(const TScopedEdition&) = delete;
    TScopedEdition& operator=(const TScopedEdition&) = delete;
private:
    const TEditionProfile* Previous;
};
