// Tests of the install log reader: the header check, each record type's
// fields, the scan, and damaged logs (cut short anywhere, texts that fill
// their fields, lengths past the end), which end the records with an error
// and never read outside the record (run under the address sanitizer).
#include <gtest/gtest.h>

#include "uninstall/core/install_log.h"
#include "support/install_log_writer.h"

namespace retrax {
namespace {

using torvik_test::InstallLogWriter;

// Logs are built in memory with InstallLogWriter and read back from there. readAll starts just
// past the header and collects records until next() returns something other than Record; that last
// result goes back through the reference, because End and Damaged both stop the loop and the
// records alone can't tell them apart. The damage tests also pass the same bytes to
// scanInstallLog, so reader and scan have to agree on what is damaged. Offsets in the tests come
// from a header of 116 bytes and a head of 8 bytes before each payload.
std::vector<InstallLogRecord> readAll(const std::string& log, LogRead& last) {
  MemoryLogBytes bytes(log);
  InstallLogRecords records(bytes, kInstallLogHeaderSize);
  std::vector<InstallLogRecord> all;
  InstallLogRecord record;
  while ((last = records.next(record)) == LogRead::Record) all.push_back(record);
  return all;
}

TEST(InstallLogHeaderTest, MarkerSizeAndFlags) {
  // The markers 511 and 513 are refused on either side of the writer's default, and 115 bytes is
  // one short of a whole header.
  const struct {
    std::string bytes;
    bool accepted;
  } cases[] = {
      {InstallLogWriter(0x02, 5).bytes(), true},
      {InstallLogWriter(0, 0, 511).bytes(), false},
      {InstallLogWriter(0, 0, 513).bytes(), false},
      {InstallLogWriter().bytes().substr(0, 115), false},
  };
  for (const auto& c : cases) EXPECT_EQ(parseInstallLogHeader(c.bytes).has_value(), c.accepted) << c.bytes.size();
  const InstallLogHeader header = *parseInstallLogHeader(InstallLogWriter(0x06, 3).bytes());
  EXPECT_TRUE(header.textsFromLanguageFiles());
  EXPECT_EQ(header.languageWord, 3u);
  // These cases fit one rule: bit 0x02 must be set and bit 0x01 clear. So 0x06 passes, its 0x04
  // having no say, while 0x03 fails although it contains 0x02.
  for (const auto& [flags, allowed] : {std::pair{0x02, true}, {0x06, true}, {0x03, false}, {0x00, false}, {0x01, false}}) {
    const InstallLogHeader flagged{static_cast<uint8_t>(flags), 0};
    EXPECT_EQ(flagged.unregistrationAllowed(), allowed) << flags;
  }
}

TEST(InstallLogRecordsTest, EveryTypeWithItsFields) {
  const std::u16string longKey(262, u'k');  // the key path field holds 263 characters with its NUL
  const std::string log = InstallLogWriter()
                              .product(u"Fixture App", u"C:\\Program Files\\App\\")
                              .file(u"C:\\App\\a.exe")
                              .systemFile(u"C:\\WINDOWS\\SYSTEM32\\shared.dll")
                              .directory(u"C:\\App\\Data")
                              .registryValue(2, longKey, u"Value")
                              .iniEntry(1, u"app.ini", u"Main", u"Path")
                              .customRun(u"cleanup.exe", u"/quiet")
                              .record(42, "skipped by its length")
                              .raw("\x03\x00\x00")  // a head cut short ends the records
                              .bytes();
  LogRead last;
  const std::vector<InstallLogRecord> records = readAll(log, last);
  // The three stray bytes are fewer than the 8 a head needs, which counts as the end of the log
  // and not as damage.
  EXPECT_EQ(last, LogRead::End);
  // Seven records of known types and the one of type 42, which is handed out too and not dropped.
  // The check is an ASSERT because the lines below index the vector.
  ASSERT_EQ(records.size(), 8u);
  EXPECT_EQ(records[0].productName, u"Fixture App");
  EXPECT_EQ(records[0].destinationFolder, u"C:\\Program Files\\App\\");
  EXPECT_EQ(records[1].path, u"C:\\App\\a.exe");
  EXPECT_EQ(records[2].type, RecordSystemFile);
  EXPECT_EQ(records[3].path, u"C:\\App\\Data");
  EXPECT_EQ(records[4].registryRoot, 2);
  EXPECT_EQ(records[4].keyPath, longKey);
  EXPECT_EQ(records[4].valueName, u"Value");
  EXPECT_EQ(records[5].iniBase, 1u);
  EXPECT_EQ(records[5].iniFile, u"app.ini");
  EXPECT_EQ(records[5].iniSection, u"Main");
  EXPECT_EQ(records[5].iniKey, u"Path");
  EXPECT_EQ(records[6].program, u"cleanup.exe");
  EXPECT_EQ(records[6].parameters, u"/quiet");
  EXPECT_EQ(records[7].type, 42);
}

TEST(InstallLogRecordsTest, KnownTypesTakeTheirOwnSizeWhateverTheLengthSays) {
  std::string log = InstallLogWriter().file(u"C:\\a").file(u"C:\\b").bytes();
  // The length sits 4 bytes into the head. A reader that went by it would look for the second head
  // in the wrong place; a file record is stepped over by its fixed payload of 520 bytes, 260
  // characters of two bytes.
  log[116 + 4] = 0x10;  // a length of 16 in the first record's head
  LogRead last;
  const std::vector<InstallLogRecord> records = readAll(log, last);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].path, u"C:\\b");
}

