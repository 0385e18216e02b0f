#pragma once

struct TEditionProfile;

// The whole program behind each of the two thin mains: fixes the edition, then starts up.
int RunBrimlet(const TEditionProfile& edition, int argc, char** argv);
