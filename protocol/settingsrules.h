// The rules a camera setting must meet before any frame carries it. The
// window and the command line check every value through these, so a value
// is either sent exactly as given or refused. The answers are data (the
// field, the problem, the values concerned) that each program words in its
// own terms; none of them ever holds a password or a key.
#pragma once

#include "records.h"
#include "settingfield.h"
#include "wirelessencryption.h"

#include <cstdint>
#include <string>

// Longest text each text field carries (its terminator not counted).
const int MAX_TEXT_CHARS = TEXT_FIELD_SIZE - 1;  // camera name, user name, password
const int MAX_SSID_CHARS = SSID_FIELD_SIZE - 1;
const int MAX_KEY_CHARS = KEY_FIELD_SIZE;

// What is wrong with a value, as data; each program words it.
enum class SettingProblem {
    NONE,
    NOT_AN_ADDRESS,       // not four decimal numbers separated by dots (given: the text)
    NUMBER_OVER_255,      // one of the four numbers (number: it)
    MASK_NOT_CONTIGUOUS,  // ones and zeros mixed (given: the mask, dotted)
    PORT_NOT_DIGITS,      // not decimal digits (given: the text; nMin, nMax: the range)
    PORT_OUT_OF_RANGE,    // digits outside nMin to nMax (given: the text)
    TEXT_TOO_LONG,        // more than nMax bytes (number: the length given)
    TEXT_ZERO_BYTE,       // a zero byte would end the text early
    SSID_EMPTY,           // the network name is empty (nMax: the longest)
};

// One answer: the field, the problem, and the values the words need. The
// text given is kept only for address and port texts, cut to 40 bytes;
// never for a text that may be a secret.
struct SettingVerdict {
    SettingField field = SettingField::NONE;
    SettingProblem problem = SettingProblem::NONE;
    std::string given;
    long long number = 0;
    int nMin = 0;
    int nMax = 0;

    bool Refused() const { return problem != SettingProblem::NONE; }
};

// Four numbers as read from an address field; on success the four bytes.
SettingVerdict CheckAddressNumbers(SettingField field, const long long numbers[4], unsigned char out[4]);
// Dotted decimal text "a.b.c.d" (blanks around the numbers allowed, leading
// zeros read as decimal); on success the four bytes.
SettingVerdict ParseAddressText(SettingField field, const char* pszText, unsigned char out[4]);
// A net mask: contiguous ones from the top (0.0.0.0 to 255.255.255.255).
SettingVerdict CheckNetMask(const unsigned char mask[4]);
// A port as decimal digits (blanks around them allowed), nMin to 65535.
SettingVerdict ParsePortText(SettingField field, const char* pszText, int nMin, int32_t* pPort);
// A text that must fit nMaxChars bytes.
SettingVerdict CheckTextLength(SettingField field, const char* pszText, int nMaxChars);
// A text given with its length (an option, a plan cell): a zero byte in it
// would end it early in the camera's field; else CheckTextLength.
SettingVerdict CheckGivenText(SettingField field, const std::string& text, int nMaxChars);
// The SSID: 1 to 32 bytes.
SettingVerdict CheckSsid(const char* pszSsid);
// The wireless key against the encryption code of the set-wireless request,
// as data that each program words itself: none: empty; WEP: 5 or 13 ASCII
// characters, 10 or 26 hexadecimal digits; WPA: 8 to 63 ASCII characters
// (the table in wirelessencryption.h). Codes outside it are refused. The
// key is judged as the bytes the request carries.
enum class KeyProblem {
    NONE,
    UNKNOWN_ENCRYPTION,
    NOT_EMPTY,  // with no encryption
    NOT_ASCII,  // a WEP ASCII key or a WPA passphrase with other bytes
    NOT_HEX,    // a WEP hexadecimal key with other characters
    TOO_SHORT,
    TOO_LONG,
};
struct KeyVerdict {
    KeyProblem problem = KeyProblem::NONE;
    size_t nGiven = 0;  // the key's length in bytes
    size_t nMin = 0;    // what the encryption takes
    size_t nMax = 0;
};
KeyVerdict JudgeWirelessKey(int encryption, const char* pszKey);
