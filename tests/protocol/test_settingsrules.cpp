// The rules every setting meets before a frame carries it: what is accepted
// comes out unchanged, what is refused names its field, and no message ever
// repeats a key.
#include "settingsrules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

struct AddressCase {
    const char* text;
    bool ok;
    unsigned char bytes[4];
};

TEST(SettingsRules, AddressTexts)
{
    const AddressCase cases[] = {
        {"192.168.1.10", true, {192, 168, 1, 10}},
        {" 10 . 0 . 0 . 255 ", true, {10, 0, 0, 255}},
        {"010.001.000.008", true, {10, 1, 0, 8}},  // leading zeros are decimal, never octal
        {"0.0.0.0", true, {0, 0, 0, 0}},
        {"300.1.2.3", false, {}},
        {"256.0.0.0", false, {}},
        {"1.2.3", false, {}},
        {"1.2.3.4.5", false, {}},
        {"1.2.3.-4", false, {}},
        {"a.b.c.d", false, {}},
        {"", false, {}},
        {"99999999999999999999.1.1.1", false, {}},
    };
    for (const AddressCase& c : cases) {
        unsigned char out[4] = {7, 7, 7, 7};
        std::string error = ParseAddressText(FIELD_IP_ADDRESS, c.text, out);
        EXPECT_EQ(error.empty(), c.ok) << c.text << ": " << error;
        if (c.ok) {
            EXPECT_EQ(0, std::memcmp(out, c.bytes, 4)) << c.text;
        } else {
            EXPECT_EQ(0u, error.find("IP Address: ")) << error;
            EXPECT_EQ(7, out[0]) << "a refused address leaves the output alone";
        }
    }
}

TEST(SettingsRules, AddressNumbersNameTheNumberGiven)
{
    const long long wrapped[4] = {300, 1, 2, 3};
    unsigned char out[4] = {};
    std::string error = CheckAddressNumbers(FIELD_GATEWAY, wrapped, out);
    EXPECT_NE(std::string::npos, error.find("Gateway")) << error;
    EXPECT_NE(std::string::npos, error.find("0 to 255")) << error;
    EXPECT_NE(std::string::npos, error.find("300")) << error;
    const long long nineDigits[4] = {999999999, 0, 0, 0};
    EXPECT_FALSE(CheckAddressNumbers(FIELD_NET_MASK, nineDigits, out).empty());
    const long long good[4] = {255, 0, 128, 1};
    EXPECT_TRUE(CheckAddressNumbers(FIELD_IP_ADDRESS, good, out).empty());
    EXPECT_EQ(128, out[2]);
}

TEST(SettingsRules, NetMasksMustBeContiguous)
{
    struct {
        unsigned char mask[4];
        bool ok;
    } cases[] = {
        {{255, 255, 255, 0}, true},   {{255, 255, 255, 255}, true}, {{0, 0, 0, 0}, true},
        {{255, 128, 0, 0}, true},     {{255, 255, 255, 252}, true}, {{255, 0, 255, 0}, false},
        {{0, 255, 255, 255}, false},  {{255, 255, 255, 1}, false},  {{254, 255, 0, 0}, false},
    };
    for (const auto& c : cases) {
        std::string error = CheckNetMask(FIELD_NET_MASK, c.mask);
        EXPECT_EQ(error.empty(), c.ok) << int(c.mask[0]) << "." << int(c.mask[1]) << "." << int(c.mask[2]) << "."
                                       << int(c.mask[3]);
    }
}

TEST(SettingsRules, Ports)
{
    struct {
        const char* text;
        int min;
        bool ok;
        int value;
    } cases[] = {
        {"80", 1, true, 80},       {" 8080 ", 1, true, 8080}, {"65535", 1, true, 65535}, {"1", 1, true, 1},
        {"0", 1, false, 0},        {"0", 0, true, 0},         {"65536", 1, false, 0},    {"70000", 1, false, 0},
        {"abc", 1, false, 0},      {"", 1, false, 0},         {"-80", 1, false, 0},      {"+80", 1, false, 0},
        {"8 0", 1, false, 0},      {"0x50", 1, false, 0},     {"99999999999999999999", 1, false, 0},
    };
    for (const auto& c : cases) {
        int32_t port = -1;
        std::string error = ParsePortText(FIELD_PORT1, c.text, c.min, &port);
        EXPECT_EQ(error.empty(), c.ok) << "'" << c.text << "': " << error;
        if (c.ok)
            EXPECT_EQ(c.value, port);
        else
            EXPECT_EQ(0u, error.find("Port1: ")) << error;
    }
}

TEST(SettingsRules, TextsWithinTheirFields)
{
    std::string name32(32, 'n');
    EXPECT_TRUE(CheckTextLength(FIELD_CAMERA_NAME, name32.c_str(), MAX_TEXT_CHARS).empty());
    std::string error = CheckTextLength(FIELD_CAMERA_NAME, (name32 + "x").c_str(), MAX_TEXT_CHARS);
    EXPECT_EQ(0u, error.find("Camera Name: at most 32 characters")) << error;
    EXPECT_TRUE(CheckTextLength(FIELD_USER_NAME, "", MAX_TEXT_CHARS).empty());

    EXPECT_FALSE(CheckSsid("").empty());
    EXPECT_TRUE(CheckSsid(std::string(32, 's').c_str()).empty());
    EXPECT_FALSE(CheckSsid(std::string(33, 's').c_str()).empty());
}

