// A controller played on the master side of a pseudo terminal, whose slave
// the link opens as a COM port.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Who reads the slave side: the link of this process (a test that sends a
// reply and then steps the link expects it there), or another process (the
// program started against the simulator), which reads on its own time.
enum class TPtyReader { ThisProcess, AnotherProcess };

class PtyController {
 public:
  // Opens the pair and maps COM<comNumber> to the slave.
  explicit PtyController(int32_t comNumber, TPtyReader reader = TPtyReader::ThisProcess);
  ~PtyController();
  PtyController(const PtyController&) = delete;
  PtyController& operator=(const PtyController&) = delete;

  // Bytes the link sent so far (waits up to 200 ms for the first one when asked).
  std::string Received(int32_t waitMs = 0);
  // Writes the bytes; for the link of this process, then Drain.
  void Send(std::string_view bytes);
  // Waits until the link side can see the bytes sent. Not for another
  // process's link: one that has read them already leaves nothing to see,
  // and the wait ran out only after 200 ms, longer on a busy machine, in
  // which the simulator answered nothing.
  void Drain();
  // Baud rate the link configured on the line.
  int32_t BaudRate() const;

 private:
  int32_t comNumber_;
  TPtyReader reader_;
  int master_ = -1;
  int slave_ = -1;
};
