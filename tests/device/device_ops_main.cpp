// The device operation tests keep the user's folders in a temporary tree
// for the whole run.
#include <gtest/gtest.h>

#include "input/KeyCodes.h"
#include "tests/device/DeviceOpsSupport.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // As the program does at start-up.
  SetKeyCodeNames({&HidUsageName, &CombinationKeyText, &MediaKeyName});
  ::testing::AddGlobalTestEnvironment(new deviceopstest::UserFoldersEnvironment);
  return RUN_ALL_TESTS();
}
