// The installed job host.
#include "job/load/job_host.h"

#include "core/seams/seam.h"

namespace {

// Keeps the installed job host in a local static, built on first use.
TSeam<TJobHost>& Seam() {
  static TSeam<TJobHost> seam;
  return seam;
}

}  // namespace

TJobHost& JobHost() { return Seam().Get(); }
void SetJobHost(TJobHost* host) { Seam().Install(host); }
