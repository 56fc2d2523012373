// Texts go back to the camera byte for byte whatever the system's code page:
// the camera name, the PPPoE user name and password and the SSID that the
// user left alone are sent as the camera reported them; a text the user
// typed is sent as the code page spells it, exactly, its limit counted in
// the bytes the camera stores, and refused, naming the first character that
// cannot be sent, where the code page has no such character (never "?" nor
// a look-alike). ctest runs these under Wine with LC_ALL for the code pages
// 1252, 932, 936 and 949, and once with the default one.
#include "driverview.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const int NAME_AT = 57;
const int USER_AT = 90;
const int PASSWORD_AT = 123;
const int SSID_AT = 20;
const char APPLY_BEGINS[] = " The setting already changed";

struct Text {
    const char* pszWhat;
    std::string bytes;
};

// Names as cameras report them, some of which the code page cannot show.
std::vector<Text> Texts()
{
    std::string loneLead = "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234";
    loneLead += '\x82';  // a lead byte in 932, 936 and 949, with nothing after it
    std::string doubleByte;
    for (int i = 0; i < 16; ++i)
        doubleByte += ::GetACP() == 932 ? "\x93\xfa" : "\xb0\xa1";  // 32 bytes of the code page's own letters
    return {
        {"a lone lead byte at the end of 32 bytes", loneLead},
        {"32 bytes of double-byte text", doubleByte},
        {"plain ASCII", "Porch camera 7"},
        {"UTF-8 Japanese", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"},
        {"a lead byte before a byte that cannot follow it", "cam\x81\x7f" "end"},
        {"empty", ""},
    };
}

std::string Field(const unsigned char* p, int nWidth)
{
    int n = 0;
    while (n < nWidth && p[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
}

std::string Hex(const std::string& bytes)
{
    std::string out;
    char sz[4];
    for (unsigned char c : bytes) {
        std::snprintf(sz, sizeof(sz), "%02x ", c);
        out += sz;
    }
    return out;
}

std::string Ansi(const std::wstring& text)
{
    int n = ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                  nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        ::WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
    return out;
}

std::wstring Wide(HWND hWnd)
{
    wchar_t sz[256] = {};
    ::GetWindowTextW(hWnd, sz, 256);
    return sz;
}

// The code page the run was started for, when ctest says which.
void ExpectCodePage()
{
    const char* pszWanted = std::getenv("KESTROVA_EXPECT_ACP");
    if (pszWanted != nullptr) {
        ASSERT_EQ(::GetACP(), static_cast<UINT>(std::atoi(pszWanted))) << "LC_ALL did not set the code page";
    }
}

// The index of the first character of text that the code page cannot carry
// exactly (no best fit, no default character), or npos.
size_t FirstUnsendable(const std::wstring& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        int n = text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() ? 2 : 1;
        char sz[16];
        BOOL bDefault = FALSE;
        int nBytes = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data() + i, n, sz, sizeof(sz), nullptr,
                                           &bDefault);
        if (nBytes <= 0 || bDefault)
            return i;
        i += static_cast<size_t>(n - 1);
    }
    return std::string::npos;
}

std::string Ordinal(size_t n)
{
    const char* suffixes[] = {"th", "st", "nd", "rd"};
    return std::to_string(n) + (n % 10 <= 3 && (n % 100) / 10 != 1 ? suffixes[n % 10] : "th");
}

// A camera with manual addressing whose name and PPPoE account are bytes.
std::vector<unsigned char> CameraWithTexts(unsigned char macLast, const std::string& bytes)
{
    std::vector<unsigned char> f = DiscoveryReplyFrame(1, macLast, macLast, 1, 80, "");
    std::memcpy(&f[NAME_AT], bytes.data(), bytes.size());
    std::memcpy(&f[USER_AT], bytes.data(), bytes.size());
    std::memcpy(&f[PASSWORD_AT], bytes.data(), bytes.size());
    return f;
}

class CodePage : public DriverView {
protected:
    void SetUp() override
    {
        DriverView::SetUp();
        ASSERT_NO_FATAL_FAILURE(ExpectCodePage());
        SetAdapters(1);
    }
};

}  // namespace

