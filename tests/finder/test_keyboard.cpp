// The view from the keyboard alone: the access-point list follows the
// arrow keys, Tab reaches every radio group and the arrow keys move its
// check, and a masked edit reached with Tab takes what is typed.
#include "finderharness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

// A key as the program's message loop hands it over: the view's
// pre-translation (the dialog manager) first, then the focused control.
void Press(CFinderHarness& h, WPARAM vk, bool bShift = false)
{
    BYTE abKeys[256];
    ::GetKeyboardState(abKeys);
    BYTE abPressed[256];
    std::copy(abKeys, abKeys + 256, abPressed);
    abPressed[VK_SHIFT] = bShift ? 0x80 : 0;
    ::SetKeyboardState(abPressed);
    const UINT messages[] = {WM_KEYDOWN, WM_KEYUP};
    for (UINT uMsg : messages) {
        MSG msg = {};
        msg.hwnd = ::GetFocus();
        msg.message = uMsg;
        msg.wParam = vk;
        msg.lParam = uMsg == WM_KEYDOWN ? 1 : static_cast<LPARAM>(0xC0000001u);
        if (!h.View().PreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        CFinderHarness::PumpPending();
    }
    ::SetKeyboardState(abKeys);
}

void Type(CFinderHarness& h, const char* pszText)
{
    for (const char* p = pszText; *p != '\0'; ++p) {
        MSG msg = {};
        msg.hwnd = ::GetFocus();
        msg.message = WM_CHAR;
        msg.wParam = static_cast<unsigned char>(*p);
        msg.lParam = 1;
        if (!h.View().PreTranslateMessage(&msg))
            ::DispatchMessageA(&msg);
        CFinderHarness::PumpPending();
    }
}

int FocusedId()
{
    return ::GetDlgCtrlID(::GetFocus());
}

// A wireless camera chosen: every control of both forms is enabled.
void ChooseWirelessCamera(CFinderHarness& h)
{
    h.Click(IDC_FIND_CAMERA);
    h.DeliverCameras({DiscoveryReplyFrame(3, 1, 10, 1)}, 1);
    h.ClickCamera(0);
    ASSERT_TRUE(h.Enabled(IDC_SUBMIT));
}

const std::vector<std::vector<int>> GROUPS = {
    {IDC_ADDR_MANUAL, IDC_ADDR_DHCP, IDC_ADDR_PPPOE},
    {IDC_IF_ETHERNET, IDC_IF_WIRELESS},
    {IDC_NET_INFRA, IDC_NET_ADHOC},
    {IDC_ENC_NONE, IDC_ENC_WEP5_ASCII, IDC_ENC_WEP13_ASCII, IDC_ENC_WEP10_HEX, IDC_ENC_WEP26_HEX, IDC_ENC_WPA_TKIP,
     IDC_ENC_WPA_AES},
};

// Tab from the adapter box once round the dialog: the controls it stops at.
std::vector<int> TabRound(CFinderHarness& h)
{
    ::SetFocus(h.Item(IDC_ADAPTER_COMBO));
    std::vector<int> stops;
    for (int i = 0; i < 60; ++i) {
        Press(h, VK_TAB);
        int nId = FocusedId();
        // The combo box's focus sits in its edit field, a child of the box.
        if (::GetParent(::GetFocus()) == h.Item(IDC_ADAPTER_COMBO))
            nId = IDC_ADAPTER_COMBO;
        if (nId == IDC_ADAPTER_COMBO)
            break;
        stops.push_back(nId);
    }
    return stops;
}

}  // namespace

