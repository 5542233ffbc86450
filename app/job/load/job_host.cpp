// The installed job host.
#include "job/load/job_host.h"

namespace {
TJobHost* gHost = nullptr;
}

TJobHost& JobHost() {
  static TJobHost defaultHost;
  return gHost != nullptr ? *gHost : defaultHost;
}

void SetJobHost(TJobHost* host) { gHost = host; }
