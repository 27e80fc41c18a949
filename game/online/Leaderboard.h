// The leaderboards' entry for the program.
#pragma once

// Registers the online screen (ScreenType::ONLINE), sets the shell's online
// hooks (the start-up question runs the online screens through them) and
// enters the class initialisers of the client and its transport. The program
// calls it before the host runs.
void registerLeaderboard();
