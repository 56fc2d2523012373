// Text that came from the wire or from a file, made safe to print. Any
// station on the segment can answer discovery with any name, and a plan file
// can hold any bytes: printed raw, an escape sequence would retitle or clear
// the admin's terminal and a line break would split one camera's line in two.
// Every line the program prints for people goes through SafeText; CSV cells
// that a spreadsheet would run as a formula get a leading apostrophe, which
// the plan reader takes off again.
#pragma once

#include <cstddef>
#include <string>

// Control characters, invalid UTF-8 and the invisible characters that break
// or reorder a line, escaped: tab, line feed and carriage return as "\t",
// "\n", "\r"; every other control byte and every byte that is not part of
// valid UTF-8 as "\x1b"; the C1 controls and the line and paragraph
// separators and direction marks of Unicode as "\u202e"; the characters
// that show nothing and take no column (U+00AD, U+061C, U+200B to U+200F,
// U+2060 to U+2064, U+FEFF) likewise, and the tag characters (U+E0000 to
// U+E007F) as "\U000e0041". Printable ASCII
// and valid UTF-8 stay as they are. The result holds no control byte and is
// valid UTF-8.
std::string SafeText(const std::string& text);

// SafeText cut after about nMaxChars characters, "..." marking the cut:
// what a message shows of a cell that may be a whole file long.
std::string SafeTextClipped(const std::string& text, size_t nMaxChars);

// SafeText that takes at most nColumns terminal columns (TextWidth): when
// the whole does not fit, as many whole characters as fit with "..." after
// them, an escape never split ("\x1b" stays whole or goes). A table's cell
// cut to its column; nColumns below 3 gives "..." all the same.
std::string SafeTextFitted(const std::string& text, size_t nColumns);

// JSON text as a JSON library writes it, with the characters that JSON may
// leave raw but a terminal obeys (DEL, the C1 controls, the separators and
// direction marks above) written as \u escapes. They occur only inside
// strings, which keep their exact value.
std::string InertJson(std::string json);

// Columns a text takes on a terminal, counted as wcwidth does: a wide
// (East Asian) character two, a combining mark none, the rest one. Meant
// for text SafeText gave; a byte that is not valid UTF-8 counts one.
size_t TextWidth(const std::string& text);

// Every byte printable ASCII (0x20 to 0x7E): SafeText leaves such a text as
// it is, and each of its bytes takes one column. Output of many cells checks
// this first and skips the escaping and its copy for the common case.
bool IsPlainAscii(const std::string& text);

// A CSV cell that a spreadsheet would take for a formula: it begins with
// '=', '+', '-', '@', a tab or a carriage return, possibly after
// apostrophes and blanks. Such a cell is written with one more leading apostrophe, so
// the spreadsheet shows it as text.
bool IsFormulaLike(const std::string& cell);
std::string GuardCsvCell(const std::string& cell);
// The cell as it was before GuardCsvCell: one leading apostrophe comes off
// where the guard put it (before a formula character), nowhere else.
std::string UnguardCsvCell(const std::string& cell);
