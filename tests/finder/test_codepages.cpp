// Texts go back to the camera byte for byte whatever the system's code page:
// the camera name, the PPPoE user name and password and the SSID that the
// user left alone are sent as the camera reported them; a text the user
// typed is sent as the code page spells it, its limit counted in the bytes
// the camera stores. ctest runs these under Wine with LC_ALL for the code
// pages 932, 936 and 949, and once with the default one.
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

std::vector<unsigned char> CameraWithTexts(unsigned char macLast, const std::string& bytes)
{
    std::vector<unsigned char> f = DiscoveryReplyFrame(5, macLast, macLast, 1, 80, "");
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
// of characters.
TEST_F(CodePage, TypedTextsAreSpelledByTheCodePageAndCountedInBytes)
{
    const std::wstring japanese = L"\x65e5\x672c\x8a9e";  // 日本語
    struct Case {
        const char* pszWhat;
        std::wstring typed;
    } cases[] = {
        {"three letters", japanese},
        {"sixteen double-byte letters", std::wstring(16, L'\x65e5')},
        {"seventeen double-byte letters", std::wstring(17, L'\x65e5')},
        {"a name that ends in a letter typed after the camera's own", L"Porch camera 7X"},
        {"32 ASCII characters", std::wstring(32, L'n')},
        {"33 ASCII characters", std::wstring(33, L'n')},
    };
    CFinderHarness h;
    ASSERT_NO_FATAL_FAILURE(ChooseAdapter(h, 0));
    h.Click(IDC_FIND_CAMERA);
    ASSERT_NO_FATAL_FAILURE(DeliverFromDriver(h, CameraWithTexts(0x21, "Porch camera 7"), 1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        h.ClickCamera(0);
        ::SetDlgItemTextW(h.View().m_hWnd, IDC_CAMERA_NAME, c.typed.c_str());
        std::string spelled = Ansi(Wide(h.Item(IDC_CAMERA_NAME)));
        LONG nSends = g_fake.Log()->nSends;
        size_t nMessages = h.View().m_messages.size();
        h.Click(IDC_APPLY);
        ASSERT_EQ(h.View().m_messages.size(), nMessages + 1);
        const std::string& message = h.View().m_messages.back();
        if (spelled.size() > 32) {
            EXPECT_EQ(g_fake.Log()->nSends, nSends) << "nothing sent";
            EXPECT_EQ(message.find("Camera Name: at most 32"), 0u) << message;
            if (spelled.size() != c.typed.size()) {
                EXPECT_NE(message.find("bytes"), std::string::npos) << message;
            }
        } else {
            ASSERT_EQ(g_fake.Log()->nSends, nSends + 1) << message;
            EXPECT_EQ(Hex(Field(g_fake.Log()->lastSent + NAME_AT, 33)), Hex(spelled));
        }
    }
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
    std::vector<unsigned char> list = AccessPointListFrame(macs);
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
    // An SSID typed over the access point's is spelled by the code page.
    h.ClickAccessPoint(0);
    ::SetDlgItemTextW(h.View().m_hWnd, IDC_SSID, L"Cafe \x65e5");
    LONG nSends = g_fake.Log()->nSends;
    h.Click(IDC_SUBMIT);
    ASSERT_EQ(g_fake.Log()->nSends, nSends + 1);
    EXPECT_EQ(Hex(Field(g_fake.Log()->lastSent + SSID_AT, 32)), Hex(Ansi(Wide(h.Item(IDC_SSID)))));
}
