// The minigames' entry for the program.
#pragma once

// Registers the minigame screens built so far (hunting, the sequence-memory
// game, the pipe board, gold panning and the picture puzzle), the way out of
// a minigame that the pause menu and the hidden key sequences take, and the
// check of the minigame tables that the
// loading steps make. The program and the test programs that open
// minigames call it before the host runs.
void registerMinigames();
