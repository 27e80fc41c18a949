// The entry of the HUD's screens for the program.
#pragma once

// Registers the item catalogue, the status summary, the status pages and
// the journal with the screen framework, so that the scripts'
// OPEN_CATALOGUE, OPEN_SUMMARY and OPEN_JOURNAL, the menus' status item and
// the halted party's bar open them. The program calls it before the host
// runs.
void registerScreens();
