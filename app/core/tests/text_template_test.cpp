// Placeholder filling of UI texts.
#include <gtest/gtest.h>

#include "core/base/text_template.h"

namespace {

// Values are texts, put in by order whichever of %s, %d, %i, %ld or %li asks for them. A
// placeholder left without a value becomes empty, "%%" gives one percent sign, and "%x" or a final
// "%" stays as written.
TEST(FillPlaceholders, Cases) {
  struct Case {
    const char* pattern;
    std::initializer_list<std::string_view> values;
    const char* expected;
  };
  const Case cases[] = {
      {"HPGL-Syntaxfehler : %s", {"PU;"}, "HPGL-Syntaxfehler : PU;"},
      {"Fehler %d von Steuerung", {"215"}, "Fehler 215 von Steuerung"},
      {"X=%ld Y=%ld Z=%ld", {"1", "-2", "3"}, "X=1 Y=-2 Z=3"},
      {"%s and %s", {"one"}, "one and "},
      {"100%% %x %", {"unused"}, "100% %x %"},
      {"%i|%li", {"a", "b"}, "a|b"},
      {"", {"a"}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FillPlaceholders(c.pattern, c.values), c.expected) << c.pattern;
}

}  // namespace
