// The watch of the lines sent.
#include "core/seams/sent_line_watch.h"

#include "core/seams/seam.h"

namespace {

TSeam<TSentLineWatch>& Seam() {
  static TSeam<TSentLineWatch> seam;
  return seam;
}

}  // namespace

TSentLineWatch& SentLineWatch() { return Seam().Get(); }
void InstallSentLineWatch(TSentLineWatch* watch) { Seam().Install(watch); }
