// The simulated kernel's list of network devices (request 495): the network
// adapters of the device database, named by their instance ids.
#include "platform/device_installation.h"
#include "simkernel/sim_kernel.h"
#include "simkernel/user_memory.h"

namespace vemrel {
namespace {

constexpr const char* kNetClassGuid = "{4d36e972-e325-11ce-bfc1-08002be10318}";
// The caller's name buffer holds this many bytes.
constexpr std::size_t kNameBufferBytes = 256;

}  // namespace

ErrorCode SimKernel::serveDeviceLists(DeviceHandle, std::uint32_t, KernelRequest& request) {
  const auto index = static_cast<std::int32_t>(request.words[2]);
  std::string name;
  const auto adapters = platform::DeviceInfoSet::GetClassDevices(kNetClassGuid, "");
  platform::DeviceInfoElement element;
  char id[kNameBufferBytes] = {};
  if (adapters != nullptr && index >= 0 && adapters->Enumerate(static_cast<std::uint32_t>(index), element) &&
      adapters->GetInstanceId(element, id, sizeof id, nullptr)) {
    name = id;
  }
  if (!copyToUser(request.words[3], name.c_str(), name.size() + 1)) return badParam(3);
  return name.empty() ? kDeviceNotFound : ErrorCode{0};
}

}  // namespace vemrel
