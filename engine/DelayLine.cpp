#include "engine/DelayLine.h"
