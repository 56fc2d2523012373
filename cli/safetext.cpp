#include "safetext.h"

#include "charwidth.h"

#include <cstdint>

namespace {

const char HEX[] = "0123456789abcdef";

void AppendByteEscape(std::string* pOut, unsigned char c)
{
    switch (c) {
    case '\t': *pOut += "\\t"; return;
    case '\n': *pOut += "\\n"; return;
    case '\r': *pOut += "\\r"; return;
    default: break;
    }
    *pOut += "\\x";
    *pOut += HEX[c >> 4];
    *pOut += HEX[c & 0x0F];
}

// Length of the valid UTF-8 sequence at pText[i] and its code point; 0 when
// the bytes there are not one (a stray continuation byte, a truncated or
// overlong sequence, a surrogate, a value above U+10FFFF).
size_t DecodeUtf8(const std::string& text, size_t i, uint32_t* pCode)
{
    unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t nLength;
    uint32_t code;
    uint32_t minimum;
    if (lead >= 0xC2 && lead <= 0xDF) {
        nLength = 2;
        code = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        nLength = 3;
        code = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        nLength = 4;
        code = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (i + nLength > text.size())
        return 0;
    for (size_t k = 1; k < nLength; ++k) {
        unsigned char c = static_cast<unsigned char>(text[i + k]);
        if ((c & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (c & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    *pCode = code;
    return nLength;
}

// Valid characters that still act on a line: the C1 controls (some
// terminals obey them), the line and paragraph separators, and the marks
// that reorder the text around them.
bool IsInvisibleControl(uint32_t code)
{
    return (code >= 0x80 && code <= 0x9F) || code == 0x200E || code == 0x200F || code == 0x2028 ||
           code == 0x2029 || (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

// Valid characters that take no column and show nothing: a name holding one
// looks like another camera's name, and a table could not be checked by eye.
// A terminal does not obey them, so JSON keeps them raw; people see them
// escaped.
bool IsHiddenFormat(uint32_t code)
{
    return code == 0x00AD || code == 0x061C || (code >= 0x200B && code <= 0x200F) ||
           (code >= 0x2060 && code <= 0x2064) || code == 0xFEFF || (code >= 0xE0000 && code <= 0xE007F);
}

// "\u200b", or "\U000e0041" above U+FFFF; returns the characters written.
size_t AppendCodeEscape(std::string* pOut, uint32_t code)
{
    int nDigits = code > 0xFFFF ? 8 : 4;
    *pOut += code > 0xFFFF ? "\\U" : "\\u";
    for (int shift = (nDigits - 1) * 4; shift >= 0; shift -= 4)
        *pOut += HEX[(code >> shift) & 0x0F];
    return 2 + static_cast<size_t>(nDigits);
}

}  // namespace

bool IsPlainAscii(const std::string& text)
{
    for (char c : text) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F)
            return false;
    }
    return true;
}

std::string SafeTextClipped(const std::string& text, size_t nMaxChars)
{
    if (text.size() <= nMaxChars && IsPlainAscii(text))
        return text;
    std::string out;
    out.reserve(text.size() < nMaxChars ? text.size() + 8 : nMaxChars + 8);
    size_t nChars = 0;
    for (size_t i = 0; i < text.size();) {
        if (nChars >= nMaxChars) {
            out += "...";
            break;
        }
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            ++i;
            ++nChars;
            continue;
        }
        uint32_t code = 0;
        size_t nLength = c >= 0x80 ? DecodeUtf8(text, i, &code) : 0;
        if (nLength == 0) {
            size_t nBefore = out.size();
            AppendByteEscape(&out, c);
            nChars += out.size() - nBefore;
            ++i;
        } else if (IsInvisibleControl(code) || IsHiddenFormat(code)) {
            nChars += AppendCodeEscape(&out, code);
            i += nLength;
        } else {
            out.append(text, i, nLength);
            ++nChars;
            i += nLength;
        }
    }
    return out;
}

std::string SafeText(const std::string& text)
{
    return SafeTextClipped(text, std::string::npos);
}

std::string SafeTextFitted(const std::string& text, size_t nColumns)
{
    std::string whole = SafeText(text);
    if (TextWidth(whole) <= nColumns)
        return whole;
    const size_t MARK = 3;  // "..."
    size_t nRoom = nColumns > MARK ? nColumns - MARK : 0;
    std::string out;
    size_t nUsed = 0;
    // Piece by piece as SafeText writes them: one character, or one escape.
    for (size_t i = 0; i < text.size();) {
        std::string piece;
        size_t nWidth = 0;
        unsigned char c = static_cast<unsigned char>(text[i]);
        uint32_t code = 0;
        size_t nLength = c >= 0x80 ? DecodeUtf8(text, i, &code) : 0;
        if (c >= 0x20 && c < 0x7F) {
            piece = static_cast<char>(c);
            nWidth = 1;
            ++i;
        } else if (nLength == 0) {
            AppendByteEscape(&piece, c);
            nWidth = piece.size();
            ++i;
        } else if (IsInvisibleControl(code) || IsHiddenFormat(code)) {
            nWidth = AppendCodeEscape(&piece, code);
            i += nLength;
        } else {
            piece.assign(text, i, nLength);
            nWidth = static_cast<size_t>(CharColumns(code));
            i += nLength;
        }
        if (nUsed + nWidth > nRoom)
            break;  // what follows (a combining mark too) belonged to what did not fit
        out += piece;
        nUsed += nWidth;
    }
    return out + "...";
}

std::string InertJson(std::string json)
{
    // Every character below starts with one of these bytes; most JSON has none.
    bool bAny = false;
    for (char c : json) {
        unsigned char u = static_cast<unsigned char>(c);
        bAny = bAny || u == 0x7F || u == 0xC2 || u == 0xE2;
    }
    if (!bAny)
        return json;
    std::string out;
    out.reserve(json.size());
    for (size_t i = 0; i < json.size();) {
        unsigned char c = static_cast<unsigned char>(json[i]);
        uint32_t code = 0;
        size_t nLength = c >= 0x80 ? DecodeUtf8(json, i, &code) : 0;
        if (c == 0x7F || (nLength > 0 && IsInvisibleControl(code))) {
            if (c == 0x7F)
                code = 0x7F;
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += HEX[(code >> shift) & 0x0F];
            i += nLength > 0 ? nLength : 1;
        } else {
            size_t n = nLength > 0 ? nLength : 1;
            out.append(json, i, n);
            i += n;
        }
    }
    return out;
}

size_t TextWidth(const std::string& text)
{
    size_t nColumns = 0;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        uint32_t code = 0;
        size_t nLength = c >= 0x80 ? DecodeUtf8(text, i, &code) : 0;
        if (nLength == 0) {  // ASCII, or a byte SafeText would have escaped
            ++nColumns;
            ++i;
        } else {
            nColumns += static_cast<size_t>(CharColumns(code));
            i += nLength;
        }
    }
    return nColumns;
}

bool IsFormulaLike(const std::string& cell)
{
    // Blanks before the formula character too: some spreadsheets drop them
    // when they read a cell, and then run what follows.
    size_t i = cell.find_first_not_of("' ");
    if (i == std::string::npos)
        return false;
    char c = cell[i];
    return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

std::string GuardCsvCell(const std::string& cell)
{
    return IsFormulaLike(cell) ? "'" + cell : cell;
}

std::string UnguardCsvCell(const std::string& cell)
{
    return !cell.empty() && cell[0] == '\'' && IsFormulaLike(cell) ? cell.substr(1) : cell;
}
