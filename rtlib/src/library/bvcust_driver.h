// BvcustDriver: this library's driver object, "Vemrel", which decides the
// managers: ErrorMgr and SetupMgr from its construction, the full set at the
// first normal open. One per process.
#pragma once

#include "driver/driver.h"

namespace vemrel {

class BvcustDriver final : public Driver {
 public:
  // The process's driver object, made on the first call; a construction that
  // throws leaves none, and the next call tries again.
  static BvcustDriver& instance();
  // Deletes the driver object when there is one (process detach).
  static void destroyInstance();
  static bool exists();

  void createManagers() override;
  void createReducedManagers() override;

  // Set when the developer product key names a location.
  bool developerInstallation() const { return developer_; }

 private:
  BvcustDriver();

  bool developer_ = false;
};

}  // namespace vemrel
