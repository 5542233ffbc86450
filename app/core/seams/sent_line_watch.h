// Every line the program sends to the controller, for whoever watches the
// link from above the core: the UI script's "wait sent" (program/ui_script.h),
// which lets an end-to-end test wait for the line it checks instead of a time.
//
// Seam: called by ProtocolSentLine (core/base/protocol_trace.h), which every
// line passes on its way out (SendCommand, core/link/serial_link.h);
// implemented by the UI script, which installs itself. Without it nothing
// watches.
#pragma once

#include <string_view>

class TSentLineWatch {
 public:
  virtual ~TSentLineWatch() = default;
  // The line as it goes out, its CR included.
  virtual void LineSent(std::string_view /*line*/) {}
};

TSentLineWatch& SentLineWatch();
// nullptr restores the watch that does nothing.
void InstallSentLineWatch(TSentLineWatch* watch);
