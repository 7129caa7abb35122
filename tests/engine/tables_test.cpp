#include <gtest/gtest.h>

#include "engine/Engine.h"

using namespace korvane;

TEST(Smoke, Builds) { SUCCEED(); }
