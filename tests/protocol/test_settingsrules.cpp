// The rules every setting meets before a frame carries it: what is accepted
// comes out unchanged, what is refused names its field and its problem, with
// the values a message needs, and never holds a key.
#include "settingsrules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// One row of the address table. The bytes are compared only when problem is NONE, so refused rows
// leave them as {}.
struct AddressCase {
    const char* text;
    SettingProblem problem;
    unsigned char bytes[4];
};

TEST(SettingsRules, AddressTexts)
{
    // The rows sit on the edges: blanks around a number are skipped, 255 passes and 256 does not,
    // and exactly four numbers are required. The twenty nines exceed even a 64-bit integer, so
    // such a number must be reported as over 255 instead of wrapping into range.
    const AddressCase cases[] = {
        {"192.168.1.10", SettingProblem::NONE, {192, 168, 1, 10}},
        {" 10 . 0 . 0 . 255 ", SettingProblem::NONE, {10, 0, 0, 255}},
        {"010.001.000.008", SettingProblem::NONE, {10, 1, 0, 8}},  // leading zeros are decimal, never octal
        {"0.0.0.0", SettingProblem::NONE, {0, 0, 0, 0}},
        {"300.1.2.3", SettingProblem::NUMBER_OVER_255, {}},
        {"256.0.0.0", SettingProblem::NUMBER_OVER_255, {}},
        {"1.2.3", SettingProblem::NOT_AN_ADDRESS, {}},
        {"1.2.3.4.5", SettingProblem::NOT_AN_ADDRESS, {}},
        {"1.2.3.-4", SettingProblem::NOT_AN_ADDRESS, {}},
        {"a.b.c.d", SettingProblem::NOT_AN_ADDRESS, {}},
        {"", SettingProblem::NOT_AN_ADDRESS, {}},
        {"99999999999999999999.1.1.1", SettingProblem::NUMBER_OVER_255, {}},
    };
    for (const AddressCase& c : cases) {
        unsigned char out[4] = {7, 7, 7, 7};
        SettingVerdict v = ParseAddressText(SettingField::GATEWAY, c.text, out);
        EXPECT_EQ(v.problem, c.problem) << c.text;
        if (c.problem == SettingProblem::NONE) {
            EXPECT_EQ(0, std::memcmp(out, c.bytes, 4)) << c.text;
        } else {
            EXPECT_EQ(v.field, SettingField::GATEWAY) << c.text;
            // Several refused texts begin with a good number, such as "1.2.3.-4", so a parser that
            // stored bytes as it read them would leave 1 here instead of 7.
            EXPECT_EQ(7, out[0]) << "a refused address leaves the output alone";
        }
        if (c.problem == SettingProblem::NOT_AN_ADDRESS) {
            EXPECT_EQ(v.given, c.text);
        }
    }
    // The text given is kept to recognise it, not whole.
    unsigned char out[4];
    std::string longText(100, 'x');
    EXPECT_EQ(ParseAddressText(SettingField::IP_ADDRESS, longText.c_str(), out).given, std::string(40, 'x'));
    // A null pointer is refused with the same problem as the empty text in the table.
    EXPECT_EQ(ParseAddressText(SettingField::IP_ADDRESS, nullptr, out).problem, SettingProblem::NOT_AN_ADDRESS);
}

