// The journey's entry for the program.
#pragma once

// Registers the journey's screens (the game screen, conversations, the
// cinematic show), sets the hooks it provides to the shell and the engine
// (entities, locations, cinematics, scripts, scene entries, the camera) and
// joins its own parts to one another. The program calls it before the host
// runs, so that the class initialisers see what it joins.
void registerJourney();
