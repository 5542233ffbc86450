/* A C program of a user of libvemrel.so: it reaches the interrupt and the
   port functions by their names, as its linker binds them from the
   library's header, and checks their answers with the driver open. Prints
   what differs; the exit code is the number of differences. */
#include <stdint.h>
#include <stdio.h>

#include "vemrel/vemrel.h"

static int failures = 0;

static void expect(const char* what, uint32_t actual, uint32_t expected) {
  if (actual != expected) {
    fprintf(stderr, "%s: 0x%08x, expected 0x%08x\n", what, actual, expected);
    ++failures;
  }
}

int main(void) {
  enum { kBadParam = 0x10060000, kNoInterruptMgr = 0x10160020, kInvalidHandle = 0x10110000 };
  uint32_t interrupt = 7;
  uint32_t state = 0;
  unsigned char record[144] = {0};
  unsigned char bytes[4] = {1, 2, 3, 4};
  uint32_t length = 0;
  /* A kernel port handle lies above the application range. */
  void* kernel_port = (void*)(uintptr_t)0xFFFFF00000001000ull;

  expect("BV_openDriver", BV_openDriver(NULL), 0);

  expect("BV_createInterrupt irq 256", BV_createInterrupt(&interrupt, 256, 5, 0), kBadParam | 0x2000);
  expect("its handle", interrupt, 0);
  expect("BV_createInterrupt", BV_createInterrupt(&interrupt, 5, 5, 0), kNoInterruptMgr);
  expect("BV_createDeviceInterrupt", BV_createDeviceInterrupt(&interrupt, record, 5, 0), kNoInterruptMgr);
  expect("BV_createDeviceInterrupt null record", BV_createDeviceInterrupt(&interrupt, NULL, 5, 0),
         kBadParam | 0x2000);
  expect("BV_removeInterrupt", BV_removeInterrupt(3), kNoInterruptMgr);
  expect("BV_disableInterrupt", BV_disableInterrupt(3), kNoInterruptMgr);
  expect("BV_enableInterrupt", BV_enableInterrupt(3), kNoInterruptMgr);
  expect("BV_simulateInterrupt null", BV_simulateInterrupt(0), kBadParam | 0x1000);
  expect("BV_simulateInterrupt", BV_simulateInterrupt(3), kNoInterruptMgr);
  expect("BV_getInterruptState null state", BV_getInterruptState(3, NULL), kBadParam | 0x2000);
  expect("BV_getInterruptState", BV_getInterruptState(3, &state), kNoInterruptMgr);

  /* No port is open in the kernel: every kernel handle is unknown to it. */
  expect("BV_closePort null", BV_closePort(NULL), kBadParam | 0x1000);
  expect("BV_closePort", BV_closePort(kernel_port), kInvalidHandle);
  expect("BV_getPortState", BV_getPortState(kernel_port, &state, 0), kInvalidHandle);
  expect("BV_setPortState null state", BV_setPortState(kernel_port, NULL, 0), kBadParam | 0x2000);
  expect("BV_setPortState", BV_setPortState(kernel_port, &state, 0), kInvalidHandle);
  expect("BV_recvPort length 0", BV_recvPort(kernel_port, 1, bytes, 0, &length, 0), kBadParam | 0x4000);
  expect("BV_recvPort", BV_recvPort(kernel_port, 1, bytes, 4, &length, 0), kInvalidHandle);
  expect("BV_xmitPort", BV_xmitPort(kernel_port, 1, bytes, 0, &length, 0), kInvalidHandle);
  expect("BV_installPortHandler", BV_installPortHandler(kernel_port, 0x0506, 0, 0), kInvalidHandle);
  expect("BV_installPortHandler without object", BV_installPortHandler(kernel_port, 0x0507, 0, 0),
         kBadParam | 0x3000);
  expect("BV_removePortHandler", BV_removePortHandler(kernel_port, 0x0506), kInvalidHandle);
  expect("BV_execPortCommand command 0", BV_execPortCommand(kernel_port, 0, NULL, 0), kBadParam | 0x2000);
  expect("BV_execPortCommand", BV_execPortCommand(kernel_port, 2, NULL, 0), kInvalidHandle);

  expect("BV_closeDriver", BV_closeDriver(), 0);
  /* After the last close the port manager stays and the device is gone. */
  expect("BV_getPortState closed", BV_getPortState(kernel_port, &state, 0), 0x100b2000);
  printf("%d failures\n", failures);
  return failures;
}