TEST(SettingsRules, AddressNumbersNameTheNumberGiven)
{
    // The numbers are long long so that they reach the check unwrapped: 300 squeezed into an
    // unsigned char is 44 and would pass as a valid part of an address.
    const long long wrapped[4] = {300, 1, 2, 3};
    unsigned char out[4] = {};
    SettingVerdict v = CheckAddressNumbers(SettingField::GATEWAY, wrapped, out);
    EXPECT_EQ(v.field, SettingField::GATEWAY);
    EXPECT_EQ(v.problem, SettingProblem::NUMBER_OVER_255);
    EXPECT_EQ(v.number, 300);
    const long long nineDigits[4] = {0, 0, 0, 999999999};
    EXPECT_EQ(CheckAddressNumbers(SettingField::NET_MASK, nineDigits, out).number, 999999999);
    // As an unsigned char -1 would be 255, a valid byte, so the lower bound has to be checked on
    // the wide type.
    const long long negative[4] = {1, -1, 0, 0};
    EXPECT_EQ(CheckAddressNumbers(SettingField::NET_MASK, negative, out).number, -1);
    const long long good[4] = {255, 0, 128, 1};
    EXPECT_FALSE(CheckAddressNumbers(SettingField::IP_ADDRESS, good, out).Refused());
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
        SettingVerdict v = CheckNetMask(c.mask);
        std::string dotted = std::to_string(c.mask[0]) + "." + std::to_string(c.mask[1]) + "." +
                             std::to_string(c.mask[2]) + "." + std::to_string(c.mask[3]);
        EXPECT_EQ(v.Refused(), !c.ok) << dotted;
        if (!c.ok) {
            EXPECT_EQ(v.field, SettingField::NET_MASK);
            EXPECT_EQ(v.problem, SettingProblem::MASK_NOT_CONTIGUOUS);
            EXPECT_EQ(v.given, dotted);
        }
    }
}

TEST(SettingsRules, Ports)
{
    struct {
        const char* text;
        // The lowest port the caller allows. It separates the two "0" rows: refused with 1,
        // accepted with 0.
        int min;
        SettingProblem problem;
        int value;
    } cases[] = {
        {"80", 1, SettingProblem::NONE, 80},
        {" 8080 ", 1, SettingProblem::NONE, 8080},
        {"65535", 1, SettingProblem::NONE, 65535},
        {"1", 1, SettingProblem::NONE, 1},
        {"0", 1, SettingProblem::PORT_OUT_OF_RANGE, 0},
        {"0", 0, SettingProblem::NONE, 0},
        {"65536", 1, SettingProblem::PORT_OUT_OF_RANGE, 0},
        {"70000", 1, SettingProblem::PORT_OUT_OF_RANGE, 0},
        {"99999999999999999999", 1, SettingProblem::PORT_OUT_OF_RANGE, 0},
        {"abc", 1, SettingProblem::PORT_NOT_DIGITS, 0},
        {"", 1, SettingProblem::PORT_NOT_DIGITS, 0},
        {"-80", 1, SettingProblem::PORT_NOT_DIGITS, 0},
        {"+80", 1, SettingProblem::PORT_NOT_DIGITS, 0},
        {"8 0", 1, SettingProblem::PORT_NOT_DIGITS, 0},
        {"0x50", 1, SettingProblem::PORT_NOT_DIGITS, 0},
    };
    // Range and spelling are separate problems: 65536 and the twenty nines are digits and so out
    // of range, while "8 0" and "0x50" are not digits, although the blanks around " 8080 " are
    // dropped. Narrowing to 16 bits before the check would turn 65536 into 0 and 70000 into 4464.
    for (const auto& c : cases) {
        // -1 lies outside both ranges asked for, so it shows whether a port was written.
        int32_t port = -1;
        SettingVerdict v = ParsePortText(SettingField::PORT2, c.text, c.min, &port);
        EXPECT_EQ(v.problem, c.problem) << "'" << c.text << "'";
        if (c.problem == SettingProblem::NONE) {
            EXPECT_EQ(c.value, port);
        } else {
            EXPECT_EQ(-1, port) << "a refused port leaves the output alone";
            EXPECT_EQ(v.field, SettingField::PORT2);
            EXPECT_EQ(v.given, c.text);
            EXPECT_EQ(v.nMin, c.min);
            EXPECT_EQ(v.nMax, 65535);
        }
    }
}

