/*
 * Gives the program-wide request limit its single definition.
 */
#include "comm/Requestlimits.h"

// A constant initializer, so dynamic initializers elsewhere already see 64.
int EthRegsPerRequest = DefaultEthRegsPerRequest;
