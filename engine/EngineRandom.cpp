#include "engine/EngineRandom.h"
