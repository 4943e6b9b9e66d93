/*
 * Runs the registered tests between one set-up and tear-down of the user folders.
 */
#include <gtest/gtest.h>

#include "tests/app/AppTestSupport.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new apptest::UserFoldersEnvironment);
  return RUN_ALL_TESTS();
}
