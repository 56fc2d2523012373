// The encryption codes a set-wireless request carries, their names and the
// keys each takes: one table, in the order both programs offer them (the
// window's radio buttons, the command line's --enc words), so a code, its
// name and its key rule never drift apart between them.
#pragma once

#include <cstddef>
#include <string>

struct WirelessEncryption {
    unsigned char code;   // WLAN_ENC_* (records.h)
    const char* pszLabel; // as the window offers it: "WEP (5 ASCII)"
    const char* pszWord;  // as the command line takes it: "wep5"
    size_t nMinKey;       // key length in bytes; none takes an empty key
    size_t nMaxKey;
    bool bHexKey;         // hexadecimal digits rather than printable ASCII
};

const int WIRELESS_ENCRYPTION_COUNT = 7;
extern const WirelessEncryption WIRELESS_ENCRYPTIONS[WIRELESS_ENCRYPTION_COUNT];

// The entry of a code, or null for a code outside the table.
const WirelessEncryption* FindWirelessEncryption(int code);
// The entry the command line's word names ("wpa-aes"), or null.
const WirelessEncryption* FindWirelessEncryptionWord(const std::string& word);
// Every word in the table's order: "none, wep5, ... or wpa-aes".
std::string WirelessEncryptionWords();
// Label of an encryption code as the window offers it ("WPA/AES"), or null.
const char* WirelessEncryptionLabel(int encryption);
