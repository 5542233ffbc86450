// Tests of the device set-up exports over the test's device database: the
// argument checks, device lists and information, the INF edits and the
// network adapter's binding with its failure path.
#include <bvc/string.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/tests/device_database_for_test.h"
#include "driver/port_mgr.h"
#include "driver/setup_inf.h"
#include "driver_fixture.h"
#include "platform/class_installer.h"
#include "platform/driver_update.h"
#include "platform/windows_errors.h"
#include "support/golden_file.h"
#include "support/test_data.h"

namespace vemrel::test {
namespace {

using platform::kTestAdapterHardwareId;
using platform::kTestAdapterId;

// With this flag BV_updateDriver binds the adapter through an INF the library writes itself, so a
// null INF path is accepted; without the flag a null path is the second argument's error.
constexpr uint32_t kBindAdapter = 0x200000;

class DeviceSetupTest : public DriverFixture {
 protected:
  // The base class and the members are complete before this body runs, so the registry can be
  // filled and the addresses registered here. The Files value names bvrt.sys, which is why the
  // tests that open the driver put that file in place instead of calling putKernelFile.
  DeviceSetupTest() {
    platform::SetDriverUpdate(&update_);
    platform::SetClassInstaller(&installer_);
    platform::AddTestDevices(system_.registry());
    setDriverValue("Name", platform::RegValueData::String("Vemrel"));
    setDriverValue("Files", platform::RegValueData::String("bvrt.sys"));
  }
  // The driver object goes first, while both services are still registered. The pointers are then
  // cleared because update_ and installer_ die right after this body, before the base destructor
  // runs and calls destroyInstance once more.
  ~DeviceSetupTest() override {
    BvcustDriver::destroyInstance();
    platform::SetClassInstaller(nullptr);
    platform::SetDriverUpdate(nullptr);
  }

