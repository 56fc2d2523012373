// Display width of one character on a terminal (what wcwidth gives).
#pragma once

#include <cstdint>

// 2 for East Asian wide and fullwidth characters, 0 for combining marks and
// zero-width characters, 1 for the rest (unassigned code points included).
// Control characters are never shown raw, so their width is not asked.
int CharColumns(uint32_t code);
