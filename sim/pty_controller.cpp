// The pty controller of the link tests.
#include "sim/pty_controller.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/serial_port.h"

PtyController::PtyController(int32_t comNumber, TPtyReader reader) : comNumber_(comNumber), reader_(reader) {
  char name[256];
  if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
  // Keep the slave open here so the master never sees a hang-up; the link
  // opens the same device by its path.
  platform::MapComPort(comNumber_, name);
  // Non-blocking, so that the read loop in Received ends once the buffered bytes are taken instead
  // of waiting for more.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyController::~PtyController() {
  platform::MapComPort(comNumber_, "");
  close(master_);
  close(slave_);
}

std::string PtyController::Received(int32_t waitMs) {
  if (waitMs > 0) {
    pollfd fd{master_, POLLIN, 0};
    // Waits for the first byte only. The result is not needed: after a time-out the read below
    // finds nothing and the string stays empty.
    poll(&fd, 1, waitMs);
  }
  std::string out;
  char buffer[512];
  for (;;) {
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

void PtyController::Send(std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    // A short write advances by what was taken; a full buffer gives -1, and the rest is tried
    // again.
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  if (reader_ == TPtyReader::ThisProcess) Drain();
}

void PtyController::Drain() {
  // The line discipline hands bytes to the slave side asynchronously.
  for (int i = 0; i < 200; ++i) {
    int waiting = 0;
    // FIONREAD counts the waiting bytes without taking them, which leaves them for the link.
    if (ioctl(slave_, FIONREAD, &waiting) == 0 && waiting > 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The loop ends at the first bytes seen; this gives the rest of a longer reply time to arrive.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

int32_t PtyController::BaudRate() const {
  termios settings{};
  // Terminal settings belong to the device, not the descriptor, so the rate the link set through
  // its own opening shows here.
  tcgetattr(slave_, &settings);
  switch (cfgetospeed(&settings)) {
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return -1;
  }
}
