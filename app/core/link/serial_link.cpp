// The controller link over a COM port or the software controller library.
#include "core/link/serial_link.h"

#include <cstring>
#include <string>

#include "core/base/controller_status.h"
#include "core/base/file_name_utils.h"
#include "core/base/ms_clock.h"
#include "core/base/param_numbers.h"
#include "core/base/param_table.h"
#include "core/base/protocol_trace.h"
#include "core/link/hood_gate.h"
#include "core/link/line_kinds.h"
#include "core/link/link_loss.h"
#include "core/link/offline_gate.h"
#include "core/link/output_record.h"
#include "core/link/reply_parser.h"
#include "core/link/stop_watch.h"
#include "core/link/tv_comm_binding.h"
#include "core/seams/ui_texts.h"
#include "platform/message_box.h"
#include "platform/serial_port.h"

// Carries bytes and command lines to the controller over a COM port or the bound library. The
// constructor makes that choice and keeps it in the global gLinkViaLibrary, on which the transport
// methods branch. InitCOMPort replaces the link object and starts the connect sequence, while
// OpenAgain reopens the port of an existing one. Lines pass through SendCommand, where the offline
// and hood gates come before the trace, the write and the records of what was sent.
int32_t gLinkViaLibrary = 0;
int32_t gOpenPortIndex = -1;
int32_t gLastSendTime = 0;

namespace {

std::unique_ptr<TSerial> gLink;
const TvCommApi* gTvComm = nullptr;

const char* PortName(int32_t portIndex) {
  switch (portIndex) {
    case 1: return "COM2";
    case 2: return "COM3";
    case 3: return "COM4";
    default: return "COM1";
  }
}

}  // namespace

const TvCommApi* TvComm() { return gTvComm; }
void SetTvCommApi(const TvCommApi* api) { gTvComm = api; }

// The library has to be bound with SetTvCommApi before this runs. loop() is called only once a
// bound library and its file are both found.
TSerial::TSerial() {
  if (gTvComm != nullptr && FileBesideProgram(kTvLinkLibraryFile) && gTvComm->loop() != 0) {
    gLinkViaLibrary = 1;
    return;
  }
  gLinkViaLibrary = 0;
  portIndex = 0;
  baudRate = 115200;
}

// Defined here because the header only declares platform::SerialPort, and unique_ptr needs the
// complete type to delete it.
TSerial::~TSerial() = default;

bool TSerial::Open(int32_t index, int32_t baud) {
  DropReceivedBytes();
  // Kept before the port is tried, so that OpenAgain can repeat a failed attempt with the same
  // values.
  portIndex = index;
  baudRate = baud;
  if (gLinkViaLibrary) {
    gTvComm->open();
    libraryOpen_ = true;
    return true;
  }
  port_ = platform::CreateSerialPort();
  return port_->Open(PortName(index), baud);
}

bool TSerial::OpenAgain() {
  if (gLinkViaLibrary || IsOpen()) return false;
  if (!Open(portIndex, baudRate)) return false;
  ForgetControllerBeliefs();
  ProtocolNote(("Port " + std::string(PortName(portIndex)) + " opened again").c_str());
  return true;
}

void TSerial::LetGoOfGoneDevice() {
  if (port_ == nullptr || !port_->DeviceGone()) return;
  port_->Close();
  ProtocolNote(("Port " + std::string(PortName(portIndex)) + " closed: its device is gone").c_str());
}

bool TSerial::Close() {
  ForgetControllerBeliefs();
  if (gLinkViaLibrary) {
    gTvComm->close();
    libraryOpen_ = false;
    return true;
  }
  return port_ != nullptr && port_->Close();
}

bool TSerial::IsOpen() const {
  if (gLinkViaLibrary) return libraryOpen_;
  return port_ != nullptr && port_->IsOpen();
}

bool TSerial::PutChar(uint8_t byte) {
  constexpr uint8_t kKeepAliveByte = 5;
  if (byte != kKeepAliveByte) return false;
  // Stamped before the write, so an attempt that fails also counts as a send.
  gLastSendTime = gMsClock;
  if (gLinkViaLibrary) return gTvComm->putc(static_cast<char>(byte)) != 0;
  const bool written = port_ != nullptr && port_->Write(&byte, 1);
  LetGoOfGoneDevice();
  return written;
}

