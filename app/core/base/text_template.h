// Puts values into the placeholders of a UI text. Texts may come from language
// files, so they are never used as printf formats.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// Replaces the placeholders %s, %d, %ld, %i and %li of pattern, in order, by
// values (a placeholder without a value becomes empty); "%%" gives "%"; any
// other "%" stays as it is.
std::string FillPlaceholders(std::string_view pattern, std::initializer_list<std::string_view> values);
