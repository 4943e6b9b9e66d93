/*
 * Drives the COM start and stop shims and checks the log of calls they keep and the failure that
 * can be injected into CoInitialize. Both outlive a single test, so the fixture resets them before
 * and after each one. The failure is chosen by call number, and that count starts over when the
 * log is cleared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Com.h"

namespace {

class ComShims : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::InjectCoInitializeFailure(0);
    platform::ClearComCallLog();
  }
  void TearDown() override {
    platform::InjectCoInitializeFailure(0);
    platform::ClearComCallLog();
  }
};

TEST_F(ComShims, EntrySequenceIsLoggedInOrderAndSucceeds) {
  EXPECT_EQ(platform::CoInitialize(), 0);
  EXPECT_EQ(platform::OleInitialize(), 0);
  EXPECT_EQ(platform::ComModuleInit(), 0);
  platform::ComModuleTerm();
  platform::OleUninitialize();
  platform::CoUninitialize();
  const std::vector<std::string> expected = {"CoInitialize",  "OleInitialize",   "ComModuleInit",
                                             "ComModuleTerm", "OleUninitialize", "CoUninitialize"};
  EXPECT_EQ(platform::ComCallLog(), expected);
  platform::ClearComCallLog();
  EXPECT_TRUE(platform::ComCallLog().empty());
}

TEST_F(ComShims, InjectedFailureHitsOnlyTheChosenCoInitialize) {
  platform::InjectCoInitializeFailure(2);
  EXPECT_EQ(platform::CoInitialize(), 0);
  const int32_t second = platform::CoInitialize();
  EXPECT_LT(second, 0);
  EXPECT_EQ(static_cast<uint32_t>(second), 0x80004005u);
  EXPECT_EQ(platform::OleInitialize(), 0);
  EXPECT_EQ(platform::CoInitialize(), 0);
  // Three CoInitialize calls and one OleInitialize: the call that failed is logged too.
  EXPECT_EQ(platform::ComCallLog().size(), 4u);
}

TEST_F(ComShims, ClearingTheLogRestartsTheCount) {
  platform::InjectCoInitializeFailure(1);
  EXPECT_LT(platform::CoInitialize(), 0);
  EXPECT_EQ(platform::CoInitialize(), 0);
  // The injected failure stays in force here, so the next call is number 1 again and fails.
  platform::ClearComCallLog();
  EXPECT_LT(platform::CoInitialize(), 0);
  platform::InjectCoInitializeFailure(0);
  platform::ClearComCallLog();
  EXPECT_EQ(platform::CoInitialize(), 0);
}

}  // namespace
