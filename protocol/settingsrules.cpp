/*
 * Judges one setting at a time and returns the answer as a value, where a default verdict means
 * accepted. The text parsers move a cursor with SkipBlanks and ReadDecimal and then insist on the
 * end of the text, so trailing characters are refused. Output arguments are written only on
 * success, which lets a caller keep its old value after a refusal. Key checks take their limits
 * from the encryption table.
 */
#include "settingsrules.h"

#include "hostaddress.h"
#include "macaddress.h"

#include <cstdio>
#include <cstring>

namespace {

SettingVerdict Verdict(SettingField field, SettingProblem problem)
{
    SettingVerdict v;
    v.field = field;
    v.problem = problem;
    return v;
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
        // Through unsigned char, a byte such as 0xE9 compares as 233 whether or not char is
        // signed.
        unsigned char c = static_cast<unsigned char>(*psz);
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}

// An empty text passes, so an empty hexadecimal key is reported as too short and not as wrong
// characters.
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
        // Further digits are consumed but no longer counted once the value reaches this bound, so
        // it stays below 10 to the 12th and cannot overflow. A 30-digit number is thus refused for
        // its size, not its shape.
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

// Enough of the given text to recognise it; never a secret (only address
// and port texts are kept).
std::string Given(const char* psz)
{
    // strnlen stops at 40 bytes, so a long text is neither scanned nor copied whole.
    return psz != nullptr ? std::string(psz, strnlen(psz, 40)) : std::string();
}

}  // namespace

SettingVerdict CheckAddressNumbers(SettingField field, const long long numbers[4], unsigned char out[4])
{
    // All four numbers are checked before any byte is written. The first bad one is reported: 10,
    // 0, 300, 999 gives 300.
    for (int i = 0; i < 4; ++i) {
        if (numbers[i] < 0 || numbers[i] > 255) {
            SettingVerdict v = Verdict(field, SettingProblem::NUMBER_OVER_255);
            v.number = numbers[i];
            return v;
        }
    }
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(numbers[i]);
    return SettingVerdict();
}

SettingVerdict ParseAddressText(SettingField field, const char* pszText, unsigned char out[4])
{
    SettingVerdict shape = Verdict(field, SettingProblem::NOT_AN_ADDRESS);
    shape.given = Given(pszText);
    const char* p = pszText != nullptr ? pszText : "";
    long long numbers[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        SkipBlanks(&p);
        if (!ReadDecimal(&p, &numbers[i]))
            return shape;
        SkipBlanks(&p);
        if (i < 3) {
            if (*p != '.')
                return shape;
            ++p;
        }
    }
    if (*p != '\0')
        return shape;
    return CheckAddressNumbers(field, numbers, out);
}

SettingVerdict CheckNetMask(const unsigned char mask[4])
{
    uint32_t value = AddressValue(mask);
    // Contiguous ones from the top: the inverted mask plus one is a power of
    // two (or zero, for 255.255.255.255).
    uint32_t inverted = ~value;
    if ((inverted & (inverted + 1)) != 0) {
        SettingVerdict v = Verdict(SettingField::NET_MASK, SettingProblem::MASK_NOT_CONTIGUOUS);
        char szGiven[20];
        std::snprintf(szGiven, sizeof(szGiven), "%d.%d.%d.%d", mask[0], mask[1], mask[2], mask[3]);
        v.given = szGiven;
        return v;
    }
    return SettingVerdict();
}

SettingVerdict ParsePortText(SettingField field, const char* pszText, int nMin, int32_t* pPort)
{
    const char* p = pszText != nullptr ? pszText : "";
    SkipBlanks(&p);
    long long value = 0;
    bool bDigits = ReadDecimal(&p, &value);
    SkipBlanks(&p);
    SettingProblem problem = SettingProblem::NONE;
    // "80 81" leaves text after the first number and counts as not digits, while "70000" is digits
    // out of range. A saturated value also lands in the second case.
    if (!bDigits || *p != '\0')
        problem = SettingProblem::PORT_NOT_DIGITS;
    else if (value < nMin || value > 65535)
        problem = SettingProblem::PORT_OUT_OF_RANGE;
    if (problem != SettingProblem::NONE) {
        SettingVerdict v = Verdict(field, problem);
        v.given = Given(pszText);
        v.nMin = nMin;
        v.nMax = 65535;
        return v;
    }
    *pPort = static_cast<int32_t>(value);
    return SettingVerdict();
}

SettingVerdict CheckTextLength(SettingField field, const char* pszText, int nMaxChars)
{
    // Null counts as an empty text and passes; callers that need a text must test for that
    // themselves, as CheckSsid does.
    size_t nLength = pszText != nullptr ? std::strlen(pszText) : 0;
    if (nLength > static_cast<size_t>(nMaxChars)) {
        SettingVerdict v = Verdict(field, SettingProblem::TEXT_TOO_LONG);
        v.number = static_cast<long long>(nLength);
        v.nMax = nMaxChars;
        return v;
    }
    return SettingVerdict();
}

SettingVerdict CheckGivenText(SettingField field, const std::string& text, int nMaxChars)
{
    // This has to come before c_str() is measured, since strlen would stop at the zero byte and
    // accept a five-byte "ab", zero, "cd" as two bytes.
    if (text.find('\0') != std::string::npos)
        return Verdict(field, SettingProblem::TEXT_ZERO_BYTE);
    return CheckTextLength(field, text.c_str(), nMaxChars);
}

SettingVerdict CheckSsid(const char* pszSsid)
{
    if (pszSsid == nullptr || pszSsid[0] == '\0') {
        SettingVerdict v = Verdict(SettingField::SSID, SettingProblem::SSID_EMPTY);
        v.nMin = 1;
        v.nMax = MAX_SSID_CHARS;
        return v;
    }
    return CheckTextLength(SettingField::SSID, pszSsid, MAX_SSID_CHARS);
}

// Finds the encryption's row, then tests characters before length. For the 10-digit WEP row,
// "12345678xy" is NOT_HEX and "12345" is TOO_SHORT with nGiven 5. An unknown code leaves nMin and
// nMax at 0. A null key is judged as an empty one.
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
    // A longest key of 0 marks the row that takes no key at all, so character tests do not apply.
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