// Scan, click one access point, then walk the list with the keys: each row
// reached fills the SSID and the radio buttons exactly as its click does.
TEST(Keyboard, TheAccessPointListFollowsTheKeys)
{
    CFinderHarness h;
    ASSERT_NO_FATAL_FAILURE(ChooseWirelessCamera(h));
    h.Click(IDC_SCAN_AP);
    h.Deliver(AccessPointListFrame({1, 2}, 1, 0));  // open networks: the form checks "None"
    h.Deliver(AccessPointListFrame({3}, 0, 0));
    ASSERT_TRUE(CFinderHarness::PumpUntil([&] { return h.Rows(IDC_AP_LIST) == 3; }));
    h.ClickAccessPoint(0);
    ASSERT_EQ(h.Text(IDC_SSID), "net-01");

    struct Step {
        WPARAM vk;
        int nRow;
        const char* pszSsid;
        int nNetworkType;
    } steps[] = {
        {VK_DOWN, 1, "net-02", IDC_NET_INFRA}, {VK_DOWN, 2, "net-03", IDC_NET_ADHOC},
        {VK_UP, 1, "net-02", IDC_NET_INFRA},   {VK_END, 2, "net-03", IDC_NET_ADHOC},
        {VK_HOME, 0, "net-01", IDC_NET_INFRA},
    };
    for (const Step& step : steps) {
        // A choice made for the row left behind must not stay.
        h.View().CheckRadio(IDC_ENC_WPA_AES);
        h.View().CheckRadio(step.nNetworkType == IDC_NET_INFRA ? IDC_NET_ADHOC : IDC_NET_INFRA);
        h.KeyInList(IDC_AP_LIST, step.vk);
        ASSERT_EQ(h.Selected(IDC_AP_LIST), step.nRow) << "key " << step.vk;
        EXPECT_EQ(h.Text(IDC_SSID), step.pszSsid) << "key " << step.vk;
        EXPECT_TRUE(h.Checked(step.nNetworkType)) << "key " << step.vk;
        EXPECT_TRUE(h.Checked(IDC_ENC_NONE)) << "key " << step.vk;
        EXPECT_FALSE(h.Checked(IDC_ENC_WPA_AES)) << "key " << step.vk;
    }
    // Submit then sends the row the keys reached: the SSID it shows.
    h.KeyInList(IDC_AP_LIST, VK_DOWN);
    h.Click(IDC_SUBMIT);
    ASSERT_EQ(h.View().m_messages.size(), 1u);
    EXPECT_EQ(h.View().m_messages[0], "Set ok,Please reboot the ipcam to enable the new settings.");
    EXPECT_EQ(h.Text(IDC_SSID), "net-02");
}

// One Tab round stops once in every radio group (at its checked button, or
// its first while none is checked) and at every other control of the forms.
TEST(Keyboard, TabReachesEveryRadioGroupOnce)
{
    CFinderHarness h;
    ASSERT_NO_FATAL_FAILURE(ChooseWirelessCamera(h));
    std::vector<int> stops = TabRound(h);
    for (const std::vector<int>& group : GROUPS) {
        int nStops = 0;
        int nAt = 0;
        for (int nId : group) {
            if (std::count(stops.begin(), stops.end(), nId) > 0) {
                nStops += static_cast<int>(std::count(stops.begin(), stops.end(), nId));
                nAt = nId;
            }
        }
        EXPECT_EQ(nStops, 1) << "group of " << group[0];
        int nChecked = group[0];
        for (int nId : group) {
            if (h.Checked(nId))
                nChecked = nId;
        }
        EXPECT_EQ(nAt, nChecked) << "group of " << group[0];
    }
    for (int nId : {IDC_FIND_CAMERA, IDC_CAMERA_LIST, IDC_EDIT_IP, IDC_EDIT_NETMASK, IDC_EDIT_GATEWAY, IDC_APPLY,
                    IDC_SHOW_CAMERA, IDC_PORT1, IDC_CAMERA_NAME, IDC_USER_NAME, IDC_PASSWORD, IDC_AP_LIST, IDC_SCAN_AP,
                    IDC_WLAN_KEY, IDC_SUBMIT, IDC_SSID})
        // A field greyed for the camera's addressing is no stop.
        EXPECT_EQ(std::count(stops.begin(), stops.end(), nId), h.Enabled(nId) ? 1 : 0) << "control " << nId;
}