TEST(SettingsRules, KeysFitTheirEncryption)
{
    struct {
        int encryption;
        std::string key;
        bool ok;
    } cases[] = {
        {WLAN_ENC_NONE, "", true},
        {WLAN_ENC_NONE, "leftover", false},
        {WLAN_ENC_WEP_5_ASCII, "abcde", true},
        {WLAN_ENC_WEP_5_ASCII, "abcd", false},
        {WLAN_ENC_WEP_5_ASCII, "abcdef", false},
        {WLAN_ENC_WEP_13_ASCII, "abcdefghijklm", true},
        {WLAN_ENC_WEP_13_ASCII, "abcdefghijkl\x01", false},
        {WLAN_ENC_WEP_10_HEX, "0123456789", true},
        {WLAN_ENC_WEP_10_HEX, "012345678g", false},
        {WLAN_ENC_WEP_10_HEX, "abcdefABCD", true},
        {WLAN_ENC_WEP_26_HEX, std::string(26, 'F'), true},
        {WLAN_ENC_WEP_26_HEX, std::string(25, 'F'), false},
        {WLAN_ENC_WPA_TKIP, "12345678", true},
        {WLAN_ENC_WPA_TKIP, "1234567", false},
        {WLAN_ENC_WPA_AES, std::string(63, 'k'), true},
        {WLAN_ENC_WPA_AES, std::string(64, 'k'), false},
        {WLAN_ENC_WPA_AES, "pass phrase with blanks", true},
        {7, "whatever1", false},
        {-1, "", false},
    };
    for (const auto& c : cases) {
        KeyVerdict v = JudgeWirelessKey(c.encryption, c.key.c_str());
        EXPECT_EQ(v.problem == KeyProblem::NONE, c.ok) << c.encryption << " '" << c.key << "'";
        EXPECT_EQ(v.nGiven, c.key.size());
    }
}

CameraRecord GoodRecord()
{
    CameraRecord r;
    std::memset(&r, 0, sizeof(r));
    const unsigned char mask[4] = {255, 255, 255, 0};
    std::memcpy(r.netMask, mask, 4);
    r.port1 = 80;
    r.port2 = 0;
    std::strcpy(r.cameraName, "Lobby");
    return r;
}

TEST(SettingsRules, WholeSetNetworkRecord)
{
    EXPECT_TRUE(CheckSetNetworkRecord(GoodRecord()).empty());

    CameraRecord r = GoodRecord();
    r.port1 = 0;
    EXPECT_EQ(0u, CheckSetNetworkRecord(r).find("Port1")) << "port1 0";
    r = GoodRecord();
    r.port2 = 70000;
    EXPECT_EQ(0u, CheckSetNetworkRecord(r).find("Port2"));
    r = GoodRecord();
    r.netMask[3] = 1;
    EXPECT_EQ(0u, CheckSetNetworkRecord(r).find("Net Mask"));
    r = GoodRecord();
    std::memset(r.password, 'p', sizeof(r.password));  // no terminator inside the field
    std::string error = CheckSetNetworkRecord(r);
    EXPECT_EQ(0u, error.find("Password")) << error;
    EXPECT_EQ(std::string::npos, error.find("pppp")) << "the password must not be repeated";
}

}  // namespace

TEST(SettingsRules, EncryptionTableNamesEachCodeOnce)
{
    std::set<int> codes;
    std::set<std::string> labels, words;
    for (const WirelessEncryption& entry : WIRELESS_ENCRYPTIONS) {
        codes.insert(entry.code);
        labels.insert(entry.pszLabel);
        words.insert(entry.pszWord);
        EXPECT_EQ(FindWirelessEncryption(entry.code), &entry);
        EXPECT_EQ(FindWirelessEncryptionWord(entry.pszWord), &entry);
        EXPECT_STREQ(WirelessEncryptionLabel(entry.code), entry.pszLabel);
        // The key rule follows the entry: its shortest key of the right
        // characters is taken, one character less is not.
        std::string key(entry.nMinKey, entry.bHexKey ? 'A' : 'k');
        EXPECT_EQ(JudgeWirelessKey(entry.code, key.c_str()).problem, KeyProblem::NONE) << entry.pszWord;
        if (entry.nMinKey > 0) {
            EXPECT_EQ(JudgeWirelessKey(entry.code, key.substr(1).c_str()).problem, KeyProblem::TOO_SHORT);
        }
    }
    EXPECT_EQ(codes, (std::set<int>{WLAN_ENC_NONE, WLAN_ENC_WEP_10_HEX, WLAN_ENC_WEP_26_HEX, WLAN_ENC_WEP_5_ASCII,
                                    WLAN_ENC_WEP_13_ASCII, WLAN_ENC_WPA_TKIP, WLAN_ENC_WPA_AES}));
    EXPECT_EQ(labels.size(), codes.size());
    EXPECT_EQ(words.size(), codes.size());
    EXPECT_EQ(FindWirelessEncryption(7), nullptr);
    EXPECT_EQ(WirelessEncryptionLabel(-1), nullptr);
    EXPECT_EQ(FindWirelessEncryptionWord("WPA-AES"), nullptr);
    EXPECT_EQ(WirelessEncryptionWords(), "none, wep5, wep13, wep10hex, wep26hex, wpa-tkip or wpa-aes");
}
