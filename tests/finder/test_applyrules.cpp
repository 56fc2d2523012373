// What "Apply" may send, read back from the driver double: addresses no
// camera can hold are refused and nothing goes out; every allowed one goes
// out exactly as typed, also when typed with dots; the camera's own name
// servers stay; PPPoE needs its account; and every mnemonic of the dialog
// belongs to one control.
#include "finderharness.h"
#include "linkharness.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <cwctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

const char APPLY_TEXT[] =
    " The setting already changed, please wait procedure completion and restart service.\n"
    " If the port is already changed, please wait for a while until the completion of the ipcam rebooting!";

const int IP_AT = 18, MASK_AT = 22, GATEWAY_AT = 26, DNS_AT = 30, USER_AT = 90, PASSWORD_AT = 123;

struct Address {
    int n[4];
};

std::string Dotted(const unsigned char* p)
{
    return std::to_string(p[0]) + "." + std::to_string(p[1]) + "." + std::to_string(p[2]) + "." +
           std::to_string(p[3]);
}

std::string Dotted(const Address& a)
{
    return std::to_string(a.n[0]) + "." + std::to_string(a.n[1]) + "." + std::to_string(a.n[2]) + "." +
           std::to_string(a.n[3]);
}

// A camera on Ethernet with manual addressing (192.168.7.10/24, gateway .1).
void FindManualCamera(CFinderHarness& h, const std::vector<unsigned char>& frame = DiscoveryReplyFrame(1, 1, 10, 0))
{
    h.Click(IDC_FIND_CAMERA);
    h.DeliverCameras({frame}, 1);
    h.ClickCamera(0);
}

void SetAddress(CScanfEdit& edit, const Address& a)
{
    edit.SetValues(1, a.n[0], a.n[1], a.n[2], a.n[3]);
}

// A character as the keyboard delivers it to the focused control, through
// the view's dialog navigation.
void Char(CFinderHarness& h, unsigned char ch, LPARAM lParam = 1)
{
    MSG msg = {};
    msg.hwnd = ::GetFocus();
    msg.message = WM_CHAR;
    msg.wParam = ch;
    msg.lParam = lParam;
    if (!h.View().PreTranslateMessage(&msg))
        ::DispatchMessageA(&msg);
    CFinderHarness::PumpPending();
}

// A click on the first number of an address field.
void ClickFirstNumber(CScanfEdit& edit)
{
    RECT rc = {0, 0, 0, 0};
    ASSERT_TRUE(edit.GetItemRect(0, &rc));
    LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    ::SendMessageA(edit.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageA(edit.m_hWnd, WM_LBUTTONUP, 0, at);
    CFinderHarness::PumpPending();
    ASSERT_EQ(::GetFocus(), edit.m_hWnd);
    ASSERT_EQ(edit.GetCurrentIndex(), 0);
}

}  // namespace