bool TSerial::WriteLine(const char* line) {
  if (gLinkViaLibrary) return gTvComm->puts(line) != 0;
  const bool written = port_ != nullptr && port_->Write(line, std::strlen(line));
  LetGoOfGoneDevice();
  return written;
}

uint8_t TSerial::GetChar() {
  lastReadFailed_ = false;
  if (gLinkViaLibrary) return static_cast<uint8_t>(gTvComm->getc());
  // A true result also proves that port_ is set, which the read below relies on. With nothing
  // waiting the 0 returned leaves lastReadFailed_ false.
  if (!Available()) return 0;
  uint8_t byte = 0;
  if (port_->ReadByte(byte)) return byte;
  lastReadFailed_ = true;
  if (port_->DeviceGone()) {
    LetGoOfGoneDevice();
    return 0;
  }
  platform::MessageBoxRequest box;
  box.caption = UiText(5, 12);
  box.text = "Fehler beim Empfangen";
  platform::ShowMessageBox(box);
  return 0;
}

bool TSerial::Available() {
  if (gLinkViaLibrary) return gTvComm->avail() != 0;
  const bool waiting = port_ != nullptr && port_->BytesWaiting() > 0;
  LetGoOfGoneDevice();
  return waiting;
}

TSerial* Link() { return gLink.get(); }

// Index 2 gives 19200; any index outside 0 to 4, negative ones included, gives 115200.
int32_t BaudRateFromIndex(int32_t index) {
  switch (index) {
    case 0: return 4800;
    case 1: return 9600;
    case 2: return 19200;
    case 3: return 38400;
    case 4: return 57600;
    default: return 115200;
  }
}

void CloseLink() {
  if (gLink == nullptr) return;
  if (gOpenPortIndex != -1) gLink->Close();
  gOpenPortIndex = -1;
  gLink.reset();
}

void InitCOMPort() {
  // The link that is replaced is lost to what runs on it: its stop and the
  // outputs off go out on it while it is open.
  if (!gOffline) TakeLinkOffline();
  // The old link must be closed before the new one is constructed: the constructor may change
  // gLinkViaLibrary, and Close would then act on the wrong transport.
  CloseLink();
  gLink = std::make_unique<TSerial>();
  const int32_t portIndex = gParamTable[param::CC].value;
  // A port that does not open never answers; the link then stays offline,
  // and its poll tries the port again (OpenAgain).
  gLink->Open(portIndex, BaudRateFromIndex(gParamTable[param::CB].value));
  // Set even when Open failed, so that CloseLink still runs Close, and with it
  // ForgetControllerBeliefs, on this object.
  gOpenPortIndex = portIndex;
  StartConnect();
}

bool SendCommand(TSerial* link, const char* line) { return SendCommand(link, line, TMotion::Any); }

bool SendCommand(TSerial* link, const char* line, TMotion sentAs) {
  // The offline gate is asked first, so a line both gates would hold is refused as offline. A held
  // line returns before the trace, the stop watch and the send time are touched.
  if (OfflineHoldsLine(line)) {
    RefuseOfflineLine(line);
    return false;
  }
  if (HoodHoldsLine(line, sentAs)) {
    RefuseHeldLine(line);
    return false;
  }
  ProtocolSentLine(line);
  const bool sent = link != nullptr && link->WriteLine(line);
  LearnOutputs(line, sent);
  WatchSentLine(line, sent);
  if (sent) {
    switch (ReferenceEffectOf(line)) {
      case TReferenceEffect::Clears: ExplainReferenceLoss(); break;
      case TReferenceEffect::Homes: ExplainReferenceLossByHoming(); break;
      case TReferenceEffect::Sets: NoteHomingEnded(); break;
      case TReferenceEffect::ClearsIfMoving: ExplainReferenceLossIfMoving(); break;
      case TReferenceEffect::Asks: NoteStatusAsked(); break;
      default: break;
    }
  }
  // Reached by failed writes too, but not by lines held back above.
  gLastSendTime = gMsClock;
  return sent;
}

void ResetSerialLink() {
  // Must come first: Close still calls through gTvComm when gLinkViaLibrary is set, and unbinding
  // earlier would leave it a null pointer.
  CloseLink();
  ResetOutputRecord();
  ForgetStop();
  SetTvCommApi(nullptr);
  gLinkViaLibrary = 0;
  gLastSendTime = 0;
}
