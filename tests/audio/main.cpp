// The audio tests' entry point. Every test runs on SDL's dummy driver unless the
// environment names another: no test may play through the machine's sound card.
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 0);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