// In each group the arrow keys move the check as in any Windows dialog,
// the handlers of the addressing buttons run, and the next Tab round stops
// at the button now checked.
TEST(Keyboard, ArrowKeysMoveTheCheckWithinAGroup)
{
    CFinderHarness h;
    ASSERT_NO_FATAL_FAILURE(ChooseWirelessCamera(h));
    struct Case {
        int nStart;      // the button the walk starts on (focused and checked)
        WPARAM vk;
        int nPresses;
        int nEnd;        // checked and focused afterwards
    } cases[] = {
        {IDC_NET_INFRA, VK_RIGHT, 1, IDC_NET_ADHOC},
        {IDC_NET_ADHOC, VK_DOWN, 1, IDC_NET_INFRA},  // round the group
        {IDC_ENC_NONE, VK_RIGHT, 6, IDC_ENC_WPA_AES},
        {IDC_ENC_WPA_AES, VK_LEFT, 3, IDC_ENC_WEP10_HEX},
        {IDC_IF_WIRELESS, VK_LEFT, 1, IDC_IF_ETHERNET},
        {IDC_ADDR_MANUAL, VK_RIGHT, 1, IDC_ADDR_DHCP},
        {IDC_ADDR_DHCP, VK_RIGHT, 1, IDC_ADDR_PPPOE},
    };
    for (const Case& c : cases) {
        h.View().CheckRadio(c.nStart);
        if (c.nStart == IDC_ADDR_MANUAL)
            h.Click(IDC_ADDR_MANUAL);
        ::SetFocus(h.Item(c.nStart));
        for (int i = 0; i < c.nPresses; ++i)
            Press(h, c.vk);
        EXPECT_EQ(FocusedId(), c.nEnd) << "from " << c.nStart;
        for (const std::vector<int>& group : GROUPS) {
            if (std::find(group.begin(), group.end(), c.nEnd) == group.end())
                continue;
            for (int nId : group)
                EXPECT_EQ(h.Checked(nId), nId == c.nEnd) << "from " << c.nStart << ", button " << nId;
        }
        std::vector<int> stops = TabRound(h);
        EXPECT_EQ(std::count(stops.begin(), stops.end(), c.nEnd), 1) << "the tab stop moved to " << c.nEnd;
    }
    // DHCP then PPPoE from the keys ran their handlers.
    EXPECT_FALSE(h.Enabled(IDC_EDIT_IP));
    EXPECT_TRUE(h.Enabled(IDC_USER_NAME));
}

// After a camera was chosen, Tab from the camera list into "IP Address" and
// type: the first number changes, and so does what "Show IP Cam" opens.
TEST(Keyboard, TabIntoTheAddressAndType)
{
    CFinderHarness h;
    ASSERT_NO_FATAL_FAILURE(ChooseWirelessCamera(h));
    ::SetFocus(h.Item(IDC_CAMERA_LIST));
    Press(h, VK_TAB);
    ASSERT_EQ(FocusedId(), IDC_EDIT_IP);
    Type(h, "172");
    int n[4] = {};
    h.View().m_editIp.GetValues(1, &n[0], &n[1], &n[2], &n[3]);
    EXPECT_EQ(n[0], 172);
    EXPECT_EQ(n[1], 168);
    EXPECT_EQ(n[3], 10);
    Press(h, VK_RIGHT);
    Type(h, "16");
    h.Click(IDC_SHOW_CAMERA);
    ASSERT_EQ(h.View().m_pages.size(), 1u);
    EXPECT_EQ(h.View().m_pages[0], "http://172.16.7.10:80");

    // The next field reached with Tab is ready for typing as well.
    ::SetFocus(h.Item(IDC_CAMERA_LIST));
    Press(h, VK_TAB);
    Press(h, VK_TAB);
    ASSERT_EQ(FocusedId(), IDC_EDIT_NETMASK);
    Type(h, "254");
    h.View().m_editNetMask.GetValues(1, &n[0], &n[1], &n[2], &n[3]);
    EXPECT_EQ(n[0], 254);
    EXPECT_EQ(n[3], 0);
}
