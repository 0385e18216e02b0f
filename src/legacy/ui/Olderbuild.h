#pragma once

// The older build's own parts as the shared program asks for them (comm/ui/Editionparts): its
// family of the 12-input/8-relay module with the module's two folder pages, the DALI gateway
// page's test panel and the HELP buttons. Brimlet2020's main supplies them with its edition.

struct TEditionParts;

const TEditionParts& OlderBuildParts();
