#pragma once

// Raised by the command handlers of the I/O-module, KNX-list and DALI-gateway pages while their
// command (with its popup menu or input box) runs; the test-mode refreshes of those pages do
// nothing while it is raised and lower it when they have run. The Test command lowers it.
extern bool UserActionActive;
