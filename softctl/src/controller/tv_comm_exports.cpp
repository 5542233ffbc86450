// The library's seven exports, the only symbols libtvlink.so makes visible.
#include "tvlink/tv_comm.h"

#include "controller/controller.h"
#include "link/host_link.h"

extern "C" {

int tv_comm_open(void) {
  tvlink::link_open();
  return 1;
}

int tv_comm_close(void) {
  tvlink::link_close();
  return 1;
}

int tv_comm_putc(char c) {
  tvlink::host_putc(static_cast<uint8_t>(c));
  return 1;
}

int tv_comm_puts(const char* line) {
  tvlink::link_retry_held_start();
  tvlink::host_puts(line);
  return 1;
}

int tv_comm_getc(void) { return tvlink::host_getc(); }

// While replies come the controller runs: the driver is asked about only
// when the host finds nothing to read.
int tv_comm_avail(void) {
  if (tvlink::host_avail()) return 1;
  tvlink::link_check_driver();
  return tvlink::host_avail() ? 1 : 0;
}

// Present means usable as the link; a missing real-time driver shows up as
// controller error 18 when the link opens.
int tv_comm_loop(void) { return 1; }

}  // extern "C"
