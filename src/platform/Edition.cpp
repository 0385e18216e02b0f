/*
 * Keeps two constant profiles and one pointer to the profile in force, which shared code reads
 * through Edition(). The pointer starts at the current build's profile. FixEdition sets it once,
 * while TScopedEdition swaps it for a scope whether or not it has been fixed.
 */
#include "platform/Edition.h"

namespace {

constexpr TEditionProfile kCurrent{
    TEditionId::Current2025, "Brimlet2025",
    /*HasMBus2020Models*/ true, /*HasDali2Devices*/ true, /*HasLaterSlimBigIO*/ true,
    /*HasDaliMonitor*/ true, /*HasDaliPulseTest*/ true, /*HasCommunicationIni*/ true,
    /*HasEthRegsSwitch*/ true, /*HasDaliLampDeviceTypes*/ true, /*HasDaliTestBenchTabs*/ true,
    /*HasSeparateMBusEthernet*/ false,
    /*DaliSceneIndexChecked*/ false, /*MBusTimeoutZeroRefused*/ false, /*MBusTimeoutReadsHex*/ false,
    /*MBusAckAfterStrayBytes*/ false, /*DaliGridColumnCaptions*/ false,
    /*TestBenchRightAlignsColumn4*/ false, /*TestBenchOlderGrid*/ false, /*DaliLampByteLevels*/ false,
    /*LogStampInSystemFormat*/ false, /*BaseAssignCopiesIdentification*/ true,
    /*DaliGatewayReadBack*/ true, /*DaliWritePauseMs*/ 20, /*DaliTraceWritten*/ true,
    /*DaliAnswerPollMs*/ 200,
    /*DaliReportPlainLevels*/ false,
    /*LastTypeCode*/ 280,
};

// The values go by position, so they must follow the field order of TEditionProfile; a new field
// needs its value at the same place here.
constexpr TEditionProfile kOlder{
    TEditionId::Older2020, "Brimlet2020",
    false, false, false,
    false, false, false,
    false, false, false,
    true,
    true, true, true,
    true, true,
    true, true, true,
    true, false,
    false, 0, false,
    100,
    true,
    116,
};

const TEditionProfile* gEdition = &kCurrent;
bool gFixed = false;

} // namespace

const TEditionProfile& Edition2025() { return kCurrent; }
const TEditionProfile& Edition2020() { return kOlder; }
const TEditionProfile& Edition() { return *gEdition; }

bool FixEdition(const TEditionProfile& profile)
{
    // Profiles are compared by address: repeating the fixed profile succeeds, but an equal copy
    // would be refused.
    if (gFixed)
        return gEdition == &profile;
    gEdition = &profile;
    gFixed = true;
    return true;
}

TScopedEdition::TScopedEdition(const TEditionProfile& profile) : Previous(gEdition)
{
    gEdition = &profile;
}

TScopedEdition::~TScopedEdition() { gEdition = Previous; }
