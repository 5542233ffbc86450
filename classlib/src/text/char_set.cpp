// Building byte-value sets from C texts.
#include <bvc/char_set.h>

namespace BVC {

CharSet makeCharSet(const char* characters) {
  CharSet set;
  if (characters == nullptr) return set;
  for (; *characters != '\0'; ++characters) set.add(*characters);
  return set;
}

}  // namespace BVC
