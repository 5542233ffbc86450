// The shared file mapping: the object's memory is the mapping itself.
#include "objects/object_segment.h"
#include "platform/named_objects.h"
#include "platform/windows_errors.h"

namespace platform {

// Wraps a shared object segment of kind "mapping" whose payload is the memory handed to callers.
// Create and Open differ in the mode they acquire it with, and both return null when that fails.
FileMapping::FileMapping(std::unique_ptr<objects::ObjectSegment> segment) : segment_(std::move(segment)) {}
FileMapping::~FileMapping() = default;

std::unique_ptr<FileMapping> FileMapping::Create(std::string_view name, uint32_t size, bool* existed) {
  if (size == 0) {
    SetLastError(kErrorInvalidParameter);
    return nullptr;
  }
  // No initialiser is passed, as the mapping keeps no state of its own in the payload.
  auto segment =
      objects::ObjectSegment::Acquire("mapping", name, size, objects::ObjectSegment::Mode::kCreateOrOpen, {}, existed);
  return segment ? std::unique_ptr<FileMapping>(new FileMapping(std::move(segment))) : nullptr;
}

std::unique_ptr<FileMapping> FileMapping::Open(std::string_view name) {
  // An opener does not know the size and passes 0; Size reads it from the segment afterwards.
  auto segment =
      objects::ObjectSegment::Acquire("mapping", name, 0, objects::ObjectSegment::Mode::kOpenExisting, {}, nullptr);
  return segment ? std::unique_ptr<FileMapping>(new FileMapping(std::move(segment))) : nullptr;
}

void* FileMapping::View() const { return segment_->payload(); }
uint32_t FileMapping::Size() const { return segment_->payload_bytes(); }

}  // namespace platform
