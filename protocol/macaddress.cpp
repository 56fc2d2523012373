#include "macaddress.h"

#include <cctype>
#include <cstdio>

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

namespace {

// Two hexadecimal digits as one byte; false when either is no digit.
bool HexByte(const char* p, unsigned char* pByte)
{
    int hi = HexDigitValue(p[0]);
    int lo = HexDigitValue(p[1]);
    if (hi < 0 || lo < 0)
        return false;
    *pByte = static_cast<unsigned char>(hi * 16 + lo);
    return true;
}

}  // namespace

// Written digit by digit: a list of thousands of cameras formats tens of
// thousands of MACs, and the formatted print's parsing of its pattern cost
// more than the rest of a row.
std::string FormatMacColons(const unsigned char* m)
{
    static const char HEX_DIGITS[] = "0123456789ABCDEF";
    char sz[17];
    for (int i = 0; i < 6; ++i) {
        sz[3 * i] = HEX_DIGITS[m[i] >> 4];
        sz[3 * i + 1] = HEX_DIGITS[m[i] & 0x0F];
        if (i < 5)
            sz[3 * i + 2] = ':';
    }
    return std::string(sz, sizeof(sz));
}

std::string FormatMacLower(const unsigned char* m)
{
    char sz[32];
    std::snprintf(sz, sizeof(sz), "%02x:%02x:%02x:%02x:%02x:%02x", m[0], m[1], m[2], m[3], m[4], m[5]);
    return sz;
}

bool ParseMacText(const std::string& text, unsigned char mac[6])
{
    unsigned char parsed[6];
    // The spellings other tools print: 024b.0000.000b (switches) and twelve
    // bare hexadecimal digits; then 02:4b:... or 02-4B-... below.
    bool bDotted = text.size() == 14 && text[4] == '.' && text[9] == '.';
    if (bDotted || text.size() == 12) {
        std::string digits = bDotted ? text.substr(0, 4) + text.substr(5, 4) + text.substr(10, 4) : text;
        for (size_t i = 0; i < 6; ++i) {
            if (!HexByte(digits.c_str() + 2 * i, &parsed[i]))
                return false;
        }
    } else {
        if (text.size() != 17)
            return false;
        for (size_t i = 0; i < 6; ++i) {
            const char* p = text.c_str() + 3 * i;
            if (!HexByte(p, &parsed[i]) || (i < 5 && p[2] != ':' && p[2] != '-'))
                return false;
        }
    }
    for (int i = 0; i < 6; ++i)
        mac[i] = parsed[i];
    return true;
}

uint64_t MacKey(const unsigned char* pMac)
{
    uint64_t key = 0;
    for (int i = 0; i < 6; ++i)
        key = (key << 8) | pMac[i];
    return key;
}

void MacKeyBytes(uint64_t key, unsigned char mac[6])
{
    for (int i = 5; i >= 0; --i) {
        mac[i] = static_cast<unsigned char>(key & 0xFF);
        key >>= 8;
    }
}

MacKind ClassifyMac(const unsigned char* pMac)
{
    if ((pMac[0] & 0x01) != 0)
        return MAC_GROUP;
    for (int i = 0; i < 6; ++i) {
        if (pMac[i] != 0)
            return MAC_STATION;
    }
    return MAC_ZERO;
}
