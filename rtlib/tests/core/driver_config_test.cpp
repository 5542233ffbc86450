// Tests of the driver configuration functions: the routing to a manager, to
// the kernel's "svc" route and to the driver's own items.
#include <bvc/system_info.h>

#include <cstring>

#include "driver_fixture.h"
#include "library/service_managers.h"

namespace vemrel::test {
namespace {

class DriverConfigTest : public DriverFixture {
 protected:
  DriverConfigTest() {
    putKernelFile();
    EXPECT_EQ(BV_openDriver(nullptr), 0u);
    clearRequestLog();
  }
};

struct ProbeSvcMgr {
  static constexpr const char* kName = "ProbeSvcMgr";
  static constexpr ErrorCode kNumber = 0xff;
};

TEST_F(DriverConfigTest, AManagerFirstThenTheSvcRouteThenTheDriver) {
  driver().addManagerOnce<PlaceholderMgr<ProbeSvcMgr>>();
  struct Case {
    const char* name;
    bool to_kernel;
    uint32_t result;
  };
  const Case cases[] = {
      {"ErrorMgr", false, 0x100a0000},     // the manager's own items (it has none)
      {"ProbeSvcMgr", false, 0x100a0000},  // a manager's name holding "Svc" goes to the manager
      {"mySvc", true, 0x100a0000},         // the kernel knows no such service
      {"SVCS", true, 0x100a0000},
      {"Vemrel", false, 0x10061000},       // the driver's own items: 5 is none
      {nullptr, false, 0x10061000},
  };
  for (const bool set : {false, true}) {
    for (const Case& test : cases) {
      const bool svc = test.to_kernel;
      uint32_t data = 0;
      const uint32_t result = set ? BV_setDriverConfig(test.name, 5, &data) : BV_getDriverConfig(test.name, 5, &data);
      EXPECT_EQ(result, test.result) << (test.name ? test.name : "null") << (set ? " set" : " get");
      const SimRequestLog log = requestLog();
      ASSERT_EQ(log.count, svc ? 1u : 0u) << (test.name ? test.name : "null");
      if (svc) {
        EXPECT_EQ(log.numbers[0], set ? kRequestSetConfig : kRequestGetConfig);
      }
      clearRequestLog();
    }
  }
}

TEST_F(DriverConfigTest, TheDriversItemsAreTheLibraryNameAndTheVerboseTrace) {
  char name[64] = {};
  ASSERT_EQ(BV_getDriverConfig("Vemrel", 1, name), 0u);
  EXPECT_STREQ(name, BVC::moduleFileName().text());
  EXPECT_EQ(BV_getDriverConfig("Vemrel", 1, nullptr), 0x10062000u);
  EXPECT_EQ(BV_setDriverConfig(nullptr, 1, const_cast<char*>("other.dll")), 0u);
  ASSERT_EQ(BV_getDriverConfig("Vemrel", 1, name), 0u);
  EXPECT_STREQ(name, "other.dll");
  EXPECT_EQ(BV_setDriverConfig(nullptr, 1, const_cast<char*>("")), 0x10062000u);
  EXPECT_EQ(BV_setDriverConfig(nullptr, 1, nullptr), 0x10062000u);
  uint32_t off = 0;
  uint32_t on = 1;
  EXPECT_EQ(BV_setDriverConfig(nullptr, 2, &off), 0u);
  EXPECT_FALSE(verboseTrace());
  EXPECT_EQ(BV_setDriverConfig(nullptr, 2, &on), 0u);
  EXPECT_TRUE(verboseTrace());
  EXPECT_EQ(BV_setDriverConfig(nullptr, 2, nullptr), 0u);
  EXPECT_FALSE(verboseTrace());
  EXPECT_EQ(BV_setDriverConfig(nullptr, 3, &on), 0x10061000u);
}

// The driver's own items answer only to its name: a null name or one of no
// manager (a misspelt "IoPortMgr" among them) is the manager argument's
// error, and the caller's word stays as it was, not overrun by the library
// name.
TEST_F(DriverConfigTest, AGetByNoKnownNameWritesNothing) {
  for (const char* name : {static_cast<const char*>(nullptr), "", "IoPortMrg", "ioportmgr", "Vemrel "}) {
    uint32_t word[2] = {0xA5A5A5A5, 0xA5A5A5A5};
    EXPECT_EQ(BV_getDriverConfig(name, BV_CONFIG_REAL_PORT, word), 0x10061000u) << (name ? name : "null");
    EXPECT_EQ(word[0], 0xA5A5A5A5u) << (name ? name : "null");
    EXPECT_EQ(word[1], 0xA5A5A5A5u) << (name ? name : "null");
  }
  EXPECT_EQ(requestLog().count, 0u);
}

// A set by a name of nothing known does not fall to the driver's items
// (item 2 would switch the verbose trace).
TEST_F(DriverConfigTest, ASetByANameOfNothingKnownChangesNothing) {
  uint32_t off = 0;
  ASSERT_EQ(BV_setDriverConfig(nullptr, 2, &off), 0u);
  uint32_t on = 1;
  for (const char* name : {"", "IoPortMrg", "vemrel"}) {
    EXPECT_EQ(BV_setDriverConfig(name, 2, &on), 0x10061000u) << name;
    EXPECT_FALSE(verboseTrace()) << name;
  }
  EXPECT_EQ(BV_setDriverConfig("Vemrel", 2, &on), 0u);
  EXPECT_TRUE(verboseTrace());
}

// A closed driver answers no configuration, a manager's or its own.
TEST_F(DriverConfigTest, AGetOnAClosedDriverIsAnErrorAndWritesNothing) {
  ASSERT_EQ(BV_closeDriver(), 0u);
  for (const char* name : {"IoPortMgr", "TimerMgr", "Vemrel"}) {
    char word[64];
    std::memset(word, 0x5A, sizeof word);
    EXPECT_EQ(BV_getDriverConfig(name, 1, word), 0x100b2000u) << name;
    EXPECT_EQ(word[0], 0x5A) << name;
    EXPECT_EQ(word[sizeof word - 1], 0x5A) << name;
  }
}

}  // namespace
}  // namespace vemrel::test
