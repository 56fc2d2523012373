/*
 * Turns camera and access-point records and raw frames into display text. The two cell functions
 * pick a field by column number and pass it to a formatter or a name look-up; a column outside 0
 * to 5 gives an empty string. Results are returned as strings by value, so no caller ever holds a
 * pointer into a local buffer.
 */
#include "recordtexts.h"

#include "fieldtext.h"
#include "hostaddress.h"
#include "statustable.h"

#include <cstdio>
#include <cstring>

namespace {

// An address byte in decimal, as "%d" writes it.
char* PutDecimal(char* p, unsigned int value)
{
    if (value >= 100)
        *p++ = static_cast<char>('0' + value / 100);
    // Tests the whole value, not the tens digit, so 105 keeps its middle zero: 105 / 10 % 10 is 0.
    if (value >= 10)
        *p++ = static_cast<char>('0' + value / 10 % 10);
    *p++ = static_cast<char>('0' + value % 10);
    return p;
}

}  // namespace

std::string FormatMacSpaced(const unsigned char* m)
{
    char sz[48];
    std::snprintf(sz, sizeof(sz), "%02X : %02X : %02X : %02X : %02X : %02X", m[0], m[1], m[2], m[3], m[4], m[5]);
    return sz;
}

std::string FormatIPv4(const unsigned char* a)
{
    // Four numbers of up to three digits and three dots fill 15 characters exactly. There is no
    // room for a terminator, so the string is built from the length.
    char sz[15];
    char* p = sz;
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            *p++ = '.';
        p = PutDecimal(p, a[i]);
    }
    return std::string(sz, static_cast<size_t>(p - sz));
}

std::string FormatIPv4Value(uint32_t address)
{
    unsigned char bytes[4];
    AddressBytes(address, bytes);
    return FormatIPv4(bytes);
}

std::string CameraCellText(const CameraRecord& r, int nColumn)
{
    switch (nColumn) {
    case 0:
        return FormatMacColons(r.mac);
    case 1:
        return FormatIPv4(r.ip);
    case 2:
        return FormatIPv4(r.netMask);
    case 3:
        return FormatIPv4(r.gateway);
    case 4:
        return r.wifiCapability != 0 ? "YES" : "NO";
    case 5: {
        const char* pszName = CameraStatusName(r.currentStatus);
        if (pszName != nullptr)
            return pszName;
        char sz[24];
        std::snprintf(sz, sizeof(sz), "Unknown (%d)", r.currentStatus);
        return sz;
    }
    default:
        return std::string();
    }
}

std::string AccessPointCellText(const AccessPointRecord& a, int nColumn)
{
    char sz[24];
    switch (nColumn) {
    case 0:
        return FieldText(a.ssid);
    case 1:
        std::snprintf(sz, sizeof(sz), "%d", a.channel);
        return sz;
    case 2:
        return AccessPointModeName(a.mode);
    case 3:
        return AccessPointEncryptName(a.encrypt);
    case 4:
        return FormatMacColons(a.mac);
    case 5:
        std::snprintf(sz, sizeof(sz), "%d%%", AccessPointSignalPercent(a.signal));
        return sz;
    default:
        return std::string();
    }
}

std::string FrameLogLine(int nLength, const unsigned char* pFrame)
{
    // A length of up to four digits takes 5 characters with its space and 42 bytes take 126, so
    // with the terminator 132 of the 135 are used.
    char sz[8 + 3 * FRAME_LOG_BYTES + 1];
    int nUsed = std::snprintf(sz, sizeof(sz), "%04d ", nLength);
    // A length of zero or less prints no bytes.
    int nBytes = nLength < FRAME_LOG_BYTES ? nLength : FRAME_LOG_BYTES;
    for (int i = 0; i < nBytes && nUsed >= 0; ++i)
        nUsed += std::snprintf(sz + nUsed, sizeof(sz) - static_cast<size_t>(nUsed), "%02X ", pFrame[i]);
    return sz;
}
