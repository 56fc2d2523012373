#include "settingsrules.h"

#include "hostaddress.h"
#include "macaddress.h"

#include <cstdio>
#include <cstring>

const char* const FIELD_IP_ADDRESS = "IP Address";
const char* const FIELD_NET_MASK = "Net Mask";
const char* const FIELD_GATEWAY = "Gateway";
const char* const FIELD_PORT1 = "Port1";
const char* const FIELD_PORT2 = "Port2";
const char* const FIELD_CAMERA_NAME = "Camera Name";
const char* const FIELD_USER_NAME = "User Name";
const char* const FIELD_PASSWORD = "Password";
const char* const FIELD_SSID = "SSID";
const char* const FIELD_KEY = "KEY";

namespace {

std::string Message(const char* pszField, const std::string& what)
{
    return std::string(pszField) + ": " + what;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Printable ASCII: what WEP ASCII keys and WPA passphrases are made of.
bool IsPrintableAscii(const char* psz)
{
    for (; *psz != '\0'; ++psz) {
        unsigned char c = static_cast<unsigned char>(*psz);
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}

bool IsAllHex(const char* psz)
{
    for (; *psz != '\0'; ++psz)
        if (HexDigitValue(*psz) < 0)
            return false;
    return true;
}

// Reads decimal digits at *pp into *pValue (saturating well above any limit
// checked here); false when there is no digit.
bool ReadDecimal(const char** pp, long long* pValue)
{
    const char* p = *pp;
    if (!IsDigit(*p))
        return false;
    long long value = 0;
    for (; IsDigit(*p); ++p) {
        if (value < 100000000000LL)
            value = value * 10 + (*p - '0');
    }
    *pp = p;
    *pValue = value;
    return true;
}

void SkipBlanks(const char** pp)
{
    while (IsBlank(**pp))
        ++*pp;
}

std::string Quoted(const char* psz)
{
    // Enough of the given text to recognise it; never a secret (callers
    // quote only address and port texts).
    std::string text(psz, strnlen(psz, 40));
    return "\"" + text + "\"";
}

}  // namespace

std::string CheckAddressNumbers(const char* pszField, const long long numbers[4], unsigned char out[4])
{
    for (int i = 0; i < 4; ++i) {
        if (numbers[i] < 0 || numbers[i] > 255) {
            char szGiven[32];
            std::snprintf(szGiven, sizeof(szGiven), "%lld", numbers[i]);
            return Message(pszField, std::string("each of the four numbers must be 0 to 255 (") + szGiven +
                                         " was given).");
        }
    }
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(numbers[i]);
    return std::string();
}

std::string ParseAddressText(const char* pszField, const char* pszText, unsigned char out[4])
{
    const std::string shape = "four numbers 0 to 255 separated by dots, such as 192.168.1.10";
    const char* p = pszText != nullptr ? pszText : "";
    long long numbers[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        SkipBlanks(&p);
        if (!ReadDecimal(&p, &numbers[i]))
            return Message(pszField, shape + " (" + Quoted(pszText != nullptr ? pszText : "") + " was given).");
        SkipBlanks(&p);
        if (i < 3) {
            if (*p != '.')
                return Message(pszField, shape + " (" + Quoted(pszText) + " was given).");
            ++p;
        }
    }
    if (*p != '\0')
        return Message(pszField, shape + " (" + Quoted(pszText) + " was given).");
    return CheckAddressNumbers(pszField, numbers, out);
}

std::string CheckNetMask(const char* pszField, const unsigned char mask[4])
{
    uint32_t value = AddressValue(mask);
    // Contiguous ones from the top: the inverted mask plus one is a power of
    // two (or zero, for 255.255.255.255).
    uint32_t inverted = ~value;
    if ((inverted & (inverted + 1)) != 0) {
        char szGiven[20];
        std::snprintf(szGiven, sizeof(szGiven), "%d.%d.%d.%d", mask[0], mask[1], mask[2], mask[3]);
        return Message(pszField, std::string("must be contiguous ones followed by zeros, such as "
                                             "255.255.255.0 (") +
                                     szGiven + " was given).");
    }
    return std::string();
}

std::string ParsePortText(const char* pszField, const char* pszText, int nMin, int32_t* pPort)
{
    char szRange[48];
    std::snprintf(szRange, sizeof(szRange), "a port number from %d to 65535", nMin);
    const char* p = pszText != nullptr ? pszText : "";
    SkipBlanks(&p);
    long long value = 0;
    bool bDigits = ReadDecimal(&p, &value);
    SkipBlanks(&p);
    if (!bDigits || *p != '\0')
        return Message(pszField, std::string(szRange) + ", in decimal digits (" +
                                     Quoted(pszText != nullptr ? pszText : "") + " was given).");
    if (value < nMin || value > 65535)
        return Message(pszField, std::string(szRange) + " (" + Quoted(pszText) + " was given).");
    *pPort = static_cast<int32_t>(value);
    return std::string();
}

std::string CheckTextLength(const char* pszField, const char* pszText, int nMaxChars)
{
    size_t nLength = pszText != nullptr ? std::strlen(pszText) : 0;
    if (nLength > static_cast<size_t>(nMaxChars)) {
        char szWhat[96];
        std::snprintf(szWhat, sizeof(szWhat), "at most %d characters (%d were given).", nMaxChars,
                      static_cast<int>(nLength));
        return Message(pszField, szWhat);
    }
    return std::string();
}

std::string CheckSsid(const char* pszSsid)
{
    if (pszSsid == nullptr || pszSsid[0] == '\0')
        return Message(FIELD_SSID, "the network name is empty; it takes 1 to 32 characters.");
    return CheckTextLength(FIELD_SSID, pszSsid, MAX_SSID_CHARS);
}

KeyVerdict JudgeWirelessKey(int encryption, const char* pszKey)
{
    KeyVerdict v;
    const char* key = pszKey != nullptr ? pszKey : "";
    v.nGiven = std::strlen(key);
    const WirelessEncryption* pEntry = FindWirelessEncryption(encryption);
    if (pEntry == nullptr) {
        v.problem = KeyProblem::UNKNOWN_ENCRYPTION;
        return v;
    }
    v.nMin = pEntry->nMinKey;
    v.nMax = pEntry->nMaxKey;
    if (pEntry->nMaxKey == 0) {
        if (v.nGiven != 0)
            v.problem = KeyProblem::NOT_EMPTY;
        return v;
    }
    // What the key is made of comes first: a key of the wrong characters is
    // wrong whatever its length.
    if (pEntry->bHexKey ? !IsAllHex(key) : !IsPrintableAscii(key))
        v.problem = pEntry->bHexKey ? KeyProblem::NOT_HEX : KeyProblem::NOT_ASCII;
    else if (v.nGiven < v.nMin)
        v.problem = KeyProblem::TOO_SHORT;
    else if (v.nGiven > v.nMax)
        v.problem = KeyProblem::TOO_LONG;
    return v;
}

namespace {

// A text field of a record must end inside its 33 bytes.
std::string CheckRecordText(const char* pszField, const char* pField)
{
    if (std::memchr(pField, '\0', TEXT_FIELD_SIZE) == nullptr) {
        char szWhat[64];
        std::snprintf(szWhat, sizeof(szWhat), "at most %d characters.", MAX_TEXT_CHARS);
        return Message(pszField, szWhat);
    }
    return CheckTextLength(pszField, pField, MAX_TEXT_CHARS);
}

std::string CheckRecordPort(const char* pszField, int32_t port, int nMin)
{
    if (port < nMin || port > 65535) {
        char szWhat[80];
        std::snprintf(szWhat, sizeof(szWhat), "a port number from %d to 65535 (%d was given).", nMin,
                      static_cast<int>(port));
        return Message(pszField, szWhat);
    }
    return std::string();
}

}  // namespace

std::string CheckSetNetworkRecord(const CameraRecord& record)
{
    std::string error = CheckNetMask(FIELD_NET_MASK, record.netMask);
    if (error.empty())
        error = CheckRecordPort(FIELD_PORT1, record.port1, 1);
    if (error.empty())
        error = CheckRecordPort(FIELD_PORT2, record.port2, 0);
    if (error.empty())
        error = CheckRecordText(FIELD_CAMERA_NAME, record.cameraName);
    if (error.empty())
        error = CheckRecordText(FIELD_USER_NAME, record.userName);
    if (error.empty())
        error = CheckRecordText(FIELD_PASSWORD, record.password);
    return error;
}
