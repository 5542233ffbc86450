// The INF dialect over a fixture: which lines become descriptors, the
// conditions, and the substitution of directory numbers and "Strings".
#include <velinst/inf_profile.h>

#include <bvc/error_report.h>
#include <bvc/system_info.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_file_bytes.h"
#include "profile_text.h"
#include "support/golden_file.h"
#include "support/test_data.h"
#include "platform/tests/windows_system_for_test.h"

namespace {

using BVC::FileSystemInfo;
using velinst::InfProfile;
using velinst_test::readText;

std::string folder(FileSystemInfo::Directory directory) { return FileSystemInfo::instance()[directory].text(); }

class InfTest : public ::testing::Test {
 protected:
  void SetUp() override { read(inf_); }

  static void read(InfProfile& profile) {
    readText(profile, velinst_test::hostFileBytes(torvik_test::TestData("fixtures/install.inf")));
  }

  platform::WindowsSystemForTest system_;
  InfProfile inf_;
};

template <class List, class Field>
std::vector<std::string> fields(const List& list, Field field) {
  std::vector<std::string> texts;
  for (const auto& entry : list) texts.push_back(field(*entry));
  return texts;
}

TEST_F(InfTest, FileEntriesComeOnlyFromSectionsNamedBeforeThem) {
  EXPECT_TRUE(inf_.isVersion8File());
  const auto files = inf_.copyFiles("Install");
  ASSERT_EQ(files.size(), 3u);  // nothing of [Early], which stands above its key
  EXPECT_STREQ(files[0]->destName.text(), "a.sys");
  EXPECT_STREQ(files[0]->sourceName.text(), "a.sys");
  EXPECT_EQ(files[0]->flags, 0u);
  EXPECT_EQ(files[0]->diskNumber, 2u);
  EXPECT_STREQ(files[0]->sourceSubDir.text(), "drivers");
  EXPECT_EQ(files[0]->destDir.text(), folder(FileSystemInfo::kDrivers) + "\\sub");
  EXPECT_STREQ(files[1]->sourceName.text(), "src.dll");
  EXPECT_EQ(files[1]->flags, 0x10u);
  EXPECT_EQ(files[1]->diskNumber, 1u);  // no "SourceDisksFiles" line, but a disk 1
  EXPECT_EQ(files[2]->destName.text(), folder(FileSystemInfo::kSystem) + "\\x\\q.txt");

  // A directory field in percent signs is not expanded; a section without
  // a line of its own takes "DefaultDestDir".
  const auto deleted = inf_.delFiles("Install");
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_STREQ(deleted[0]->destDir.text(), "%11%");
  EXPECT_STREQ(inf_.defaultDestDir().text(), "10");
}

// Every kind of descriptor written back in its own form, as read (before a
// getter substitutes its fields).
TEST_F(InfTest, WritesEachEntryInItsOwnForm) {
  // The start menu's folder depends on the Windows version; the golden file names it "<47>".
  std::string written = velinst_test::writtenText(inf_);
  const std::string menu = folder(FileSystemInfo::kCommonPrograms);
  for (std::size_t at; (at = written.find(menu)) != std::string::npos;) written.replace(at, menu.size(), "<47>");
  EXPECT_GOLDEN(torvik_test::TestData("golden/install_inf_written.txt"), written);
}

TEST_F(InfTest, SubstitutesNumbersStringsAndQuotes) {
  const struct {
    const char* text;
    std::string expected;
  } cases[] = {
      {"%Dir%\\y", folder(FileSystemInfo::kSystem) + "\\x\\y"},  // two rounds
      {"%10%", folder(FileSystemInfo::kWindows)},
      {"0xA", folder(FileSystemInfo::kWindows)},
      {"%17%", folder(FileSystemInfo::kInf)},
      {"%44%", folder(FileSystemInfo::kProgramFiles)},
      {"%47%", folder(FileSystemInfo::kCommonPrograms)},
      {"%13%", "13"},
      {"%Unknown%!", "Unknown!"},
      {"%Hex%-%Oct%", "32-8"},
      {"\"a\"b\"", "a\"b"},
      {"%StringProd%", "Torvik Control"},
  };
  for (const auto& c : cases) EXPECT_EQ(inf_.substitute(c.text, false, false).text(), c.expected) << c.text;
  EXPECT_STREQ(inf_.substitute("012", true, false).text(), folder(FileSystemInfo::kWindows).c_str());
  EXPECT_STREQ(inf_.substitute("Dir", true, false).text(), "Dir");
  EXPECT_STREQ(inf_.productName().text(), "Torvik Control");
}

TEST_F(InfTest, ASelfReferenceStopsAfterTheCappedRoundsAndIsReported) {
  EXPECT_STREQ(inf_.substitute("%Loop%", false, false).text(), "%Loop%");
  EXPECT_NE(BVC::lastErrorReport().text.find("stopped after 64 rounds"), std::string::npos);
}

// The cap is on how deep references nest, not on how many a value has; each
// cap that stops a substitution is named as the reason, and only a cycle is
// said to refer to itself.
TEST(InfSubstitutionTest, ManyReferencesResolveAndOnlyDeepOrRunawayOnesStop) {
  platform::WindowsSystemForTest system;
  InfProfile inf;
  const auto chain = [](const std::string& prefix, int levels, const std::string& last) {
    std::string lines;  // prefix0 refers to prefix1, ..., the last one is plain
    for (int index = 0; index < levels - 1; ++index) {
      lines += prefix + std::to_string(index) + "=%" + prefix + std::to_string(index + 1) + "%\n";
    }
    return lines + prefix + std::to_string(levels - 1) + "=" + last + "\n";
  };
  const auto doubling = [](const std::string& prefix, int levels, const std::string& last) {
    std::string lines;  // each level twice the next
    for (int index = 0; index < levels - 1; ++index) {
      const std::string next = "%" + prefix + std::to_string(index + 1) + "%";
      lines += prefix + std::to_string(index) + "=" + next + next + "\n";
    }
    return lines + prefix + std::to_string(levels - 1) + "=" + last + "\n";
  };
  readText(inf, "[Strings]\nOne=1\n" + chain("N", 64, "end") + "Deep=%N0%\n" + chain("M", 71, "end") +
                    chain("C", 70, "%C0%") + "Ring=%Deep%%C0%\n" + doubling("D", 41, "D40") +
                    doubling("L", 20, std::string(1000, 'x')) + doubling("Q", 70, "q"));
  const auto repeated = [](int count) {
    std::string text;
    for (int index = 0; index < count; ++index) text += "%One%";
    return text;
  };
  const std::string selfReferring = "\"Strings\" refer to themselves";
  const struct {
    std::string text;
    std::string expected;  // the substitution, when it resolves
    std::string reason;    // empty when it resolves
  } cases[] = {
      {repeated(64), std::string(64, '1'), ""},
      {repeated(65), std::string(65, '1'), ""},
      {repeated(1000), std::string(1000, '1'), ""},
      {"%N0%", "end", ""},  // 64 references nested
      {"%Deep%", "", "\"Strings\" nest deeper than 64 levels"},  // one level more
      {"%M0%", "", "\"Strings\" nest deeper than 64 levels"},    // a correct chain of 71
      {"%C0%", "", selfReferring},                               // a cycle of 70
      {"%Ring%", "", "\"Strings\" nest deeper than 64 levels"},  // the first reference stopped gives the reason
      {"%Q0%", "", "\"Strings\" nest deeper than 64 levels"},    // a name met again, but on another branch
      {repeated(4096), std::string(4096, '1'), ""},
      {repeated(4097), "", "\"Strings\" expand to more than 4096 references"},
      {"%D0%", "", "\"Strings\" expand to more than 4096 references"},
      {"%L0%", "", "\"Strings\" expand to more than 65536 characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    const std::string result = inf.substitute(c.text.c_str(), false, false).text();
    const auto unresolved = inf.takeUnresolvedTexts();
    if (c.reason.empty()) {
      EXPECT_EQ(result, c.expected);
      EXPECT_TRUE(unresolved.empty());
      continue;
    }
    ASSERT_EQ(unresolved.size(), 1u);
    EXPECT_EQ(unresolved[0].text, c.text);
    EXPECT_EQ(unresolved[0].reason, c.reason);
    EXPECT_EQ(BVC::lastErrorReport().text.rfind(c.reason + ": substitution of '" + c.text + "' stopped", 0), 0u)
        << BVC::lastErrorReport().text;
  }
}

TEST_F(InfTest, RegistryDirectoryAndLinkEntries) {
  const auto regs = inf_.addRegs("Install");
  ASSERT_EQ(regs.size(), 3u);  // nothing of the conditional section
  EXPECT_EQ(regs[0]->root, velinst::kInfRootLocalMachine);
  EXPECT_EQ(regs[0]->value.text(), folder(FileSystemInfo::kSystem) + "\\x\\y");
  EXPECT_EQ(regs[1]->root, velinst::kInfRootCurrentUser);  // HKCR means the current user
  EXPECT_STREQ(regs[1]->value.text(), "a,b");
  EXPECT_STREQ(regs[2]->valueName.text(), "");
  EXPECT_TRUE(inf_.delRegs("Install").empty());  // a key of digits only is a number

  const auto dirs = inf_.cleanDirs("Install");
  ASSERT_EQ(dirs.size(), 1u);
  EXPECT_EQ(dirs[0]->directory.text(), folder(FileSystemInfo::kProgramFiles) + "\\Torvik");
  EXPECT_EQ(dirs[0]->erase, 1u);

  const auto links = inf_.links();
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0]->linkFolder.text(), folder(FileSystemInfo::kCommonPrograms) + "\\Torvik");
  EXPECT_STREQ(links[0]->arguments.text(), "-x");
  EXPECT_STREQ(links[0]->description.text(), "The control, main");
  EXPECT_STREQ(links[1]->sectionName.text(), "Links.ge");
}

