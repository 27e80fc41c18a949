// The entry of the HUD's screens for the program.
#pragma once

// Registers the item catalogue, the status summary and the status pages
// with the screen framework, so that the scripts' OPEN_CATALOGUE and
// OPEN_SUMMARY and the menus' status item open them. The program calls it
// before the host runs.
void registerScreens();