// An Apply that changes only the port sends every text as the camera has it.
TEST_F(CodePage, UntouchedTextsGoBackByteForByte)
{
    const std::vector<Text> texts = Texts();
    CFinderHarness h;
    ASSERT_NO_FATAL_FAILURE(ChooseAdapter(h, 0));
    h.Click(IDC_FIND_CAMERA);
    for (size_t i = 0; i < texts.size(); ++i)
        ASSERT_NO_FATAL_FAILURE(DeliverFromDriver(h, CameraWithTexts(static_cast<unsigned char>(0x10 + i), texts[i].bytes),
                                                  static_cast<int>(i) + 1));
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i].pszWhat);
        h.ClickCamera(static_cast<int>(i));
        // The PPPoE texts shown as the form shows a camera's own.
        h.View().ShowRecordText(IDC_USER_NAME, texts[i].bytes.data(), texts[i].bytes.size());
        h.View().ShowRecordText(IDC_PASSWORD, texts[i].bytes.data(), texts[i].bytes.size());
        h.SetText(IDC_PORT1, "8080");
        LONG nSends = g_fake.Log()->nSends;
        h.Click(IDC_APPLY);
        ASSERT_EQ(g_fake.Log()->nSends, nSends + 1) << (h.View().m_messages.empty() ? "" : h.View().m_messages.back());
        EXPECT_EQ(h.View().m_messages.back().find(APPLY_BEGINS), 0u);
        const unsigned char* p = g_fake.Log()->lastSent;
        EXPECT_EQ(p[5], 0x10 + i);
        EXPECT_EQ(p[42] + 256 * p[43], 8080);
        EXPECT_EQ(Hex(Field(p + NAME_AT, 33)), Hex(texts[i].bytes)) << "camera name";
        EXPECT_EQ(Hex(Field(p + USER_AT, 33)), Hex(texts[i].bytes)) << "user name";
        EXPECT_EQ(Hex(Field(p + PASSWORD_AT, 32)), Hex(texts[i].bytes)) << "password";
        EXPECT_EQ(p[NAME_AT + 32], 0) << "the name keeps its terminator";
    }
}

// What the user typed is sent as the code page spells what the edit shows;
// more than the 32 bytes the camera stores is refused, whatever the number
// of characters; a character the code page lacks is refused by name.
TEST_F(CodePage, TypedTextsAreSentExactlyOrRefused)
{
    const std::wstring japanese = L"\x65e5\x672c\x8a9e";  // 日本語
    struct Case {
        const char* pszWhat;
        std::wstring typed;
    } cases[] = {
        {"three letters", japanese},
        {"katakana", L"\x30ab\x30e1\x30e9"},  // カメラ
        {"sixteen double-byte letters", std::wstring(16, L'\x65e5')},
        {"seventeen double-byte letters", std::wstring(17, L'\x65e5')},
        {"a name that ends in a letter typed after the camera's own", L"Porch camera 7X"},
        {"32 ASCII characters", std::wstring(32, L'n')},
        {"33 ASCII characters", std::wstring(33, L'n')},
        {"a Western accent", L"Caf\x00e9 door"},
        // Look-alikes the system would otherwise put in by "best fit".
        {"fullwidth letters", L"cam \xff43\xff41\xff4d"},
        {"an infinity sign", L"lens \x221e"},
        {"a character beyond the first 65536", L"\xd83d\xdcf7 porch"},  // U+1F4F7
    };
    CFinderHarness h;
    ASSERT_NO_FATAL_FAILURE(ChooseAdapter(h, 0));
    h.Click(IDC_FIND_CAMERA);
    ASSERT_NO_FATAL_FAILURE(DeliverFromDriver(h, CameraWithTexts(0x21, "Porch camera 7"), 1));
    int nRefusedByName = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        h.ClickCamera(0);
        ::SetDlgItemTextW(h.View().m_hWnd, IDC_CAMERA_NAME, c.typed.c_str());
        std::string spelled = Ansi(Wide(h.Item(IDC_CAMERA_NAME)));
        size_t nBad = FirstUnsendable(c.typed);
        LONG nSends = g_fake.Log()->nSends;
        size_t nMessages = h.View().m_messages.size();
        h.Click(IDC_APPLY);
        ASSERT_EQ(h.View().m_messages.size(), nMessages + 1);
        const std::string& message = h.View().m_messages.back();
        if (nBad != std::string::npos) {
            ++nRefusedByName;
            EXPECT_EQ(g_fake.Log()->nSends, nSends) << "nothing sent";
            size_t nLength = c.typed[nBad] >= 0xD800 && c.typed[nBad] <= 0xDBFF ? 2 : 1;
            size_t nNumber = nBad + 1;  // the characters before it are each one unit
            std::string character = Utf8(c.typed.substr(nBad, nLength));
            EXPECT_EQ(message.find("Camera Name: the " + Ordinal(nNumber) + " character, \"" + character + "\" (U+"), 0u)
                << message;
            EXPECT_NE(message.find(std::to_string(::GetACP())), std::string::npos) << "names the code page";
            EXPECT_NE(message.find("Nothing was sent."), std::string::npos) << message;
        } else if (spelled.size() > 32) {
            EXPECT_EQ(g_fake.Log()->nSends, nSends) << "nothing sent";
            EXPECT_EQ(message.find("Camera Name: at most 32"), 0u) << message;
            if (spelled.size() != c.typed.size()) {
                EXPECT_NE(message.find("bytes"), std::string::npos) << message;
            }
        } else {
            ASSERT_EQ(g_fake.Log()->nSends, nSends + 1) << message;
            EXPECT_EQ(Hex(Field(g_fake.Log()->lastSent + NAME_AT, 33)), Hex(spelled));
            // What was sent reads back as what was typed: nothing replaced.
            std::string sent = Field(g_fake.Log()->lastSent + NAME_AT, 33);
            int nWide = ::MultiByteToWideChar(CP_ACP, 0, sent.data(), static_cast<int>(sent.size()), nullptr, 0);
            std::wstring back(static_cast<size_t>(nWide), L'\0');
            ::MultiByteToWideChar(CP_ACP, 0, sent.data(), static_cast<int>(sent.size()), &back[0], nWide);
            EXPECT_TRUE(back == c.typed) << "sent " << Hex(sent);
        }
    }
    EXPECT_GT(nRefusedByName, 0) << "every code page lacks some of these";
}

