// The controller's parameter and ramp files: reading with its ranges and
// clamps, writing with CR LF through a temporary file, the check that
// restores a damaged file from its backup, and RAMPE.DAT.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/axis_setup.h"
#include "base/controller_params.h"
#include "base/homing_settings.h"
#include "base/speed_rows.h"
#include "controller_fixture.h"
#include "files/library_files.h"
#include "files/parameter_file.h"
#include "files/parameter_file_check.h"
#include "files/parameter_load.h"
#include "io/signal_table.h"
#include "planning/ramp_shapes.h"
#include "files/ramp_file.h"
#include "planning_fixture.h"
#include "platform/tests/windows_root_for_test.h"
#include "support/file_bytes.h"
#include "support/laid_links.h"
#include "support/temp_folder.h"
#include "support/test_data.h"

namespace tvlink_test {
namespace {

class TvlinkParameterFileTest : public ControllerTest {
 protected:
  void CopyFixture(const std::string& name) {
    for (const auto& entry : std::filesystem::directory_iterator(torvik_test::TestData("fixtures/" + name))) {
      std::filesystem::copy_file(entry.path(), folder_ + entry.path().filename().string());
    }
  }
  std::string FileBytes(const std::string& name) const {
    std::ifstream file(folder_ + name, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
  }
  bool FileExists(const std::string& name) const { return std::filesystem::exists(folder_ + name); }
  static tvlink::SignalDefinition Input(int32_t n) {
    tvlink::SignalDefinition definition;
    tvlink::get_input_definition(n, &definition);
    return definition;
  }
};

TEST_F(TvlinkParameterFileTest, ReadsTheFileWithinTheConfigurationRanges) {
  CopyFixture("read");
  Open();
  EXPECT_EQ(tvlink::param(tvlink::Param::AA), 7);    // keys ignore case; the later line wins
  EXPECT_EQ(tvlink::param(tvlink::Param::KF), -10);  // clamped
  EXPECT_EQ(tvlink::param(tvlink::Param::MG1), 20000);
  EXPECT_EQ(tvlink::param(tvlink::Param::RP), 3);  // no RAMPE.DAT: shape 4 cannot be chosen
  EXPECT_EQ(tvlink::speed_row(4).speed, 2500);
  EXPECT_EQ(tvlink::speed_row(4).corner_angle_degrees, 30);
  EXPECT_EQ(tvlink::speed_row(7).speed, 1000);  // speed 5 is below what "#G" accepts
  EXPECT_EQ(tvlink::speed_row(8).corner_angle_degrees, 0);
  const tvlink::AxisSetup& x = tvlink::axis_setup(0);
  EXPECT_EQ(x.resolution_numerator, 400);
  EXPECT_EQ(x.reduced_numerator, 4);
  EXPECT_EQ(x.reduced_denominator, 1);
  EXPECT_EQ(x.backlash_steps, 3);
  EXPECT_EQ(x.plus_pattern, 0x02);  // direction logic 1
  EXPECT_EQ(tvlink::axis_setup(1).resolution_numerator, 100);  // A1=0,0 would divide by 0
  EXPECT_EQ(tvlink::axis_setup(2).factor_digits[0], 85333);
  EXPECT_EQ(tvlink::homing_settings(1).speed_rows, (std::array<int32_t, 3>{10, 11, 12}));
  EXPECT_EQ(tvlink::homing_settings(1).reference_offset, -500);
  EXPECT_EQ(tvlink::homing_settings(2).speed_rows[0], 99);  // row 150 is outside the table
  EXPECT_EQ(Input(5).port, 0x379u);
  EXPECT_EQ(Input(5).bit, 3);
  EXPECT_TRUE(Input(5).inverted);
  EXPECT_EQ(Input(6).port, 0x378u);  // decimal 888
  EXPECT_FALSE(tvlink::input_configured(7));  // bit 9
  tvlink::SignalDefinition output;
  ASSERT_TRUE(tvlink::get_output_definition(242, &output));
  EXPECT_EQ(output.port, 0xFFFFu);
  EXPECT_FALSE(tvlink::output_configured(243));  // port above 0xFFFF
  // The valid file became the backup.
  EXPECT_EQ(FileBytes("TVLINK2.SYS"), FileBytes("TVLINK.SYS"));
}

TEST_F(TvlinkParameterFileTest, WrittenFileReadsBackTheSame) {
  CopyFixture("read");
  Open();
  const std::string text = tvlink::parameter_file_text();
  EXPECT_TRUE(tvlink::parameter_file_bytes_valid(text));
  EXPECT_EQ(text.find("\n"), text.find("\r\n") + 1);
  std::size_t lines = 0;
  for (std::size_t pos = 0; (pos = text.find("\r\n", pos)) != std::string::npos; pos += 2) ++lines;
  EXPECT_EQ(lines, 182u + 3);  // two inputs and one output assigned
  EXPECT_NE(text.find("\r\nI5=379h,3,1\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nI6=378h,2,0\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nQ242=FFFFh,0,1\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nA0=400,100,3,1\r\n"), std::string::npos);
  EXPECT_NE(text.find("\r\nR1=10,11,12,1,-500\r\n"), std::string::npos);
  tvlink::read_parameter_file(text);
  EXPECT_EQ(tvlink::parameter_file_text(), text);
}

TEST_F(TvlinkParameterFileTest, DefaultsWrittenWithCrLfAreValidAndWithLfAloneAreNot) {
  Open();
  const std::string text = tvlink::parameter_file_text();
  EXPECT_TRUE(tvlink::parameter_file_bytes_valid(text));
  std::string lf_only;
  for (char c : text) {
    if (c != '\r') lf_only.push_back(c);
  }
  EXPECT_FALSE(tvlink::parameter_file_bytes_valid(lf_only));
}

TEST_F(TvlinkParameterFileTest, ShortFileIsRestoredFromTheBackup) {
  CopyFixture("restore");
  Open();
  EXPECT_EQ(tvlink::param(tvlink::Param::MG), 12345);
  EXPECT_EQ(tvlink::speed_row(3).speed, 4321);
  EXPECT_EQ(FileBytes("TVLINK.SYS"), FileBytes("TVLINK2.SYS"));
}

// A parameter file far longer than any the library writes (a file laid
// there, a sparse one of no disk space at all) is not read into memory: it
// counts as damaged, and the backup takes its place.
TEST_F(TvlinkParameterFileTest, FileLongerThanAnyOfTheLibrarysIsRestoredFromTheBackup) {
  CopyFixture("restore");
  std::string valid = FileBytes("TVLINK2.SYS");
  valid.replace(valid.find("MG=12345"), 8, "MG=54321");
  const std::string padding = "*" + std::string(1021, 'x') + "\r\n";
  {
    std::ofstream file(folder_ + "TVLINK.SYS", std::ios::binary);
    file << valid;
    for (std::size_t written = valid.size(); written <= tvlink::kLongestLibraryFileBytes; written += padding.size()) {
      file << padding;
    }
  }
  ASSERT_GT(std::filesystem::file_size(folder_ + "TVLINK.SYS"), tvlink::kLongestLibraryFileBytes);
  Open();
  EXPECT_EQ(tvlink::param(tvlink::Param::MG), 12345);
  EXPECT_EQ(FileBytes("TVLINK.SYS"), FileBytes("TVLINK2.SYS"));
}

TEST_F(TvlinkParameterFileTest, FileWithLfAloneCountsAsDamaged) {
  // What a writer without CR gets back at the next start: the older backup.
  CopyFixture("lf_backup");
  Open();
  EXPECT_EQ(tvlink::param(tvlink::Param::MG), 12345);
}

TEST_F(TvlinkParameterFileTest, WithoutAnyValidFileTheValuesInMemoryStay) {
  std::ofstream(folder_ + "TVLINK.SYS", std::ios::binary) << "MG=777\r\n";
  tvlink::set_param(tvlink::Param::MG, 4000);
  Open();
  EXPECT_EQ(tvlink::param(tvlink::Param::MG), 4000);
  EXPECT_FALSE(FileExists("TVLINK2.SYS"));
}

TEST_F(TvlinkParameterFileTest, LeftoverTemporaryFileCountsOnlyWithoutTheFile) {
  CopyFixture("restore");
  std::filesystem::rename(folder_ + "TVLINK2.SYS", folder_ + "TVLINK.SY");
  std::filesystem::remove(folder_ + "TVLINK.SYS");
  Open();
  EXPECT_EQ(tvlink::param(tvlink::Param::MG), 12345);
  EXPECT_FALSE(FileExists("TVLINK.SY"));
  Close();
  std::ofstream(folder_ + "TVLINK.SY", std::ios::binary) << "stale";
  Open();
  EXPECT_FALSE(FileExists("TVLINK.SY"));
}

TEST_F(TvlinkParameterFileTest, SaveThenReopenKeepsTheValues) {
  Open();
  const char* lines[] = {"#G5,2500\r", "#C1,300\r", "#ZX,4000\r", "#NX,1000\r", "#UY,7\r",
                         "#DX,1,90,94,90\r", "#I5,379H,3,1\r", "#W\r"};
  for (const char* line : lines) ASSERT_EQ(Command(line), "\r") << line;
  Close();
  EXPECT_TRUE(FileExists("TVLINK.SYS"));
  EXPECT_FALSE(FileExists("TVLINK.SY"));
  tvlink::restore_builtin_parameters();
  tvlink::clear_signal_tables();
  Open();
  const struct {
    const char* line;
    const char* reply;
  } exchanges[] = {{"&G5\r", "&G5,2500\r"},   {"&C1\r", "&C1,300\r"},         {"&ZX\r", "&ZX,4000\r"},
                   {"&NX\r", "&NX,1000\r"},   {"&UY\r", "&UY,7\r"},          {"&DX\r", "&DX,1,90,94,90\r"},
                   {"&I5\r", "&I5,379h,3,1\r"}};
  for (const auto& exchange : exchanges) EXPECT_EQ(Command(exchange.line), exchange.reply) << exchange.line;
  EXPECT_EQ(FileBytes("TVLINK2.SYS"), FileBytes("TVLINK.SYS"));
}

// Short values make a short file: it must still pass the check of the next
// start rather than give way to the older backup.
TEST_F(TvlinkParameterFileTest, SavedFileOfShortValuesIsReadBack) {
  CopyFixture("restore");
  Open();
  for (int row = 1; row <= tvlink::kSpeedRowCount; ++row) {
    ASSERT_EQ(Command("#G" + std::to_string(row) + ",10\r"), "\r") << row;
  }
  ASSERT_EQ(Command("#W\r"), "\r");
  EXPECT_TRUE(tvlink::parameter_file_bytes_valid(FileBytes("TVLINK.SYS")));
  Close();
  Open();
  EXPECT_EQ(Command("&G4\r"), "&G4,10\r");
  EXPECT_EQ(Command("&G100\r"), "&G100,10\r");
  EXPECT_EQ(FileBytes("TVLINK2.SYS"), FileBytes("TVLINK.SYS"));
}

// A disk that takes no more bytes: the process may write no file longer
// than a few bytes while the write runs.
TEST_F(TvlinkParameterFileTest, FullDiskIsAnErrorAndKeepsTheOldFile) {
  Open();
  ASSERT_EQ(Command("#W\r"), "\r");
  const std::string saved = FileBytes("TVLINK.SYS");
  ASSERT_EQ(Command("#G5,2500\r"), "\r");
  struct rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  const struct rlimit full = {16, limit.rlim_max};
  const auto signal_before = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
  const std::string reply = Command("#W\r");
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, signal_before);
  EXPECT_EQ(reply, "*026\r");
  EXPECT_TRUE(Logged("Parameterdatei nicht geschrieben"));
  EXPECT_EQ(FileBytes("TVLINK.SYS"), saved);
  EXPECT_FALSE(std::filesystem::exists(folder_ + "TVLINK.SY"));
}

// Whatever lies at the temporary's name, a symbolic link to another file or
// a second name of it, that file keeps its bytes, mode and link count; the
// parameter file written is a file of its own.
TEST_F(TvlinkParameterFileTest, NothingIsWrittenThroughTheTemporarysPlace) {
  Open();
  for (const bool hard : {false, true}) {
    SCOPED_TRACE(hard ? "a hard link" : "a symbolic link");
    const std::string outside = folder_ + (hard ? "hard.txt" : "soft.txt");
    std::ofstream(outside, std::ios::binary) << "keep\r\n";
    std::filesystem::permissions(outside, std::filesystem::perms::owner_read);
    if (hard) {
      std::filesystem::create_hard_link(outside, folder_ + "TVLINK.SY");
    } else {
      std::filesystem::create_symlink(outside, folder_ + "TVLINK.SY");
    }
    ASSERT_EQ(Command("#W\r"), "\r");
    EXPECT_EQ(FileBytes(hard ? "hard.txt" : "soft.txt"), "keep\r\n");
    EXPECT_EQ(std::filesystem::status(outside).permissions(), std::filesystem::perms::owner_read);
    EXPECT_EQ(std::filesystem::hard_link_count(outside), hard ? 2u : 1u);
    EXPECT_FALSE(std::filesystem::is_symlink(folder_ + "TVLINK.SYS"));
    EXPECT_EQ(std::filesystem::hard_link_count(folder_ + "TVLINK.SYS"), 1u);
    EXPECT_TRUE(tvlink::parameter_file_bytes_valid(FileBytes("TVLINK.SYS")));
    std::filesystem::remove(folder_ + "TVLINK.SY");
  }
}

// Every name the load recovers, renames, reads or replaces, with each link
// laid at it, in the Windows root and outside it, beside valid files and in
// an empty folder. A symbolic link at a name the load reads (the file, its
// backup, the ramp file) is never followed nor removed: the controller does
// not start (the driver is never opened, no port written), its log window,
// shown, and standard error say which file, and nothing of the folder
// changes. One at a
// temporary's name goes, and the load runs. A second name of a file (a
// backup made with hard links) is the user's own file: read as it stands,
// its bytes never written, its other name left. (The removal of a stale
// TVLINK.SY where TVLINK.SYS is valid is one of these.)
TEST_F(TvlinkParameterFileTest, ALinkAtAFileTheLoadReadsStopsTheStartAndASecondNameIsRead) {
  const std::string valid = torvik_test::FileBytes(torvik_test::TestData("fixtures/restore/TVLINK2.SYS"));
  ASSERT_TRUE(tvlink::parameter_file_bytes_valid(valid));
  std::string secret = valid;
  secret.replace(secret.find("MG=12345"), 8, "MG=54321");
  secret += "*private, not to be copied\r\n";
  ASSERT_TRUE(tvlink::parameter_file_bytes_valid(secret));
  const std::string file = tvlink::kParameterFileName;
  const std::string temporary = tvlink::kParameterFileTemporaryName;
  const std::string backup = tvlink::kParameterBackupName;
  const std::string backup_temporary = tvlink::kParameterBackupTemporaryName;
  const std::string ramp = tvlink::kRampFileName;
  for (const bool in_root : {true, false}) {
    for (const bool beside_valid_files : {true, false}) {
      for (const std::string& name : {file, temporary, backup, backup_temporary, ramp}) {
        for (const torvik_test::Laid laid : torvik_test::kEveryLaid) {
          SCOPED_TRACE(name + (in_root ? ", in the root" : ", outside it") +
                       (beside_valid_files ? ", beside valid files" : ", alone") + torvik_test::LaidText(laid));
          std::optional<platform::WindowsRootForTest> root;
          if (in_root) root.emplace();
          const torvik_test::TempFolder outside("tvlink-outside");
          const torvik_test::TempFolder own("tvlink-own");
          const std::string folder = in_root ? root->host("TVLINK").string() + "/" : own.path().string() + "/";
          std::filesystem::create_directories(folder);
          tvlink::set_library_folder(folder);
          const std::filesystem::path target = outside.path() / "secret.sys";
          std::ofstream(target, std::ios::binary) << secret;
          chmod(target.c_str(), 0600);
          if (beside_valid_files) {
            std::ofstream(folder + file, std::ios::binary) << valid;
            std::ofstream(folder + backup, std::ios::binary) << valid;
          }
          torvik_test::LayAt(laid, target, folder + name);
          tvlink::restore_builtin_parameters();
          const int32_t builtin_mg = tvlink::param(tvlink::Param::MG);
          const int32_t starts_before = module_.starts();
          testing::internal::CaptureStderr();
          Open();
          const bool log_shown = display_.log_window_shown() && !display_.log_window_minimised();
          Close();
          const std::string said = testing::internal::GetCapturedStderr();

          const bool hard = laid == torvik_test::Laid::kHardLink;
          const bool read_name = name == file || name == backup || name == ramp;
          if (!hard && read_name) {
            EXPECT_EQ(module_.starts(), starts_before);
            EXPECT_EQ(tvlink::param(tvlink::Param::MG), builtin_mg);
            const std::string refusal = tvlink::refused_parameter_files(folder);
            EXPECT_NE(refusal.find(folder + name + " kann nicht gelesen werden: an ihrer Stelle liegt "
                                                 "eine symbolische Verkn\xFCpfung"),
                      std::string::npos)
                << refusal;
            EXPECT_TRUE(Logged(refusal));
            EXPECT_TRUE(log_shown);
            EXPECT_NE(said.find(folder + name + " kann nicht gelesen werden"), std::string::npos) << said;
            EXPECT_TRUE(std::filesystem::is_symlink(folder + name));
            ASSERT_NO_FATAL_FAILURE(torvik_test::ExpectPrivateFileKept(target, secret));
            for (const std::string& kept : {file, backup}) {
              if (beside_valid_files && kept != name) {
                EXPECT_TRUE(torvik_test::FileBytes(folder + kept) == valid) << kept;
              }
            }
            continue;
          }
          EXPECT_EQ(module_.starts(), starts_before + 1);
          EXPECT_EQ(tvlink::refused_parameter_files(folder), "");
          // Where the private file is the parameter file the load takes.
          const bool secret_read = hard && (name == file || (!beside_valid_files && (name == backup || name == temporary)));
          EXPECT_EQ(tvlink::param(tvlink::Param::MG), secret_read ? 54321 : beside_valid_files ? 12345 : builtin_mg);
          // The names it keeps: the one laid where the load only reads it or
          // renames it into place; the backup and the temporaries are
          // replaced or removed as entries.
          const bool keeps_name = hard && (name == file || name == ramp || (name == temporary && !beside_valid_files));
          ASSERT_NO_FATAL_FAILURE(torvik_test::ExpectPrivateFileKept(target, secret, keeps_name ? 2 : 1));
          for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            EXPECT_FALSE(entry.is_symlink()) << entry.path();
          }
          if (beside_valid_files && !secret_read) {
            EXPECT_TRUE(torvik_test::FileBytes(folder + file) == valid);
          }
        }
      }
    }
  }
  tvlink::set_library_folder(folder_);
}

// What else may lie at the file the load reads: a folder or a FIFO there
// stops the start too, said by what it is, and is left as it lies; the
// backup is never copied over it.
TEST_F(TvlinkParameterFileTest, AFolderOrAFifoAtTheFileStopsTheStart) {
  const std::string valid = torvik_test::FileBytes(torvik_test::TestData("fixtures/restore/TVLINK2.SYS"));
  for (const bool fifo : {false, true}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "a folder");
    const std::string at = folder_ + tvlink::kParameterFileName;
    if (fifo) {
      ASSERT_EQ(mkfifo(at.c_str(), 0600), 0);
    } else {
      std::filesystem::create_directory(at);
    }
    std::ofstream(folder_ + tvlink::kParameterBackupName, std::ios::binary) << valid;
    const int32_t starts_before = module_.starts();
    testing::internal::CaptureStderr();
    Open();
    const bool log_shown = display_.log_window_shown() && !display_.log_window_minimised();
    Close();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(module_.starts(), starts_before);
    EXPECT_TRUE(module_.written_ports().empty());
    const std::string refusal = tvlink::refused_parameter_files(folder_);
    EXPECT_NE(refusal.find(fifo ? "eine benannte Pipe (FIFO)" : "ein Ordner"), std::string::npos) << refusal;
    EXPECT_TRUE(Logged(refusal));
    EXPECT_TRUE(log_shown);
    EXPECT_EQ(fifo, std::filesystem::is_fifo(at));
    EXPECT_EQ(!fifo, std::filesystem::is_directory(at));
    std::filesystem::remove(at);
  }
}