TEST(SettingsRules, TextsWithinTheirFields)
{
    std::string name32(32, 'n');
    EXPECT_FALSE(CheckTextLength(SettingField::CAMERA_NAME, name32.c_str(), MAX_TEXT_CHARS).Refused());
    SettingVerdict v = CheckTextLength(SettingField::PASSWORD, (name32 + "x").c_str(), MAX_TEXT_CHARS);
    EXPECT_EQ(v.field, SettingField::PASSWORD);
    EXPECT_EQ(v.problem, SettingProblem::TEXT_TOO_LONG);
    EXPECT_EQ(v.number, 33);
    EXPECT_EQ(v.nMax, 32);
    EXPECT_EQ(v.given, "") << "a text that may be a secret is never kept";
    // An empty text passes the length check; refusing an empty name is a rule of CheckSsid alone,
    // tested below.
    EXPECT_FALSE(CheckTextLength(SettingField::USER_NAME, "", MAX_TEXT_CHARS).Refused());

    // A text with its length: a zero byte inside is named, never cut at.
    EXPECT_EQ(CheckGivenText(SettingField::SSID, std::string("Yard\0x", 6), 32).problem, SettingProblem::TEXT_ZERO_BYTE);
    EXPECT_EQ(CheckGivenText(SettingField::SSID, std::string(33, 's'), 32).number, 33);
    EXPECT_FALSE(CheckGivenText(SettingField::SSID, "Yard", 32).Refused());

    EXPECT_EQ(CheckSsid("").problem, SettingProblem::SSID_EMPTY);
    EXPECT_EQ(CheckSsid(nullptr).problem, SettingProblem::SSID_EMPTY);
    EXPECT_FALSE(CheckSsid(std::string(32, 's').c_str()).Refused());
    v = CheckSsid(std::string(33, 's').c_str());
    EXPECT_EQ(v.field, SettingField::SSID);
    EXPECT_EQ(v.problem, SettingProblem::TEXT_TOO_LONG);
    EXPECT_EQ(v.number, 33);
}

TEST(SettingsRules, KeysFitTheirEncryption)
{
    // WEP keys have one exact length, WPA keys run from 8 to 63 characters. Some rows have the
    // right length to isolate the character rule: the key ending in \x01 has 13 characters and
    // "012345678g" has 10, so only the unprintable character and the g can refuse them. Codes 7
    // and -1 are not in the encryption table and are refused too.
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
        // The length is reported for refused keys as well, even under an unknown code: "whatever1"
        // gives 9.
        EXPECT_EQ(v.nGiven, c.key.size());
    }
}

}  // namespace

TEST(SettingsRules, EncryptionTableNamesEachCodeOnce)
{
    // Sets drop repeats, so two codes sharing a label or a word leave that set smaller than codes.
    std::set<int> codes;
    std::set<std::string> labels, words;
    for (const WirelessEncryption& entry : WIRELESS_ENCRYPTIONS) {
        codes.insert(entry.code);
        labels.insert(entry.pszLabel);
        words.insert(entry.pszWord);
        // Comparing addresses asks for the very entry: if two entries shared a code, the lookup
        // could return only one of them and the other would fail here.
        EXPECT_EQ(FindWirelessEncryption(entry.code), &entry);
        EXPECT_EQ(FindWirelessEncryptionWord(entry.pszWord), &entry);
        EXPECT_STREQ(WirelessEncryptionLabel(entry.code), entry.pszLabel);
        // The key rule follows the entry: its shortest key of the right
        // characters is taken, one character less is not.
        std::string key(entry.nMinKey, entry.bHexKey ? 'A' : 'k');
        EXPECT_EQ(JudgeWirelessKey(entry.code, key.c_str()).problem, KeyProblem::NONE) << entry.pszWord;
        // An entry that takes an empty key has nothing to shorten: substr(1) on an empty string
        // throws std::out_of_range.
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
    // The word lookup is case-sensitive; the table spells this one wpa-aes.
    EXPECT_EQ(FindWirelessEncryptionWord("WPA-AES"), nullptr);
    EXPECT_EQ(WirelessEncryptionWords(), "none, wep5, wep13, wep10hex, wep26hex, wpa-tkip or wpa-aes");
}