// Through the window, in Manual mode: each address the command line's "set"
// refuses is refused with a message naming the field, and nothing is sent;
// each allowed one is sent exactly.
TEST(ApplyRules, ManualAddressesACameraCanHold)
{
    struct Case {
        const char* pszWhat;
        Address ip, mask, gateway;
        const char* pszRefusal;  // the message begins with it; null: sent
        const char* pszWhy;      // and holds this
    };
    const Case cases[] = {
        {"0.0.0.0", {0, 0, 0, 0}, {255, 255, 255, 0}, {0, 0, 0, 0}, "IP Address: 0.0.0.0", "no address"},
        {"0.0.0.0/8", {0, 1, 2, 3}, {255, 255, 255, 0}, {0, 0, 0, 0}, "IP Address: 0.1.2.3", "0.0.0.0/8"},
        {"limited broadcast", {255, 255, 255, 255}, {255, 255, 255, 0}, {0, 0, 0, 0}, "IP Address: 255.255.255.255",
         "broadcast"},
        {"loopback", {127, 0, 0, 1}, {255, 0, 0, 0}, {0, 0, 0, 0}, "IP Address: 127.0.0.1", "loopback"},
        {"multicast", {224, 0, 0, 1}, {255, 255, 255, 0}, {0, 0, 0, 0}, "IP Address: 224.0.0.1", "multicast"},
        {"reserved", {240, 0, 0, 1}, {255, 255, 255, 0}, {0, 0, 0, 0}, "IP Address: 240.0.0.1", "reserved"},
        {"network address", {192, 168, 7, 0}, {255, 255, 255, 0}, {192, 168, 7, 1}, "IP Address: 192.168.7.0",
         "network address of 192.168.7.0/24"},
        {"broadcast of the mask", {10, 1, 255, 255}, {255, 255, 0, 0}, {10, 1, 0, 1}, "IP Address: 10.1.255.255",
         "broadcast address of 10.1.0.0/16"},
        {"mask /0", {192, 168, 7, 10}, {0, 0, 0, 0}, {0, 0, 0, 0}, "Net Mask: 0.0.0.0", "/0"},
        {"mask /32", {192, 168, 7, 10}, {255, 255, 255, 255}, {0, 0, 0, 0}, "Net Mask: 255.255.255.255", "/32"},
        {"gateway is the address", {192, 168, 7, 10}, {255, 255, 255, 0}, {192, 168, 7, 10},
         "Gateway: 192.168.7.10", "own IP Address"},
        {"gateway is multicast", {192, 168, 7, 10}, {255, 255, 255, 0}, {239, 1, 1, 1}, "Gateway: 239.1.1.1",
         "multicast"},
        {"gateway is the subnet's broadcast", {192, 168, 7, 10}, {255, 255, 255, 0}, {192, 168, 7, 255},
         "Gateway: 192.168.7.255", "broadcast address of 192.168.7.0/24"},
        {"an ordinary host", {192, 168, 1, 30}, {255, 255, 255, 0}, {192, 168, 1, 1}, nullptr, nullptr},
        {"no gateway", {10, 0, 0, 5}, {255, 0, 0, 0}, {0, 0, 0, 0}, nullptr, nullptr},
        {"/31, lower", {10, 0, 0, 6}, {255, 255, 255, 254}, {10, 0, 0, 7}, nullptr, nullptr},
        {"/31, upper", {10, 0, 0, 7}, {255, 255, 255, 254}, {10, 0, 0, 6}, nullptr, nullptr},
        {"/1", {10, 0, 0, 1}, {128, 0, 0, 0}, {0, 0, 0, 0}, nullptr, nullptr},
        {"the last host of a /16", {172, 16, 255, 254}, {255, 255, 0, 0}, {172, 16, 0, 1}, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        CFinderHarness h;
        FindManualCamera(h);
        ASSERT_TRUE(h.Checked(IDC_ADDR_MANUAL));
        SetAddress(h.View().m_editIp, c.ip);
        SetAddress(h.View().m_editNetMask, c.mask);
        SetAddress(h.View().m_editGateway, c.gateway);
        LONG nSends = g_fake.Log()->nSends;
        h.Click(IDC_APPLY);
        ASSERT_EQ(h.View().m_messages.size(), 1u);
        const std::string& message = h.View().m_messages[0];
        if (c.pszRefusal != nullptr) {
            EXPECT_EQ(message.find(c.pszRefusal), 0u) << message;
            EXPECT_NE(message.find(c.pszWhy), std::string::npos) << message;
            EXPECT_NE(message.find("Nothing was sent."), std::string::npos) << message;
            EXPECT_EQ(g_fake.Log()->nSends, nSends) << "nothing may be sent";
            EXPECT_EQ(h.View().m_scanner.GetPhase(), PHASE_DISCOVERY);
            continue;
        }
        EXPECT_EQ(message, APPLY_TEXT);
        ASSERT_EQ(g_fake.Log()->nSends, nSends + 1);
        const unsigned char* p = g_fake.Log()->lastSent;
        EXPECT_EQ(Dotted(p + IP_AT), Dotted(c.ip));
        EXPECT_EQ(Dotted(p + MASK_AT), Dotted(c.mask));
        EXPECT_EQ(Dotted(p + GATEWAY_AT), Dotted(c.gateway));
    }
}

// A gateway outside the address's subnet is sent, as "set" sends it, after
// a note that says so; the confirmation follows unchanged.
TEST(ApplyRules, AGatewayOutsideTheSubnetIsSentWithANote)
{
    CFinderHarness h;
    FindManualCamera(h);
    SetAddress(h.View().m_editIp, {{192, 168, 7, 10}});
    SetAddress(h.View().m_editNetMask, {{255, 255, 255, 252}});
    SetAddress(h.View().m_editGateway, {{192, 168, 7, 1}});
    LONG nSends = g_fake.Log()->nSends;
    h.Click(IDC_APPLY);
    ASSERT_EQ(h.View().m_messages.size(), 2u);
    EXPECT_EQ(h.View().m_messages[0].find("Gateway: 192.168.7.1 is outside the subnet 192.168.7.8/30"), 0u)
        << h.View().m_messages[0];
    EXPECT_NE(h.View().m_messages[0].find("sent as typed"), std::string::npos);
    EXPECT_EQ(h.View().m_messages[1], APPLY_TEXT);
    ASSERT_EQ(g_fake.Log()->nSends, nSends + 1);
    EXPECT_EQ(Dotted(g_fake.Log()->lastSent + GATEWAY_AT), "192.168.7.1");
}

// Under DHCP and PPPoE the network gives the addresses; the fields carry the
// camera's values back, whatever they are (a camera without a lease
// reports 0.0.0.0).
TEST(ApplyRules, DhcpSendsTheFieldsAsTheyStand)
{
    CFinderHarness h;
    FindManualCamera(h, DiscoveryReplyFrame(2, 1, 10, 0));
    ASSERT_TRUE(h.Checked(IDC_ADDR_DHCP));
    SetAddress(h.View().m_editIp, {{0, 0, 0, 0}});
    SetAddress(h.View().m_editNetMask, {{0, 0, 0, 0}});
    SetAddress(h.View().m_editGateway, {{0, 0, 0, 0}});
    h.Click(IDC_APPLY);
    ASSERT_EQ(h.View().m_messages.size(), 1u);
    EXPECT_EQ(h.View().m_messages[0], APPLY_TEXT);
    EXPECT_EQ(Dotted(g_fake.Log()->lastSent + IP_AT), "0.0.0.0");
}

// Typing an address as everyone types it, dots included, from the first
// number of each field: the address typed is the address sent.
TEST(ApplyRules, AnAddressTypedWithDotsIsSentAsTyped)
{
    const LPARAM KEYPAD_DECIMAL = (0x53 << 16) | 1;
    struct Case {
        const char* pszWhat;
        const char* pszIp;
        const char* pszMask;
        const char* pszGateway;
        LPARAM lParam;
        const char* pszIpSent;
        const char* pszMaskSent;
        const char* pszGatewaySent;
    } cases[] = {
        {"dots", "192.168.1.30", "255.255.255.0", "192.168.1.1", 1, "192.168.1.30", "255.255.255.0", "192.168.1.1"},
        {"the keypad's decimal key", "10.20.30.40", "255.255.0.0", "10.20.0.1", KEYPAD_DECIMAL, "10.20.30.40",
         "255.255.0.0", "10.20.0.1"},
        {"the keypad's decimal key giving a comma", "10,20,30,41", "255,255,0,0", "10,20,0,1", KEYPAD_DECIMAL,
         "10.20.30.41", "255.255.0.0", "10.20.0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        CFinderHarness h;
        FindManualCamera(h);
        CScanfEdit* edits[] = {&h.View().m_editIp, &h.View().m_editNetMask, &h.View().m_editGateway};
        const char* typed[] = {c.pszIp, c.pszMask, c.pszGateway};
        for (int i = 0; i < 3; ++i) {
            ASSERT_NO_FATAL_FAILURE(ClickFirstNumber(*edits[i]));
            for (const char* p = typed[i]; *p != '\0'; ++p)
                Char(h, static_cast<unsigned char>(*p), *p == '.' || *p == ',' ? c.lParam : 1);
            EXPECT_EQ(edits[i]->GetCurrentIndex(), 6) << "the last number is current";
        }
        LONG nSends = g_fake.Log()->nSends;
        h.Click(IDC_APPLY);
        ASSERT_EQ(h.View().m_messages.size(), 1u);
        EXPECT_EQ(h.View().m_messages[0], APPLY_TEXT);
        ASSERT_EQ(g_fake.Log()->nSends, nSends + 1);
        const unsigned char* p = g_fake.Log()->lastSent;
        EXPECT_EQ(Dotted(p + IP_AT), c.pszIpSent);
        EXPECT_EQ(Dotted(p + MASK_AT), c.pszMaskSent);
        EXPECT_EQ(Dotted(p + GATEWAY_AT), c.pszGatewaySent);
    }
}

// The same from the keys themselves, as the system turns them into
// characters: the main keyboard's period and the keypad's decimal key.
TEST(ApplyRules, TheKeysOfAnAddressReachTheField)
{
    struct Key {
        WPARAM vk;
        UINT uScan;
    };
    const Key PERIOD = {VK_OEM_PERIOD, 0x34}, DECIMAL = {VK_DECIMAL, 0x53};
    for (const Key& separator : {PERIOD, DECIMAL}) {
        SCOPED_TRACE(separator.vk == VK_DECIMAL ? "keypad" : "period");
        CFinderHarness h;
        FindManualCamera(h);
        ASSERT_NO_FATAL_FAILURE(ClickFirstNumber(h.View().m_editIp));
        for (const char* p = "172.16.9.40"; *p != '\0'; ++p) {
            Key key = *p == '.' ? separator : Key{static_cast<WPARAM>(*p), ::MapVirtualKeyA(*p, MAPVK_VK_TO_VSC)};
            const UINT messages[] = {WM_KEYDOWN, WM_KEYUP};
            for (UINT uMsg : messages) {
                MSG msg = {};
                msg.hwnd = ::GetFocus();
                msg.message = uMsg;
                msg.wParam = key.vk;
                msg.lParam = static_cast<LPARAM>((key.uScan << 16) | 1u | (uMsg == WM_KEYUP ? 0xC0000000u : 0));
                if (!h.View().PreTranslateMessage(&msg)) {
                    ::TranslateMessage(&msg);
                    ::DispatchMessageA(&msg);
                }
                CFinderHarness::PumpPending();
            }
        }
        int n[4] = {};
        h.View().m_editIp.GetValues(1, &n[0], &n[1], &n[2], &n[3]);
        EXPECT_EQ(Dotted(Address{{n[0], n[1], n[2], n[3]}}), "172.16.9.40");
    }
}

// The name servers, which the form does not show, are the camera's own;
// the build's default goes only to a camera that reports none at all.
TEST(ApplyRules, TheCamerasNameServersStay)
{
    const unsigned char DEFAULT_DNS[4] = {KESTROVA_DNS_1, KESTROVA_DNS_2, KESTROVA_DNS_3, KESTROVA_DNS_4};
    struct Case {
        const char* pszWhat;
        unsigned char reported[12];
        bool bDefault;  // the default in all three, else what was reported
    } cases[] = {
        {"three of its own", {10, 0, 0, 53, 10, 0, 0, 54, 1, 1, 1, 1}, false},
        {"one of its own, second", {0, 0, 0, 0, 192, 168, 7, 53, 0, 0, 0, 0}, false},
        {"none at all", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        std::vector<unsigned char> frame = DiscoveryReplyFrame(1, 1, 10, 0);
        std::memcpy(&frame[DNS_AT], c.reported, 12);
        CFinderHarness h;
        FindManualCamera(h, frame);
        h.SetText(IDC_CAMERA_NAME, "renamed");
        LONG nSends = g_fake.Log()->nSends;
        h.Click(IDC_APPLY);
        ASSERT_EQ(g_fake.Log()->nSends, nSends + 1) << h.View().m_messages.back();
        const unsigned char* p = g_fake.Log()->lastSent + DNS_AT;
        for (int i = 0; i < 3; ++i) {
            const unsigned char* pWanted = c.bDefault ? DEFAULT_DNS : c.reported + 4 * i;
            EXPECT_EQ(Dotted(p + 4 * i), Dotted(pWanted)) << "name server " << i + 1;
        }
    }
}

// PPPoE logs in with an account: without a user name or a password the
// form is refused, naming which is missing.
TEST(ApplyRules, PppoeNeedsItsAccount)
{
    struct Case {
        const char* pszUser;
        const char* pszPassword;
        const char* pszRefusal;  // null: sent
    } cases[] = {
        {"", "secret", "User Name: "},
        {"isp-user", "", "Password: "},
        {"", "", "User Name: "},
        {"isp-user", "secret", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pszUser) + " / " + c.pszPassword);
        CFinderHarness h;
        FindManualCamera(h);
        h.Click(IDC_ADDR_PPPOE);
        ASSERT_TRUE(h.Enabled(IDC_USER_NAME));
        h.SetText(IDC_USER_NAME, c.pszUser);
        h.SetText(IDC_PASSWORD, c.pszPassword);
        LONG nSends = g_fake.Log()->nSends;
        h.Click(IDC_APPLY);
        ASSERT_EQ(h.View().m_messages.size(), 1u);
        const std::string& message = h.View().m_messages[0];
        if (c.pszRefusal != nullptr) {
            EXPECT_EQ(message.find(c.pszRefusal), 0u) << message;
            EXPECT_NE(message.find("PPPoE"), std::string::npos) << message;
            EXPECT_EQ(g_fake.Log()->nSends, nSends);
            continue;
        }
        EXPECT_EQ(message, APPLY_TEXT);
        ASSERT_EQ(g_fake.Log()->nSends, nSends + 1);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_fake.Log()->lastSent + USER_AT)), "isp-user");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(g_fake.Log()->lastSent + PASSWORD_AT)), "secret");
    }
}