TEST_F(InfTest, OnlyTheFirstServiceOfAnInstallSectionGetsItsDetails) {
  const auto services = inf_.addServices("Install.services,Missing");
  ASSERT_EQ(services.size(), 2u);
  EXPECT_STREQ(services[0]->name.text(), "bvdrv");
  EXPECT_EQ(services[0]->flags, 2u);
  EXPECT_STREQ(services[0]->displayName.text(), "Torvik Control driver");
  EXPECT_EQ(services[0]->serviceType, 1u);
  EXPECT_EQ(services[0]->startType, 3u);
  EXPECT_EQ(services[0]->errorControl, 1u);
  EXPECT_EQ(services[0]->binaryPath.text(), folder(FileSystemInfo::kDrivers) + "\\bvdrv.sys");
  EXPECT_STREQ(services[1]->displayName.text(), "");
  EXPECT_EQ(services[1]->startType, 0u);

  const auto stops = inf_.delServices("Install.services");
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_STREQ(stops[0]->name.text(), "olddrv");
}

TEST_F(InfTest, SingleValues) {
  EXPECT_STREQ(inf_.userExec("Install").text(), "1,setup.exe /quiet %Dir%");
  EXPECT_STREQ(inf_.userExec("Other").text(), "");
  const auto included = inf_.includes("Install");
  ASSERT_EQ(included.size(), 2u);
  EXPECT_STREQ(included[1].text(), "third.inf");
  velinst::InfDiskName* disk = inf_.diskName(1);
  ASSERT_NE(disk, nullptr);
  EXPECT_STREQ(disk->description.text(), "Disk one");
  EXPECT_STREQ(disk->cabinet.text(), "data.cab");
  EXPECT_EQ(inf_.diskName(3), nullptr);
}

