/*
 * Runs the GoogleTest suite between starting and stopping embedded R.
 */
#include <gtest/gtest.h>

#include "harness/r_session.h"

int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  r_session::start();
  const int status = RUN_ALL_TESTS();
  r_session::stop();
  return status;
}