  // A missing ConfigFlags value reads as 0, the same as a value with no flag set, so callers test
  // the disabled bit and not the presence of the value.
  uint32_t adapterConfigFlags() {
    platform::RegValueData flags;
    system_.registry().QueryValue(platform::RegHive::LocalMachine,
                                  std::string(platform::kDeviceEnumKey) + "\\" + kTestAdapterId, "ConfigFlags", flags);
    return flags.AsDword().value_or(0);
  }
  // Returns the state changes in call order. A call for another device fails the test but still
  // appears in the list.
  std::vector<uint32_t> stateChanges() {
    std::vector<uint32_t> changes;
    for (const auto& call : installer_.Calls()) {
      EXPECT_EQ(call.instance_id, kTestAdapterId);
      changes.push_back(call.state_change);
    }
    return changes;
  }
  // Binary mode keeps the line ends as they are stored, which the CRLF fixture depends on. A file
  // that cannot be opened gives an empty string, not an error.
  static std::string fixture(const char* name) {
    std::ifstream in(torvik_test::TestData(std::string("core/setup/") + name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  platform::RecordingDriverUpdate update_;
  platform::DeviceDatabaseClassInstaller installer_;
};

// The refusal carries the position of the argument in its fourth digit from the right: 0x10061000
// for the first, 0x10062000 for the second, 0x10063000 for the third.
TEST_F(DeviceSetupTest, ArgumentsAreCheckedInOrder) {
  driver();
  BvDeviceInfo info{};
  info.size = sizeof info;
  EXPECT_EQ(BV_enumDevices("PCI", 0, nullptr, 0), 0x10063000u);
  EXPECT_EQ(BV_getDeviceInfo(nullptr, &info, 0), 0x10061000u);
  // Both arguments are bad here, and the first one's error wins.
  EXPECT_EQ(BV_getDeviceInfo("", nullptr, 0), 0x10061000u);
  EXPECT_EQ(BV_getDeviceInfo(kTestAdapterId, nullptr, 0), 0x10062000u);
  // A size of 0 counts as a bad argument, unlike a size that is merely too small, which gives
  // 0x101A0000 in ShortRecordIsClearedThenRefused.
  info.size = 0;
  EXPECT_EQ(BV_getDeviceInfo(kTestAdapterId, &info, 0), 0x10062000u);
  EXPECT_EQ(BV_updateDriver(nullptr, "C:\\x.inf", 0), 0x10061000u);
  EXPECT_EQ(BV_updateDriver(kTestAdapterId, nullptr, 0), 0x10062000u);
  EXPECT_EQ(BV_updateDriver(kTestAdapterId, "", 0), 0x10062000u);
  // The same null path as two calls before, now accepted because the flag makes the library supply
  // the INF.
  EXPECT_EQ(BV_updateDriver(kTestAdapterId, nullptr, kBindAdapter), 0u);
}

TEST_F(DeviceSetupTest, EnumDevicesByTypeAndIndex) {
  driver();
  struct Case {
    const char* type;
    int32_t index;
    uint32_t result;
    const char* name;
  };
  // Two refusals must stay apart: 0x101F0000 ends the enumeration of a known type, while
  // 0x100A0000 says the type itself is unknown. Index 2 of PCI gives the first because the devices
  // are numbered 0 and 1.
  const Case cases[] = {
      {"PCI", 0, 0, kTestAdapterId},
      {"PCI", 1, 0, platform::kTestBridgeId},
      {"PCI", 2, 0x101F0000, ""},  // the number of PCI devices
      {"PCI", -1, 0x101F0000, ""},
      {"PCI\\VEN_1D9B&DEV_7113&SUBSYS_00000000&REV_03", 0, 0, platform::kTestBridgeId},
      {"PCI\\VEN_1D9B&DEV_7113", 0, 0x101F0000, ""},  // an enumerator names whole components
      {"COM", 0, 0x101F0000, ""},  // no enumerator of that name
      {"USB", 0, 0x100A0000, ""},
      {"pci", 0, 0x100A0000, ""},  // types compare with case
  };
  for (const Case& c : cases) {
    char name[BV_DEVICE_NAME_SIZE];
    // The fill shows that a refused call still writes an empty string; an untouched buffer would
    // hold x characters with no terminator.
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(BV_enumDevices(c.type, c.index, name, 0), c.result) << c.type << " " << c.index;
    EXPECT_STREQ(name, c.name) << c.type << " " << c.index;
  }
}

// A type in the port manager's table names its devices; when the table has
// no name, or no such type, the system's device list is asked.
TEST_F(DeviceSetupTest, PortDeviceTypesAreNamedBeforeTheSystemIsAsked) {
  // The open installs the service from this file, so it has to exist beforehand.
  system_.put("WINDOWS/SYSTEM32/DRIVERS/bvrt.sys", "MZ");
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  // The type is added as "com" and asked for as "COM", so this table ignores case although the
  // system's types do not. Index 1 with flags 4 gives 1 + 1 + 4, hence COM6; index 2 gives an
  // empty string, which sends the question on to the system's list.
  PortMgr::_getInstance().addType("com", [](int index, int flags) {
    return index < 2 ? BVC::formatString("COM%d", index + 1 + flags) : BVC::String();
  });
  struct Case {
    const char* type;
    int32_t index;
    uint32_t flags;
    uint32_t result;
    const char* name;
  };
  const Case cases[] = {
      {"COM", 0, 0, 0, "COM1"},
      {"COM", 1, 4, 0, "COM6"},             // the flags reach the type's function
      {"COM", 2, 0, 0x101F0000, ""},        // the system has no COM devices either
      {"COM1", 0, 0, 0x101F0000, ""},       // the whole type text names the type
      {"PCI", 0, 0, 0, kTestAdapterId},     // no such type in the table
  };
  for (const Case& c : cases) {
    char name[BV_DEVICE_NAME_SIZE];
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(BV_enumDevices(c.type, c.index, name, c.flags), c.result) << c.type << " " << c.index;
    EXPECT_STREQ(name, c.name) << c.type << " " << c.index;
  }
  BV_closeDriver();
}

TEST_F(DeviceSetupTest, NetworkDevicesComeFromTheKernel) {
  system_.put("WINDOWS/SYSTEM32/DRIVERS/bvrt.sys", "MZ");
  ASSERT_EQ(BV_openDriver(nullptr), 0u);
  // Emptied after the open, so that the requests of the open itself cannot satisfy the search
  // below.
  clearRequestLog();
  char name[BV_DEVICE_NAME_SIZE] = "x";
  EXPECT_EQ(BV_enumDevices("NETWORK", 0, name, 0), 0u);
  EXPECT_STREQ(name, kTestAdapterId);
  const SimRequestLog log = requestLog();
  // The whole log is searched, so other requests may come before or after this one.
  EXPECT_TRUE(std::find(log.numbers, log.numbers + log.count, 495u) != log.numbers + log.count);
  // The short type name takes the same route. The adapter is the one network device, so index 1 is
  // past the end and the name is emptied.
  EXPECT_EQ(BV_enumDevices("NET", 1, name, 0), 0x101F0000u);
  EXPECT_STREQ(name, "");
  BV_closeDriver();
}

// With the driver closed nothing answers for the network devices: the
// sender's failure, not an empty name with success that would keep a
// caller's enumeration going for ever.
TEST_F(DeviceSetupTest, NetworkDevicesWithTheDriverClosedAreAFailure) {
  // Makes the driver object without opening it, so there is no kernel connection to ask.
  driver();
  char name[BV_DEVICE_NAME_SIZE] = "x";
  EXPECT_EQ(BV_enumDevices("NET", 0, name, 0), 0x100b2000u);
  EXPECT_STREQ(name, "");
}

TEST_F(DeviceSetupTest, DeviceInfoOfTheAdapter) {
  driver();
  BvDeviceInfo info{};
  info.size = sizeof info;
  // The name is found whatever its case.
  std::string lower = kTestAdapterId;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
  // The type prefix compares with case and the rest does not, so the capitals are put back for the
  // first three characters: "PCI\VEN_..." becomes "pci\ven_..." and then "PCI\ven_...".
  lower.replace(0, 3, "PCI");
  ASSERT_EQ(BV_getDeviceInfo(lower.c_str(), &info, 0), 0u);
  // The record holds the database's spelling of the name, not the caller's.
  EXPECT_STREQ(info.instanceId, kTestAdapterId);
  EXPECT_STREQ(info.friendlyName, "Kestrel Gigabit Adapter #2");
  EXPECT_STREQ(info.manufacturer, "Kestrel Networks");
  EXPECT_STREQ(info.hardwareId, "pci\\ven_1d9b&dev_0e41&subsys_00011d9b&rev_02");
  EXPECT_STREQ(info.className, "Net");
  EXPECT_STREQ(info.infPath, "C:\\WINDOWS\\inf\\oem3.inf");
  EXPECT_STREQ(info.driverDesc, "Kestrel Gigabit Adapter");
  EXPECT_STREQ(info.providerName, "Kestrel Networks");
  EXPECT_STREQ(info.driverDate, "6-1-2006");
  EXPECT_STREQ(info.driverVersion, "8.4.21.0");
  EXPECT_STREQ(info.serviceName, "kgnet");
  EXPECT_STREQ(info.serviceDisplayName, "Kestrel Gigabit Adapter Driver");
  EXPECT_STREQ(info.serviceDescription, "");
  EXPECT_STREQ(info.serviceImagePath, "C:\\WINDOWS\\SYSTEM32\\drivers\\kgnet.sys");
}

TEST_F(DeviceSetupTest, DeviceInfoFieldsThatCannotBeReadStayEmpty) {
  driver();
  BvDeviceInfo bridge{};
  bridge.size = sizeof bridge;
  ASSERT_EQ(BV_getDeviceInfo(platform::kTestBridgeId, &bridge, 0), 0u);
  EXPECT_STREQ(bridge.friendlyName, "PCI to ISA bridge");  // no friendly name: the description
  EXPECT_STREQ(bridge.infPath, "");
  EXPECT_STREQ(bridge.driverVersion, "");
  // Without a service no field names one (not the drivers folder's ".sys").
  EXPECT_STREQ(bridge.serviceName, "");
  EXPECT_STREQ(bridge.serviceImagePath, "");

  BvDeviceInfo port{};
  port.size = sizeof port;
  ASSERT_EQ(BV_getDeviceInfo("ACPI\\PNP0501\\1", &port, 0), 0x100A0000u);  // no known type prefix
  // COM is a known type with no such device, hence the not-found code in place of the unknown-type
  // code above.
  ASSERT_EQ(BV_getDeviceInfo("COM", &port, 0), 0x101F0000u);
}

TEST_F(DeviceSetupTest, LongTextsAreCutToTheirFields) {
  driver();
  // Longer than the field: of the 120 characters the first 79 are kept, followed by the
  // terminator.
  const std::string long_name(120, 'n');
  system_.registry().SetValue(platform::RegHive::LocalMachine,
                              std::string(platform::kDeviceEnumKey) + "\\" + kTestAdapterId, "FriendlyName",
                              platform::RegValueData::String(long_name));
  BvDeviceInfo info{};
  info.size = sizeof info;
  // The fill is longer than the text expected here, so the comparison holds only if the call
  // clears or terminates what the caller left in the field.
  std::memset(info.manufacturer, 'm', sizeof info.manufacturer);
  ASSERT_EQ(BV_getDeviceInfo(kTestAdapterId, &info, 0), 0u);
  EXPECT_EQ(std::string(info.friendlyName), long_name.substr(0, 79));
  EXPECT_STREQ(info.manufacturer, "Kestrel Networks");
}

TEST_F(DeviceSetupTest, ShortRecordIsClearedThenRefused) {
  driver();
  BvDeviceInfo info;
  std::memset(&info, 0xAA, sizeof info);
  // One byte short, so the last byte of the structure lies outside what the caller declared.
  info.size = sizeof info - 1;
  EXPECT_EQ(BV_getDeviceInfo(kTestAdapterId, &info, 0), 0x101A0000u);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&info);
  // Starts behind the four-byte size word and stops at the declared size. The byte after it must
  // keep its 0xAA, because a caller with a smaller structure may have other data there.
  EXPECT_TRUE(std::all_of(bytes + 4, bytes + sizeof info - 1, [](unsigned char b) { return b == 0; }));
  EXPECT_EQ(bytes[sizeof info - 1], 0xAA);
  info.size = 2;  // below its own size word: nothing to clear
  EXPECT_EQ(BV_getDeviceInfo(kTestAdapterId, &info, 0), 0x101A0000u);
  // The size is still 2, yet these calls report the type and the device: both are looked up before
  // the size is refused.
  EXPECT_EQ(BV_getDeviceInfo("NET\\x\\y", &info, 0), 0x100A0000u);
  EXPECT_EQ(BV_getDeviceInfo("PCI\\none\\0", &info, 0), 0x101F0000u);
}

TEST_F(DeviceSetupTest, DeviceIsAddedToTheCallersInf) {
  driver();
  struct Case {
    const char* fixture;
    const char* golden;  // null: left byte for byte
  };
  const Case cases[] = {
      {"generic.inf", "generic_added.inf"},
      {"generic_crlf.inf", "generic_crlf_added.inf"},
      {"listed.inf", nullptr},
      {"last_section.inf", nullptr},
  };
  for (const Case& c : cases) {
    // Written anew for each case, so no case sees the edit made by the one before.
    system_.put("drv/x.inf", fixture(c.fixture));
    EXPECT_EQ(BV_updateDriver(kTestAdapterId, "C:\\drv\\x.inf", 0), 0u) << c.fixture;
    // Without a golden file the fixture is its own expectation, which proves that an INF already
    // naming the device, or one left alone for its last section, is not rewritten.
    const std::string golden = torvik_test::TestData(std::string("core/setup/") + (c.golden ? c.golden : c.fixture));
    EXPECT_GOLDEN(golden, system_.contents("drv/x.inf"));
    ASSERT_FALSE(update_.Calls().empty());
    EXPECT_EQ(update_.Calls().back().hardware_id, kTestAdapterHardwareId);
    EXPECT_EQ(update_.Calls().back().inf_path, "C:\\drv\\x.inf");
  }
  // A plain update leaves the adapter's state alone; disabling and enabling belong to the binding.
  EXPECT_TRUE(installer_.Calls().empty());
}

TEST_F(DeviceSetupTest, MissingDriverUpdateIsTheSystemsError) {
  // Removes the service the constructor registered. The result is then 0x10210000 plus the
  // system's error 127 (0x7F), the procedure that was not found.
  platform::SetDriverUpdate(nullptr);
  driver();
  EXPECT_EQ(BV_updateDriver(kTestAdapterId, "C:\\none.inf", 0), 0x1021007Fu);
}

TEST_F(DeviceSetupTest, AdapterIsBoundToTheKernelDriver) {
  driver();
  ASSERT_EQ(BV_updateDriver(kTestAdapterId, nullptr, kBindAdapter), 0u);
  ASSERT_EQ(update_.Calls().size(), 1u);
  const auto call = update_.Calls()[0];
  EXPECT_EQ(call.hardware_id, kTestAdapterHardwareId);
  EXPECT_EQ(call.inf_path, "C:\\WINDOWS\\SYSTEM32\\bvnet.inf");
  EXPECT_EQ(call.flags, 1u);
  // Compares the bytes recorded during the call, since the library deletes its INF before it
  // returns, as the next check shows.
  EXPECT_GOLDEN(torvik_test::TestData("core/setup/bvnet.inf"), call.inf_bytes);
  EXPECT_FALSE(std::filesystem::exists(system_.host("WINDOWS/SYSTEM32/bvnet.inf")));
  // The order matters: the adapter is disabled before the new driver is put on it and enabled
  // afterwards, and the flag below must not be left set.
  EXPECT_EQ(stateChanges(), (std::vector<uint32_t>{platform::kDicsDisable, platform::kDicsEnable}));
  EXPECT_EQ(adapterConfigFlags() & platform::kConfigFlagDisabled, 0u);
}

TEST_F(DeviceSetupTest, FailedBindingEnablesTheAdapterAgain) {
  driver();
  // The update fails after the adapter has been disabled, so the enabling and the removal of the
  // INF have to happen on this path too. Access denied is system error 5, which gives 0x10210005.
  update_.FailWith(platform::kErrorAccessDenied);
  EXPECT_EQ(BV_updateDriver(kTestAdapterId, nullptr, kBindAdapter), 0x10210005u);
  EXPECT_EQ(stateChanges(), (std::vector<uint32_t>{platform::kDicsDisable, platform::kDicsEnable}));
  EXPECT_EQ(adapterConfigFlags() & platform::kConfigFlagDisabled, 0u);
  EXPECT_FALSE(std::filesystem::exists(system_.host("WINDOWS/SYSTEM32/bvnet.inf")));
}

TEST_F(DeviceSetupTest, BindingFailuresInOrder) {
  driver();
  // A name without a backslash has no hardware id, which matches no device.
  EXPECT_EQ(BV_updateDriver("PCI", nullptr, kBindAdapter), 0x10212000u);
  EXPECT_EQ(BV_updateDriver("PCI\\VEN_0000\\0", nullptr, kBindAdapter), 0x10212000u);
  EXPECT_EQ(BV_updateDriver("USB\\VEN_0000\\0", nullptr, kBindAdapter), 0x10210000u);  // no such enumerator
  EXPECT_EQ(BV_updateDriver("ROOT\\LEGACY_BEEP\\0000", nullptr, kBindAdapter), 0x1021000Du);  // no hardware ids
  // The adapter and its hardware id are found, so the failure comes from the attempt to disable
  // it.
  installer_.FailWith(platform::kErrorAccessDenied);
  EXPECT_EQ(BV_updateDriver(kTestAdapterId, nullptr, kBindAdapter), 0x10214000u);
  // None of the five attempts got as far as the driver update.
  EXPECT_TRUE(update_.Calls().empty());
}

// infWithDevice works on text alone and needs no fixture. An empty result means that the file is
// to be left as it is; otherwise the whole new text comes back.
TEST(SetupInfText, LineLimitAndSections) {
  const std::string header = "[Mft_Install]\nx\n";
  std::string full = header;
  // Counting starts at 2 for the two header lines, so the text ends at kMaxInfLines - 3 lines. The
  // [Next] line and the insertion bring it to kMaxInfLines - 1, one below the limit.
  for (std::size_t i = 2; i < kMaxInfLines - 3; ++i) full += "; filler\n";
  // 1021 lines and the insertion: 1022 entries, written.
  EXPECT_TRUE(infWithDevice(full + "[Next]\n", "HW").has_value());
  // 1022 lines and the insertion reach the limit: the file stays.
  EXPECT_FALSE(infWithDevice(full + "; one more\n[Next]\n", "HW").has_value());
  // Only the manufacturer section decides whether the device is listed.
  EXPECT_EQ(infWithDevice("[Other]\nhw\n[Mft_Install]\n\n[Next]\n", "HW"),
            "[Other]\nhw\n[Mft_Install]\n\"Brenvo Chronex - Generic Device (HW)\" = Install,HW\n\n[Next]\n");
}

}  // namespace
}  // namespace vemrel::test
