// Thread attach and detach on the first call of a thread and at its end.
#include "base/thread_attach.h"

#include <bvc/thread.h>

namespace vemrel {
namespace {

// Constructed on a thread's first call; its destructor runs at the thread's end.
struct ThreadAttachment {
  bool registered = false;
  ~ThreadAttachment() {
    if (registered) BVC::unregisterThread();
  }
};

thread_local ThreadAttachment t_attachment;

}  // namespace

void attachCallingThread() {
  if (t_attachment.registered) return;
  BVC::registerThread();
  t_attachment.registered = true;
}

void markCallingThreadAttached() { t_attachment.registered = true; }

}  // namespace vemrel