namespace {

// The controls of a dialog resource as the program carries it.
struct DialogControl {
    WORD wId;
    DWORD dwStyle;
    std::wstring cls;  // class name, or "#n" for a predefined class atom
    std::wstring text;
};

// Reads a name-or-ordinal field at *pp and moves past it.
std::wstring ReadNameOrOrdinal(const WORD** pp)
{
    const WORD* p = *pp;
    std::wstring out;
    if (*p == 0x0000) {
        ++p;
    } else if (*p == 0xFFFF) {
        out = L"#" + std::to_wstring(p[1]);
        p += 2;
    } else {
        while (*p != 0)
            out += static_cast<wchar_t>(*p++);
        ++p;
    }
    *pp = p;
    return out;
}

const WORD* AlignDword(const WORD* p, const void* pBase)
{
    size_t offset = reinterpret_cast<const BYTE*>(p) - reinterpret_cast<const BYTE*>(pBase);
    return reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(pBase) + ((offset + 3) & ~size_t(3)));
}

// The controls of dialog nId, from a DLGTEMPLATEEX or a DLGTEMPLATE.
std::vector<DialogControl> ReadDialog(int nId)
{
    std::vector<DialogControl> controls;
    HMODULE hModule = ::GetModuleHandleA(nullptr);
    HRSRC hInfo = ::FindResourceA(hModule, MAKEINTRESOURCEA(nId), MAKEINTRESOURCEA(5) /* RT_DIALOG */);
    if (hInfo == nullptr)
        return controls;
    const void* pBase = ::LockResource(::LoadResource(hModule, hInfo));
    if (pBase == nullptr)
        return controls;
    const WORD* p = static_cast<const WORD*>(pBase);
    bool bEx = p[0] == 1 && p[1] == 0xFFFF;
    DWORD dwStyle = 0;
    WORD nItems = 0;
    if (bEx) {
        dwStyle = *reinterpret_cast<const DWORD*>(p + 6);
        nItems = p[8];
        p += 13;  // version, signature, help id, extended style, style, count, x, y, cx, cy
    } else {
        dwStyle = *reinterpret_cast<const DWORD*>(p);
        nItems = p[4];
        p += 9;  // style, extended style, count, x, y, cx, cy
    }
    ReadNameOrOrdinal(&p);  // menu
    ReadNameOrOrdinal(&p);  // class
    ReadNameOrOrdinal(&p);  // title
    if ((dwStyle & DS_SETFONT) != 0) {
        p += bEx ? 3 : 1;  // point size (weight, italic and character set)
        ReadNameOrOrdinal(&p);
    }
    for (WORD i = 0; i < nItems; ++i) {
        p = AlignDword(p, pBase);
        DialogControl c;
        if (bEx) {
            c.dwStyle = *reinterpret_cast<const DWORD*>(p + 4);
            c.wId = static_cast<WORD>(*reinterpret_cast<const DWORD*>(p + 10));
            p += 12;  // help id, extended style, style, x, y, cx, cy, id (32 bits)
        } else {
            c.dwStyle = *reinterpret_cast<const DWORD*>(p);
            c.wId = p[8];
            p += 9;  // style, extended style, x, y, cx, cy, id
        }
        c.cls = ReadNameOrOrdinal(&p);
        c.text = ReadNameOrOrdinal(&p);
        WORD cbExtra = *p++;
        p = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(p) + cbExtra);
        controls.push_back(c);
    }
    return controls;
}

