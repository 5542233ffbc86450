// A thing one process at a time may use, claimed by name among the
// programs of one Windows system (the object namespace, named_objects.h),
// as a device that is opened exclusively: the claim holds while its object
// lives and ends with the process, however the process ends, so that a
// claim of a program that died never stands in another's way. A child of
// fork holds none of its parent's claims: neither while it lives on after
// the parent ended, nor to give back at its own end.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace platform {

class ProcessClaim {
 public:
  // The claim, or null while another process holds it; then holder names
  // that process ("pid 1234 (torvik)"), or says why the claim cannot be
  // taken at all.
  static std::unique_ptr<ProcessClaim> Take(std::string_view name, std::string& holder);
  ~ProcessClaim();
  ProcessClaim(const ProcessClaim&) = delete;
  ProcessClaim& operator=(const ProcessClaim&) = delete;

 private:
  ProcessClaim(int fd, std::string system_name);

  int fd_;
  std::string system_name_;
  int owner_;  // the process that took it
};

}  // namespace platform
