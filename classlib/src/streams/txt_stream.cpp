// The setf rules of the text streams' format state.
#include <bvc/txt_stream.h>

#include <initializer_list>

namespace BVC {

// Keeps the format state in a flag word and a flag byte; setf changes just the bits its mask
// names, apart from the groups that hold one choice.
TxtStream::TxtStream(std::uint32_t flags) { setf(flags, 0xFFFFFFFFu); }

std::uint32_t TxtStream::setf(std::uint32_t flags, std::uint32_t mask) {
  flags_ &= ~mask;
  const std::uint32_t given = flags & mask;
  flags_ |= given & (kSkipWhite | kKept | kOtherBaseOnce | kHex);
  // Giving one bit drops the others of its group, even outside the mask: left adjustment replaces
  // right adjustment.
  for (const std::uint32_t group : {kAdjustGroup, kNotationGroup}) {
    if ((given & group) != 0) flags_ = (flags_ & ~group) | (given & group);
  }
  const struct {
    std::uint32_t word_bit;
    std::uint8_t byte_bit;
  } byte_flags[] = {{kShowBase, kByteShowBase}, {kUpperCase, kByteUpperCase}, {kShowPlus, kByteShowPlus}};
  for (const auto& f : byte_flags) {
    // A bit outside the mask keeps its old setting in the byte.
    if ((mask & f.word_bit) == 0) continue;
    flag_byte_ = (flags & f.word_bit) != 0 ? static_cast<std::uint8_t>(flag_byte_ | f.byte_bit)
                                            : static_cast<std::uint8_t>(flag_byte_ & ~f.byte_bit);
  }
  return flags_;
}

}  // namespace BVC
