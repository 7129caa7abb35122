#include "engine/SampleOps.h"
