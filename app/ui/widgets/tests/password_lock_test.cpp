// The password lock with a clock set by hand: which entries open it, for how
// long, and across the wrap of the 32-bit millisecond clock.
#include <gtest/gtest.h>

#include <limits>

#include "core/base/ms_clock.h"
#include "core/base/param_table.h"
#include "ui/widgets/password_lock.h"

namespace {

class PasswordLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetParamTable();
    ResetMsClock();
    ResetPasswordLock();
  }
  void TearDown() override { SetUp(); }

  static void SetLock(int32_t on, int32_t minutes, int32_t operatorEntry) {
    gParamTable[param::PWAK].value = on;
    gParamTable[param::PWDA].value = minutes;
    gParamTable[param::PWNO].value = operatorEntry;
  }
};

struct TEntryCase {
  int32_t operatorEntry;
  const char* typed;
  bool accepted;
};

TEST_F(PasswordLockTest, WhichEntriesOpenTheLock) {
  const TEntryCase cases[] = {
      {3, "pendul", true},     {3, "morvashet", true}, {3, "quantebo", false}, {0, "morvashet", true},
      {0, "pendul", false},    {0, "", false},         {3, "Pendul", false},   {1, "plinderoks", true},
      {4, "tambercline", true}, {2, "quantebo ", false}, {3, "pendu", false},
  };
  for (const TEntryCase& c : cases) {
    SetLock(1, 5, c.operatorEntry);
    gMsClock = 1000;
    EXPECT_EQ(TakePasswordEntry(c.typed), c.accepted) << c.operatorEntry << " " << c.typed;
    EXPECT_EQ(gPasswordAcceptedAt, c.accepted ? 1000 : 0);
    EXPECT_EQ(PasswordLockOpen(), c.accepted);
  }
}

TEST_F(PasswordLockTest, OffLockNeverAsks) {
  SetLock(0, 0, 0);
  EXPECT_TRUE(PasswordLockOpen());
}

TEST_F(PasswordLockTest, NoValidityAsksEveryTime) {
  SetLock(1, 0, 3);
  gMsClock = 1000;
  ASSERT_TRUE(TakePasswordEntry("pendul"));
  EXPECT_FALSE(PasswordLockOpen());
}

// With 5 minutes the lock stays open below t + 300000 and closes at it; the
// start t just below the 32-bit limit, so the sum of stamp and validity
// would pass it.
TEST_F(PasswordLockTest, ValidityCountsAcrossTheClockWrap) {
  const int32_t kMax = std::numeric_limits<int32_t>::max();
  for (const int32_t acceptedAt : {1000, kMax - 1000, -5000}) {
    SetLock(1, 5, 3);
    gMsClock = acceptedAt;
    ASSERT_TRUE(TakePasswordEntry("pendul"));
    AdvanceMsClock(299999);
    EXPECT_TRUE(PasswordLockOpen()) << acceptedAt;
    AdvanceMsClock(1);
    EXPECT_FALSE(PasswordLockOpen()) << acceptedAt;
    // Long past, the difference turns negative: still closed.
    AdvanceMsClock(kMax);
    EXPECT_FALSE(PasswordLockOpen()) << acceptedAt;
  }
}

TEST_F(PasswordLockTest, WrongEntryLocksAgainAtOnce) {
  SetLock(1, 5, 3);
  gMsClock = 1000;
  ASSERT_TRUE(TakePasswordEntry("pendul"));
  gMsClock = 400000;  // run out: the window is shown again
  EXPECT_FALSE(TakePasswordEntry("falsch"));
  EXPECT_EQ(gPasswordAcceptedAt, 0);
  gMsClock = 400001;
  EXPECT_FALSE(PasswordLockOpen());
}

TEST_F(PasswordLockTest, OperatorEntryOutsideTheTableOnlyTakesMaster) {
  SetLock(1, 5, 9);
  gMsClock = 1000;
  EXPECT_FALSE(TakePasswordEntry("tambercline"));
  EXPECT_TRUE(TakePasswordEntry("morvashet"));
}

}  // namespace