TEST_F(InfTest, ASectionUnderAKnownConditionCountsForItsShortName) {
  InfProfile conditional;
  conditional.setConditions(BVC::_Vector<BVC::String>{BVC::String("never")});
  read(conditional);
  const auto regs = conditional.addRegs("Install");
  ASSERT_EQ(regs.size(), 4u);
  EXPECT_STREQ(regs[3]->subKey.text(), "Software\\Conditional");
  ASSERT_EQ(conditional.delFiles("Install").size(), 2u);

  // A profile for an included file takes the conditions and the overrides.
  conditional.setDirectoryOverrides("D:\\Progs", "");
  InfProfile included(&conditional);
  EXPECT_EQ(included.conditions().size(), 1u);
  EXPECT_STREQ(included.substitute("%44%\\x", false, false).text(), "D:\\Progs\\x");
  EXPECT_EQ(included.substitute("%47%", false, false).text(), folder(FileSystemInfo::kCommonPrograms));
}

// Section names are the same in any case: a service's install section too.
TEST(InfReadTest, AServiceInstallSectionInAnyCaseGivesTheServiceItsDetails) {
  for (const char* header : {"Drv_Install", "DRV_install"}) {
    InfProfile inf;
    readText(inf, std::string("[I.services]\nAddService=drv,2,Drv_Install\n[") + header + "]\nDisplayName=Driver\n");
    const auto services = inf.addServices("I.services");
    ASSERT_EQ(services.size(), 1u) << header;
    EXPECT_STREQ(services[0]->displayName.text(), "Driver") << header;
  }
}

// A section is a listed one by its whole name, in any case of its ASCII
// letters (bytes above 127 have no case); a link section's by the name before
// its first dot. A listed section's line becomes an entry, any other's a
// plain item.
TEST(InfReadTest, ASectionIsListedByItsWholeNameInAnyCase) {
  const struct {
    const char* header;
    bool listed;
  } cases[] = {
      {"Files", true},        {"fILES", true},      {"File", false},       {"Files2", false},
      {"Files ", false},      {"\xC4rger", true},   {"\xC4RGER", true},    {"\xE4rger", false},
      {"\xC4rge", false},     {"Links.ge", true},   {"LINKS.", true},      {"links", true},
      {"Link.s", false},      {".ge", false},       {"Links2.ge", false},  {"Links ge", false},
  };
  for (const auto& c : cases) {
    InfProfile inf;
    readText(inf, std::string("[I]\nCopyFiles=Files,\xC4rger\nAddLink=Links\n[") + c.header + "]\nx.sys,,,\n");
    EXPECT_EQ(inf.findItem(c.header, "x.sys,,,", false) == nullptr, c.listed) << c.header;
  }
}

TEST(InfReadTest, EachReadStartsFromAnEmptyProfile) {
  InfProfile inf;
  readText(inf, "[I]\nCopyFiles=B,A,B\n[A]\na.sys\n[B]\nb.sys\n");
  // The sections in the order the key lists them, each as often as it is listed.
  EXPECT_EQ(fields(inf.copyFiles("I"), [](const velinst::InfFilDescr& f) { return std::string(f.destName.text()); }),
            (std::vector<std::string>{"b.sys", "a.sys", "b.sys"}));
  readText(inf, "[I]\nCopyFiles=1234\n[1234]\na.sys\n[A]\na.sys\n");
  EXPECT_TRUE(inf.copyFiles("I").empty());
  EXPECT_EQ(inf.findSection("B"), nullptr);
  EXPECT_FALSE(inf.isVersion8File());
}

}  // namespace
