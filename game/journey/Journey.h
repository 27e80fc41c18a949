// The journey's entry for the program.
#pragma once

// Sets the hooks the journey provides to the shell and the engine (the entity
// state message, clearObjects, the camera, loadLocation) and joins its own
// parts (entity update, cinematics, loader, random events). The program calls
// it before the host runs.
void registerJourney();
