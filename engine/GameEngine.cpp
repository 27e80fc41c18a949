#include "engine/GameEngine.h"