// A password is a secret: the message names the position of the character
// that cannot be sent, never the character or the rest of the text.
TEST_F(CodePage, APasswordIsRefusedByPositionOnly)
{
    const std::wstring typed = L"Secret\xd83d\xde00x";  // U+1F600, in no code page of a Windows system
    CFinderHarness h;
    ASSERT_NO_FATAL_FAILURE(ChooseAdapter(h, 0));
    h.Click(IDC_FIND_CAMERA);
    ASSERT_NO_FATAL_FAILURE(DeliverFromDriver(h, CameraWithTexts(0x22, "cam"), 1));
    h.ClickCamera(0);
    ::SetDlgItemTextW(h.View().m_hWnd, IDC_PASSWORD, typed.c_str());
    size_t nBad = FirstUnsendable(typed);
    ASSERT_NE(nBad, std::string::npos);
    LONG nSends = g_fake.Log()->nSends;
    h.Click(IDC_APPLY);
    ASSERT_EQ(g_fake.Log()->nSends, nSends);
    const std::string& message = h.View().m_messages.back();
    EXPECT_EQ(message.find("Password: the " + Ordinal(nBad + 1) + " character cannot be sent"), 0u) << message;
    EXPECT_EQ(message.find(Utf8(typed.substr(nBad, 1))), std::string::npos) << "the character is not shown";
    EXPECT_EQ(message.find("Secret"), std::string::npos) << "nor the password";
}

// An SSID taken from the list goes out as the access point reported it.
TEST_F(CodePage, AnAccessPointsSsidGoesBackByteForByte)
{
    std::vector<Text> texts = Texts();
    texts.pop_back();  // an empty SSID is refused before anything is sent
    CFinderHarness h;
    ASSERT_NO_FATAL_FAILURE(ChooseAdapter(h, 0));
    h.Click(IDC_FIND_CAMERA);
    ASSERT_NO_FATAL_FAILURE(DeliverFromDriver(h, DiscoveryReplyFrame(3, 0x31, 31, 1), 1));
    h.ClickCamera(0);
    h.Click(IDC_SCAN_AP);
    std::vector<unsigned char> macs;
    for (size_t i = 0; i < texts.size(); ++i)
        macs.push_back(static_cast<unsigned char>(0x60 + i));
    std::vector<unsigned char> list = AccessPointListFrame(macs, 1, 0);  // open networks
    for (size_t i = 0; i < texts.size(); ++i) {
        unsigned char* pSsid = &list[19 + 43 * i + 10];
        std::memset(pSsid, 0, 33);
        std::memcpy(pSsid, texts[i].bytes.data(), texts[i].bytes.size());
    }
    ASSERT_NO_FATAL_FAILURE(DeliverAccessPoints(h, list, static_cast<int>(texts.size())));
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i].pszWhat);
        h.ClickAccessPoint(static_cast<int>(i));
        LONG nSends = g_fake.Log()->nSends;
        h.Click(IDC_SUBMIT);
        ASSERT_EQ(g_fake.Log()->nSends, nSends + 1) << h.View().m_messages.back();
        EXPECT_EQ(Hex(Field(g_fake.Log()->lastSent + SSID_AT, 32)), Hex(texts[i].bytes));
    }
    // An SSID typed over the access point's is spelled by the code page, or
    // refused by its first character the code page lacks.
    for (const std::wstring& typed : {std::wstring(L"Cafe \x65e5"), std::wstring(L"Caf\x00e9"),
                                      std::wstring(L"Home-5G")}) {
        h.ClickAccessPoint(0);
        ::SetDlgItemTextW(h.View().m_hWnd, IDC_SSID, typed.c_str());
        LONG nSends = g_fake.Log()->nSends;
        h.Click(IDC_SUBMIT);
        size_t nBad = FirstUnsendable(typed);
        if (nBad != std::string::npos) {
            EXPECT_EQ(g_fake.Log()->nSends, nSends);
            EXPECT_EQ(h.View().m_messages.back().find("SSID: the " + Ordinal(nBad + 1) + " character, \"" +
                                                      Utf8(typed.substr(nBad, 1)) + "\""),
                      0u)
                << h.View().m_messages.back();
            continue;
        }
        ASSERT_EQ(g_fake.Log()->nSends, nSends + 1);
        EXPECT_EQ(Hex(Field(g_fake.Log()->lastSent + SSID_AT, 32)), Hex(Ansi(Wide(h.Item(IDC_SSID)))));
    }
}