TEST_F(TvlinkParameterFileTest, RampFileWithTwoLinesFillsShapeFour) {
  CopyFixture("ramp_two_lines");
  Open();
  const tvlink::RampShape& shape = tvlink::ramp_shape(4);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(shape[i], i + 1) << i;
  EXPECT_EQ(shape[16], 9);  // the last line repeats to the end
  EXPECT_EQ(shape[1023], 16);
  EXPECT_EQ(Command("#C9,4\r"), "\r");
}

TEST_F(TvlinkParameterFileTest, RampFileLineOfSevenEndsTheShape) {
  CopyFixture("ramp_seven");
  tvlink::set_param(tvlink::Param::RP, 4);
  Open();
  const tvlink::RampShape& shape = tvlink::ramp_shape(4);
  EXPECT_EQ(shape[1], 200);
  EXPECT_EQ(shape[6], 700);
  EXPECT_EQ(shape[7], 1);  // never read: 0, then 1
  EXPECT_EQ(shape[8], 1);
  // Its first entry is 0 and its last was never read: shape 4 is refused.
  EXPECT_EQ(tvlink::param(tvlink::Param::RP), 3);
  EXPECT_EQ(Command("#C9,4\r"), "*061\r");
}

TEST(TvlinkLibraryFolderTest, FolderOfTheObjectTheCodeWasLinkedInto) {
  // The tests link the library's code into their own program.
  tvlink::set_library_folder("");
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(tvlink::library_folder(), program.parent_path().string() + "/");
  tvlink::set_library_folder("/some/folder");
  EXPECT_EQ(tvlink::library_folder(), "/some/folder/");
  tvlink::set_library_folder("");
}

}  // namespace
}  // namespace tvlink_test
