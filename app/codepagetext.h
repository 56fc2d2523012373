// Typed text on its way to a camera, which stores 8-bit text in the system
// code page: converted exactly or not at all. A character the code page has
// no equivalent for is never replaced by "?" or by a look-alike.
#pragma once

#include <string>

// The text in the system code page (CP_ACP), when every character of it
// converts and converts back to itself. Otherwise false, with *pBadAt the
// index in text of the first character that cannot be sent (a surrogate
// pair counts as the one character it makes).
bool ToCodePageExactly(const std::wstring& text, std::string* pOut, size_t* pBadAt);

// The character at text[nAt] (both halves of a surrogate pair), and its
// number as "U+30AB".
std::wstring CharacterAt(const std::wstring& text, size_t nAt);
std::wstring CodePointText(const std::wstring& text, size_t nAt);
// 1-based position of text[nAt] counted in characters.
size_t CharacterNumber(const std::wstring& text, size_t nAt);

// ANSI text of the system code page as UTF-16 (lossless for any text that
// came out of the code page).
std::wstring FromCodePage(const std::string& text);
