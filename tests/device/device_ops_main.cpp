// The device operation tests keep the user's folders in a temporary tree
// for the whole run.
#include <gtest/gtest.h>

#include "tests/device/DeviceOpsSupport.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new deviceopstest::UserFoldersEnvironment);
  return RUN_ALL_TESTS();
}
