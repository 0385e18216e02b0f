/*
 * Storage for the two device traffic settings, with their start-up values.
 */
#include "comm/Commflags.h"

bool AbortRequested = false;
int EthRegsPerRequest = DefaultEthRegsPerRequest;