TEST(InstallLogRecordsTest, DamagedLogsEndWithAnErrorInsteadOfReadingOutsideTheRecord) {
  const std::u16string full260(260, u'x');
  // Each text in the NUL cases is exactly as long as its field, so no room is left for the
  // terminator. The widths add up to the payload sizes used in the next test: a product record has
  // 80 + 264 characters, 344 * 2 = 688 bytes.
  const struct {
    const char* name;
    // The last two logs test the length instead. One keeps the head and 2 of its 3 payload bytes;
    // the other claims 0xFFFFFFFF bytes, a value that would wrap round if it were added to an
    // offset in 32 bits.
    std::string log;
  } cases[] = {
      {"file path without NUL", InstallLogWriter().file(full260).bytes()},
      {"product name without NUL", InstallLogWriter().product(std::u16string(80, u'n'), u"C:\\").bytes()},
      {"destination without NUL", InstallLogWriter().product(u"App", std::u16string(264, u'd')).bytes()},
      {"registry key without NUL", InstallLogWriter().registryValue(2, std::u16string(263, u'k'), u"v").bytes()},
      {"value name without NUL", InstallLogWriter().registryValue(2, u"k", std::u16string(774, u'v')).bytes()},
      {"INI section without NUL", InstallLogWriter().iniEntry(0, u"a.ini", full260, u"k").bytes()},
      {"INI key without NUL", InstallLogWriter().iniEntry(0, u"a.ini", u"s", std::u16string(522, u'k')).bytes()},
      {"parameters without NUL", InstallLogWriter().customRun(u"x.exe", full260).bytes()},
      {"length past the end", InstallLogWriter().record(77, "abc").bytes().substr(0, 116 + 8 + 2)},
      {"huge length", std::string(InstallLogWriter().record(77, "").bytes()).replace(116 + 4, 4, "\xFF\xFF\xFF\xFF")},
  };
  for (const auto& c : cases) {
    LogRead last;
    // The damaged record is the first in its log, so an empty result shows that it is not handed
    // out half filled.
    EXPECT_TRUE(readAll(c.log, last).empty()) << c.name;
    EXPECT_EQ(last, LogRead::Damaged) << c.name;
    MemoryLogBytes bytes(c.log);
    EXPECT_TRUE(scanInstallLog(bytes, kInstallLogHeaderSize).damaged) << c.name;
  }
}

TEST(InstallLogRecordsTest, ALogCutShortAnywhereIsNeverReadPastItsEnd) {
  const std::string log = InstallLogWriter()
                              .product(u"App", u"C:\\App\\")
                              .customRun(u"u.exe", u"")
                              .registryValue(1, u"Software\\App", u"")
                              .iniEntry(3, u"C:\\app.ini", u"S", u"K")
                              .record(200, std::string(33, 'z'))
                              .file(u"C:\\App\\x")
                              .bytes();
  // Holds the offset of each head and, as its last entry, the end of the log. The first record has
  // a payload of 688, so the second head is at 116 + 8 + 688 = 812.
  std::vector<std::size_t> starts = {kInstallLogHeaderSize};
  for (const std::size_t payload : {688, 1040, 2076, 2088, 33, 520}) starts.push_back(starts.back() + 8 + payload);
  // Both ends are included: a log that is only a header, and the whole log.
  for (std::size_t length = kInstallLogHeaderSize; length <= log.size(); ++length) {
    const std::string cut = log.substr(0, length);  // its own buffer, so any overread is caught
    // Records before the cut are read; a cut inside a head ends the records,
    // one inside a payload is damage.
    std::size_t whole = 0;
    while (whole + 1 < starts.size() && starts[whole + 1] <= length) ++whole;
    LogRead last;
    EXPECT_EQ(readAll(cut, last).size(), whole) << length;
    // A cut at 819 leaves 7 bytes after the head offset 812, too few for a head, so the result is
    // End. At 820 the head is whole but its payload is missing, which is damage.
    EXPECT_EQ(last, length - starts[whole] < 8 ? LogRead::End : LogRead::Damaged) << length;
    MemoryLogBytes bytes(cut);
    EXPECT_EQ(scanInstallLog(bytes, kInstallLogHeaderSize).damaged, last == LogRead::Damaged) << length;
  }
}

TEST(InstallLogScanTest, CountsEveryRecordAndKeepsTheLastProduct) {
  const std::string log = InstallLogWriter()
                              .customRun(u"u.exe", u"")
                              .product(u"Old", u"C:\\Old\\")
                              .file(u"C:\\a")
                              .record(1, "")
                              .product(u"Fixture App", u"C:\\App\\")
                              .bytes();
  MemoryLogBytes bytes(log);
  const LogScan scan = scanInstallLog(bytes, kInstallLogHeaderSize);
  EXPECT_FALSE(scan.damaged);
  // The custom run and the empty record of type 1 count as well as the products and the file.
  EXPECT_EQ(scan.recordCount, 5u);
  // Two product records are in the log, and the later one replaces both the name and the folder of
  // the earlier.
  EXPECT_EQ(scan.productName, u"Fixture App");
  EXPECT_EQ(scan.destinationFolder, u"C:\\App\\");
  const std::string withoutProduct = InstallLogWriter().file(u"C:\\a").bytes();
  MemoryLogBytes none(withoutProduct);
  EXPECT_FALSE(scanInstallLog(none, kInstallLogHeaderSize).hasProduct);
}

}  // namespace
}  // namespace retrax
