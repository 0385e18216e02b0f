#include "app/Program.h"
#include "comm/ui/Editionparts.h"
#include "legacy/ui/Olderbuild.h"
#include "platform/Edition.h"

int main(int argc, char** argv)
{
    // The older build's own parts join the shared program before anything runs.
    SupplyEditionParts(Edition2020(), OlderBuildParts());
    return RunBrimlet(Edition2020(), argc, argv);
}
