#include "engine/Envelope.h"
