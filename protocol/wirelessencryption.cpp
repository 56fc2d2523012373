/*
 * Holds the wireless encryptions with their key limits and finds them by request code or by word.
 * JudgeWirelessKey takes its limits from these rows, so changing one changes which keys are
 * accepted.
 */
#include "wirelessencryption.h"

#include "records.h"

// The two numbers are the shortest and longest key in characters, and the flag asks for
// hexadecimal digits. Equal numbers demand an exact length.
const WirelessEncryption WIRELESS_ENCRYPTIONS[WIRELESS_ENCRYPTION_COUNT] = {
    {WLAN_ENC_NONE, "None", "none", 0, 0, false},
    {WLAN_ENC_WEP_5_ASCII, "WEP (5 ASCII)", "wep5", 5, 5, false},
    {WLAN_ENC_WEP_13_ASCII, "WEP (13 ASCII)", "wep13", 13, 13, false},
    {WLAN_ENC_WEP_10_HEX, "WEP (10 HEX)", "wep10hex", 10, 10, true},
    {WLAN_ENC_WEP_26_HEX, "WEP (26 HEX)", "wep26hex", 26, 26, true},
    {WLAN_ENC_WPA_TKIP, "WPA/TKIP", "wpa-tkip", 8, 63, false},
    {WLAN_ENC_WPA_AES, "WPA/AES", "wpa-aes", 8, 63, false},
};

const WirelessEncryption* FindWirelessEncryption(int code)
{
    for (const WirelessEncryption& entry : WIRELESS_ENCRYPTIONS) {
        if (entry.code == code)
            return &entry;
    }
    return nullptr;
}

// The match is exact and case-sensitive: "wep5" finds a row, "WEP5" gives null.
const WirelessEncryption* FindWirelessEncryptionWord(const std::string& word)
{
    for (const WirelessEncryption& entry : WIRELESS_ENCRYPTIONS) {
        if (word == entry.pszWord)
            return &entry;
    }
    return nullptr;
}

std::string WirelessEncryptionWords()
{
    std::string words;
    for (int i = 0; i < WIRELESS_ENCRYPTION_COUNT; ++i) {
        // The last word is joined with " or " and earlier ones with commas, giving "none, wep5"
        // through to "wpa-tkip or wpa-aes".
        if (i > 0)
            words += i + 1 < WIRELESS_ENCRYPTION_COUNT ? ", " : " or ";
        words += WIRELESS_ENCRYPTIONS[i].pszWord;
    }
    return words;
}

const char* WirelessEncryptionLabel(int encryption)
{
    const WirelessEncryption* pEntry = FindWirelessEncryption(encryption);
    return pEntry != nullptr ? pEntry->pszLabel : nullptr;
}
