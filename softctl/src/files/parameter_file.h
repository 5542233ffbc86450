// The controller's parameter file TVLINK.SYS: its text, read back by the same
// rules it is written by. Lines are "KEY=value" for the 74 named parameters,
// "Sn=speed,angle" for the speed rows, "An=numerator,denominator,backlash,
// direction" for the axes, "Rn=row,row,row,direction,offset" for the homing
// settings and "In=port h,bit,inverted" / "Qn=..." for the signals.
#pragma once

#include <string>
#include <string_view>

namespace tvlink {

inline constexpr const char* kParameterFileName = "TVLINK.SYS";
// Where a new parameter file was once written before it replaced the old
// one (saves now write one of their own): what a killed save left there is
// the file only where no TVLINK.SYS exists.
inline constexpr const char* kParameterFileTemporaryName = "TVLINK.SY";
inline constexpr const char* kParameterBackupName = "TVLINK2.SYS";
// The same for the backup: never a file to recover.
inline constexpr const char* kParameterBackupTemporaryName = "TVLINK2.SY";

// Takes the values of a parameter file's text (LF or CR LF). A line that
// does not parse, or a value outside the range the configuration lines
// accept, leaves what it names unchanged; named parameters are clamped into
// their limits afterwards.
void read_parameter_file(std::string_view text);
// The text of the set-up in memory, CR LF line ends; a text below the
// check's minimum length is filled up with comment lines ("*..."), so that a
// saved file always passes the check of the next start.
std::string parameter_file_text();

// The folder the last load read from; "#W" writes there.
const std::string& parameter_directory();
void set_parameter_directory(const std::string& folder);

// Writes TVLINK.SYS into the parameter directory; false (and error 26) when
// it could not be written completely, the old file then staying as it was.
bool write_parameter_file();

}  // namespace tvlink