bool IsStatic(const DialogControl& c)
{
    return c.cls == L"#130" || _wcsicmp(c.cls.c_str(), L"Static") == 0;
}

}  // namespace

// Alt and a letter presses one control: no two texts of the finder's
// dialog, as the program carries it, share a mnemonic.
TEST(ApplyRules, EveryMnemonicOfTheDialogIsUnique)
{
    std::vector<DialogControl> controls = ReadDialog(IDD_IPSCAN_FORM);
    ASSERT_GT(controls.size(), 50u) << "dialog 202 is in the resources";
    std::map<wchar_t, std::vector<std::wstring>> owners;
    int nMnemonics = 0;
    for (const DialogControl& c : controls) {
        if (IsStatic(c) && (c.dwStyle & SS_NOPREFIX) != 0)
            continue;
        for (size_t i = 0; i + 1 < c.text.size(); ++i) {
            if (c.text[i] != L'&')
                continue;
            if (c.text[i + 1] == L'&') {
                ++i;  // "&&" shows one ampersand
                continue;
            }
            owners[static_cast<wchar_t>(::towupper(c.text[i + 1]))].push_back(c.text);
            ++nMnemonics;
            break;
        }
    }
    EXPECT_GE(nMnemonics, 4) << "Find IP Cam, Apply, the scan and Submit have one each";
    for (const auto& owner : owners) {
        std::string texts;
        for (const std::wstring& text : owner.second)
            texts += " \"" + Utf8(text) + "\"";
        EXPECT_EQ(owner.second.size(), 1u) << "Alt+" << static_cast<char>(owner.first) << " belongs to" << texts;
    }
    bool bScanFound = false;
    for (const DialogControl& c : controls) {
        if (c.wId == IDC_SCAN_AP) {
            bScanFound = true;
            EXPECT_EQ(Utf8(c.text), "S&can Access Point");
        }
        if (c.wId == IDC_APPLY) {
            EXPECT_EQ(Utf8(c.text), "&Apply");
        }
    }
    EXPECT_TRUE(bScanFound);
}
