// The rules a camera setting must meet before any frame carries it. The
// window and the command line check every value through these, so a value
// is either sent exactly as given or refused with one sentence that names
// the field and what it accepts. Nothing here ever repeats a password or a
// key in its message.
#pragma once

#include "records.h"
#include "wirelessencryption.h"

#include <cstdint>
#include <string>

// Field names as the window labels them; messages begin with them.
extern const char* const FIELD_IP_ADDRESS;   // "IP Address"
extern const char* const FIELD_NET_MASK;     // "Net Mask"
extern const char* const FIELD_GATEWAY;      // "Gateway"
extern const char* const FIELD_PORT1;        // "Port1"
extern const char* const FIELD_PORT2;        // "Port2"
extern const char* const FIELD_CAMERA_NAME;  // "Camera Name"
extern const char* const FIELD_USER_NAME;    // "User Name"
extern const char* const FIELD_PASSWORD;     // "Password"
extern const char* const FIELD_SSID;         // "SSID"
extern const char* const FIELD_KEY;          // "KEY"

// Longest text each text field carries (its terminator not counted).
const int MAX_TEXT_CHARS = TEXT_FIELD_SIZE - 1;  // camera name, user name, password
const int MAX_SSID_CHARS = SSID_FIELD_SIZE - 1;
const int MAX_KEY_CHARS = KEY_FIELD_SIZE;

// Each check returns the empty string when the value is accepted, and
// otherwise the message for the user, such as
// "IP Address: each of the four numbers must be 0 to 255 (300 was given)."

// Four numbers as read from an address field; on success the four bytes.
std::string CheckAddressNumbers(const char* pszField, const long long numbers[4], unsigned char out[4]);
// Dotted decimal text "a.b.c.d" (blanks around the numbers allowed, leading
// zeros read as decimal); on success the four bytes.
std::string ParseAddressText(const char* pszField, const char* pszText, unsigned char out[4]);
// A net mask: contiguous ones from the top (0.0.0.0 to 255.255.255.255).
std::string CheckNetMask(const char* pszField, const unsigned char mask[4]);
// A port as decimal digits (blanks around them allowed), nMin to 65535.
std::string ParsePortText(const char* pszField, const char* pszText, int nMin, int32_t* pPort);
// A text that must fit nMaxChars characters.
std::string CheckTextLength(const char* pszField, const char* pszText, int nMaxChars);
// The SSID: 1 to 32 characters.
std::string CheckSsid(const char* pszSsid);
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

// Every field of a set-network record that a request carries: the net mask
// shape, both ports (port1 1-65535, port2 0-65535 since it is only ever the
// camera's own value sent back), the texts within 32 characters with their
// terminators present. Interface and addressing are not judged here: the
// request table gives every pair an opcode.
std::string CheckSetNetworkRecord(const CameraRecord& record);