// A wireless key is judged as the bytes it would be sent as: a character the
// code page lacks is refused by its position (a key is a secret); then the
// key must fit the encryption, and the message says why it does not.
TEST_F(CodePage, WirelessKeysAreCheckedAfterConversion)
{
    const int KEY_AT = 20 + 33;  // after the SSID field
    struct Case {
        const char* pszWhat;
        int nRadio;
        std::wstring key;
        const char* pszWhy;  // when every character converts; null: sent
    } cases[] = {
        {"eight CJK letters", IDC_ENC_WPA_AES, std::wstring(8, L'\x65e5'), "KEY: the key is not ASCII"},
        {"eight fullwidth letters", IDC_ENC_WPA_TKIP, std::wstring(8, L'\xff41'), "KEY: the key is not ASCII"},
        {"a Western accent", IDC_ENC_WPA_AES, L"caf\x00e9-door", "KEY: the key is not ASCII"},
        {"WEP 13 with an accent", IDC_ENC_WEP13_ASCII, L"abcdefghijk\x00e9m", "KEY: the key is not ASCII"},
        {"too short", IDC_ENC_WPA_AES, L"k3y-1", "KEY: the key is too short"},
        {"too long", IDC_ENC_WEP5_ASCII, L"abcdef", "KEY: the key is too long"},
        {"not hexadecimal", IDC_ENC_WEP10_HEX, L"012345678Z", "KEY: the key is not hexadecimal"},
        {"a good passphrase", IDC_ENC_WPA_AES, L"correct horse battery", nullptr},
    };
    CFinderHarness h;
    ASSERT_NO_FATAL_FAILURE(ChooseAdapter(h, 0));
    h.Click(IDC_FIND_CAMERA);
    ASSERT_NO_FATAL_FAILURE(DeliverFromDriver(h, DiscoveryReplyFrame(3, 0x41, 41, 1), 1));
    h.ClickCamera(0);
    h.Click(IDC_SCAN_AP);
    ASSERT_NO_FATAL_FAILURE(DeliverAccessPoints(h, AccessPointListFrame({0x70}), 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        h.ClickAccessPoint(0);
        h.View().CheckRadio(c.nRadio);
        ::SetDlgItemTextW(h.View().m_hWnd, IDC_WLAN_KEY, c.key.c_str());
        LONG nSends = g_fake.Log()->nSends;
        size_t nMessages = h.View().m_messages.size();
        h.Click(IDC_SUBMIT);
        ASSERT_EQ(h.View().m_messages.size(), nMessages + 1);
        const std::string& message = h.View().m_messages.back();
        size_t nBad = FirstUnsendable(c.key);
        if (nBad == std::string::npos && c.pszWhy == nullptr) {
            ASSERT_EQ(g_fake.Log()->nSends, nSends + 1) << message;
            EXPECT_EQ(Field(g_fake.Log()->lastSent + KEY_AT, 64), Ansi(c.key));
            continue;
        }
        EXPECT_EQ(g_fake.Log()->nSends, nSends) << "nothing sent";
        if (nBad != std::string::npos)
            EXPECT_EQ(message.find("KEY: the " + Ordinal(nBad + 1) + " character cannot be sent"), 0u) << message;
        else
            EXPECT_EQ(message.find(c.pszWhy), 0u) << message;
        EXPECT_EQ(message.find(Utf8(c.key)), std::string::npos) << "the key is never shown";
        if (nBad != std::string::npos) {
            EXPECT_EQ(message.find(Utf8(c.key.substr(nBad, 1))), std::string::npos) << "nor its character";
        }
    }
}
