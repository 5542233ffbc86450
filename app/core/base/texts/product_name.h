// The product name in the UI texts: the variant that parameter OEM selects
// takes the place of "Torvik".
#pragma once

#include <cstdint>

// The name for an OEM value: 2..5 the variants, any other the product's own.
const char* ProductName(int32_t oem);

// Overwrites the first occurrence of the product name in every text of
// tables 0..8 (in table 7, of hints that name it twice, the first two) with
// the selected name. Every name is as long as the product's, so no text
// changes its length; a replaced occurrence is not found again, so a second
// call replaces the next one.
void ApplyProductName();
