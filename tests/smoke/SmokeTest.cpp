/*
 * Checks that the engine header compiles and LastItem starts at -1.
 */
#include <gtest/gtest.h>

#include "DoSearchU.h"

TEST(Smoke, EngineHeaderCompiles) {
  TSearchedDrive d;
  EXPECT_EQ(d.LastItem, -1);
}
