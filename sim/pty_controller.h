// A controller played on the master side of a pseudo terminal, whose slave
// the link opens as a COM port.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class PtyController {
 public:
  // Opens the pair and maps COM<comNumber> to the slave.
  explicit PtyController(int32_t comNumber);
  ~PtyController();
  PtyController(const PtyController&) = delete;
  PtyController& operator=(const PtyController&) = delete;

  // Bytes the link sent so far (waits up to 200 ms for the first one when asked).
  std::string Received(int32_t waitMs = 0);
  void Send(std::string_view bytes);
  // Waits until the link side can see the bytes sent.
  void Drain();
  // Baud rate the link configured on the line.
  int32_t BaudRate() const;

 private:
  int32_t comNumber_;
  int master_ = -1;
  int slave_ = -1;
};
