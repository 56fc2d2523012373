// Which controls are enabled, and in which colour the address fields are
// drawn, event by event.
#include "finderharness.h"

#include <gtest/gtest.h>

namespace {

// These are expected off at start and after Find. Once a camera is chosen they no longer move
// together: 1011 to 1013 are on for manual addressing, 1042 and 1043 for PPPoE, so the tests that
// click a camera use shorter lists.
const int SETTINGS[] = {1011, 1012, 1013, 1014, 1015, 1041, 1042, 1043, 1047, 1048, 1049, 1058, 1077, 1078};
// These follow the camera's wireless flag, not its status: a camera with status 4 but a flag of 0
// leaves them off.
const int WIRELESS[] = {1004, 1059, 1060, 1062, 1063, 1065, 1066, 1067, 1068,
                        1069, 1070, 1071, 1072, 1073, 1074, 1075};
const int ALWAYS_ENABLED[] = {1000, 1001, 1003};

// EXPECT and not ASSERT, so one wrong control does not hide those after it; the id in the message
// tells which failed.
void ExpectAll(CFinderHarness& h, const int* pIds, size_t n, bool bEnabled, const char* pszWhen)
{
    for (size_t i = 0; i < n; ++i)
        EXPECT_EQ(h.Enabled(pIds[i]), bEnabled) << "control " << pIds[i] << " " << pszWhen;
}

// N is deduced from the array, so the count cannot drift from the list. The call inside adds the
// count, which selects the pointer overload.
template <size_t N>
void ExpectAll(CFinderHarness& h, const int (&ids)[N], bool bEnabled, const char* pszWhen)
{
    ExpectAll(h, ids, N, bEnabled, pszWhen);
}

// Returns the IP field's colour after checking that mask and gateway have the same one, so a
// caller's single comparison covers the three fields.
COLORREF AddressColour(CFinderHarness& h)
{
    COLORREF clr = h.View().m_editIp.GetTextColor();
    EXPECT_EQ(h.View().m_editNetMask.GetTextColor(), clr);
    EXPECT_EQ(h.View().m_editGateway.GetTextColor(), clr);
    return clr;
}

}  // namespace

TEST(Enabling, AfterStartEverythingButTheFinderIsOff)
{
    CFinderHarness h;
    ExpectAll(h, SETTINGS, false, "at start");
    ExpectAll(h, WIRELESS, false, "at start");
    ExpectAll(h, ALWAYS_ENABLED, true, "at start");
    EXPECT_FALSE(h.Enabled(1010)) << "the MAC field only shows";
    EXPECT_EQ(AddressColour(h), CLR_FIELD_GREY);
    EXPECT_EQ(h.View().m_editMac.GetTextColor(), CLR_FIELD_GREY);
    EXPECT_EQ(h.Text(1075), "0");
    // No radio button starts checked. Of the encryption group, 1067 to 1073, just the two ends are
    // looked at.
    for (int id : {1047, 1048, 1049, 1058, 1059, 1065, 1066, 1067, 1073})
        EXPECT_FALSE(h.Checked(id)) << id;
}

TEST(Enabling, CameraClickFollowsWirelessCapability)
{
    CFinderHarness h;
    h.Click(IDC_FIND_CAMERA);
    // The arguments are status, last MAC byte, last address byte and wireless flag. Row 0 is a
    // manual camera with wireless; row 1 reports a wireless status without the interface, which
    // tells status and flag apart.
    h.DeliverCameras({DiscoveryReplyFrame(1, 1, 10, 1), DiscoveryReplyFrame(4, 2, 11, 0)}, 2);

    const int SETTINGS_BUT_ACCOUNT[] = {1011, 1012, 1013, 1014, 1015, 1041, 1047, 1048, 1049, 1058, 1077, 1078};
    const int SETTINGS_BUT_ADDRESS[] = {1014, 1015, 1041, 1047, 1048, 1049, 1058, 1077, 1078};
    h.ClickCamera(0);  // manual addressing: no account to type
    ExpectAll(h, SETTINGS_BUT_ACCOUNT, true, "after a wireless camera");
    EXPECT_FALSE(h.Enabled(1042));
    EXPECT_FALSE(h.Enabled(1043));
    ExpectAll(h, WIRELESS, true, "after a wireless camera");
    EXPECT_EQ(AddressColour(h), CLR_FIELD_BLACK);
    EXPECT_FALSE(h.Enabled(1010));

    h.ClickCamera(1);  // status 4 (wireless DHCP) but no wireless interface
    ExpectAll(h, SETTINGS_BUT_ADDRESS, true, "after a wired camera");
    for (int id : {1011, 1012, 1013, 1042, 1043})
        EXPECT_FALSE(h.Enabled(id)) << "a DHCP camera: " << id;
    ExpectAll(h, WIRELESS, false, "after a wired camera");
    EXPECT_TRUE(h.Checked(1059)) << "Wireless is checked, and disabled";
    EXPECT_TRUE(h.Checked(1048));
    EXPECT_EQ(AddressColour(h), CLR_FIELD_GREY) << "a DHCP camera's address fields are grey";

    h.ClickCamera(-1);  // a click on the empty part of the list
    // The same expectations as for row 1: a click beside the rows neither clears nor disables the
    // form.
    ExpectAll(h, SETTINGS_BUT_ADDRESS, true, "after a click on no row");
    ExpectAll(h, WIRELESS, false, "after a click on no row");

    h.Click(IDC_FIND_CAMERA);
    ExpectAll(h, SETTINGS, false, "after Find");
    ExpectAll(h, WIRELESS, false, "after Find");
    EXPECT_EQ(AddressColour(h), CLR_FIELD_GREY);
    EXPECT_EQ(h.Rows(IDC_CAMERA_LIST), 0);
    // Zeros first, so that a read that fills nothing cannot pass for the expected 11, the last
    // address byte of the camera in row 1.
    int ip[4] = {0, 0, 0, 0};
    h.View().m_editIp.GetValues(1, &ip[0], &ip[1], &ip[2], &ip[3]);
    EXPECT_EQ(ip[3], 11) << "the fields keep the last camera's values";
}

TEST(Enabling, AddressingButtons)
{
    struct Case {
        int nButton;
        bool bAddress;
        COLORREF clr;
        bool bPppoe;
    };
    // The clicks go through the three modes and return to manual, so the address fields must come
    // back on as well as go off. The repeated last row shows that a second click does not toggle a
    // checked button.
    const Case cases[] = {
        {IDC_ADDR_MANUAL, true, CLR_FIELD_BLACK, false},
        {IDC_ADDR_DHCP, false, CLR_FIELD_GREY, false},
        {IDC_ADDR_PPPOE, false, CLR_FIELD_GREY, true},
        {IDC_ADDR_MANUAL, true, CLR_FIELD_BLACK, false},
        {IDC_ADDR_MANUAL, true, CLR_FIELD_BLACK, false},  // clicking the checked button again
    };
    CFinderHarness h;
    h.Click(IDC_FIND_CAMERA);
    // Status 5 is wired PPPoE, so the form starts with the account on and the address off, and the
    // first click, Manual, has to reverse both.
    h.DeliverCameras({DiscoveryReplyFrame(5, 1, 10, 1)}, 1);
    h.ClickCamera(0);
    EXPECT_TRUE(h.Checked(1058));
    EXPECT_TRUE(h.Checked(1049));
    EXPECT_TRUE(h.Enabled(1042)) << "a PPPoE camera's account is offered";
    EXPECT_FALSE(h.Enabled(1011)) << "and its address is not";
    EXPECT_EQ(AddressColour(h), CLR_FIELD_GREY);
    for (const Case& c : cases) {
        h.Click(c.nButton);
        EXPECT_TRUE(h.Checked(c.nButton));
        for (int id : {1011, 1012, 1013})
            EXPECT_EQ(h.Enabled(id), c.bAddress) << c.nButton << " field " << id;
        EXPECT_EQ(AddressColour(h), c.clr) << c.nButton;
        EXPECT_EQ(h.Enabled(1042), c.bPppoe) << c.nButton;
        EXPECT_EQ(h.Enabled(1043), c.bPppoe) << c.nButton;
        // Nothing else moves.
        for (int id : {1014, 1015, 1041, 1047, 1048, 1049, 1058, 1077})
            EXPECT_TRUE(h.Enabled(id)) << c.nButton << " control " << id;
        EXPECT_TRUE(h.Enabled(1060)) << "the wireless set is unchanged";
        EXPECT_TRUE(h.Checked(1058)) << "other groups are unchanged";
    }
}

TEST(Enabling, EscapeDoesNothingAndEnterPressesTheFocusedButton)
{
    CFinderHarness h;
    h.Click(IDC_FIND_CAMERA);
    h.DeliverCameras({DiscoveryReplyFrame(1, 1, 10, 1)}, 1);
    h.ClickCamera(0);

    // Passes a hand-made key press to PreTranslateMessage, as a message loop would, then pumps so
    // that what the key set off is handled before the caller looks at the form. The TRUE makes
    // WM_NEXTDLGCTL read its wParam as a window handle.
    auto key = [&](HWND hFocus, WPARAM vk) {
        // Focus moves the way Tab moves it, so that a push button becomes
        // the default one as it takes the focus.
        ::SendMessageA(h.View().m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(hFocus), TRUE);
        MSG msg = {};
        msg.hwnd = hFocus;
        msg.message = WM_KEYDOWN;
        msg.wParam = vk;
        msg.lParam = 1;
        BOOL bTaken = h.View().PreTranslateMessage(&msg);
        CFinderHarness::PumpPending();
        return bTaken;
    };

    key(h.Item(1041), VK_ESCAPE);
    EXPECT_TRUE(::IsWindow(h.View().m_hWnd));
    EXPECT_TRUE(h.Enabled(1014)) << "Escape changes nothing";
    EXPECT_EQ(h.Rows(IDC_CAMERA_LIST), 1);

    key(h.Item(1041), VK_RETURN);
    EXPECT_EQ(h.Rows(IDC_CAMERA_LIST), 1) << "Enter in an edit presses no button";
    EXPECT_TRUE(h.View().m_messages.empty());

    key(h.Item(IDC_FIND_CAMERA), VK_RETURN);
    // The press may take effect through a later message, so the test waits for the list, which
    // held one camera, to become empty.
    EXPECT_TRUE(CFinderHarness::PumpUntil([&] { return h.Rows(IDC_CAMERA_LIST) == 0; }))
        << "Enter presses the focused Find button";
    EXPECT_FALSE(h.Enabled(1014));
}

// Clicking or arrowing to a camera sets the fields as a click on that
// camera's addressing button does (a status outside the table leaves the
// buttons, and so the fields, as the last camera did: Lists tests it).
TEST(Enabling, TheFormFollowsTheCamerasAddressing)
{
    struct Case {
        int nRow;
        bool bAddress, bAccount;
    };
    const Case cases[] = {
        {0, true, false},   // Ethernet_Manual
        {1, false, false},  // Ethernet_DHCP
        {2, false, true},   // Ethernet_PPPOE
        {3, false, true},   // Wireless_PPPOE
        {4, true, false},   // Wireless_Manual
        {5, false, false},  // Wireless_DHCP
    };
    for (bool bKeyboard : {false, true}) {
        CFinderHarness h;
        h.Click(IDC_FIND_CAMERA);
        // The statuses in row order are 1, 2, 5, 6, 3 and 4, named in the table above. The
        // wireless flag is 1 throughout, so the addressing is what varies.
        h.DeliverCameras({DiscoveryReplyFrame(1, 1, 10, 1), DiscoveryReplyFrame(2, 2, 11, 1),
                          DiscoveryReplyFrame(5, 3, 12, 1), DiscoveryReplyFrame(6, 4, 13, 1),
                          DiscoveryReplyFrame(3, 6, 15, 1), DiscoveryReplyFrame(4, 7, 16, 1)},
                         6);
        // The keyboard pass needs a selected row to start from; five Down presses then reach rows
        // 1 to 5.
        if (bKeyboard)
            h.ClickCamera(0);
        for (const Case& c : cases) {
            if (bKeyboard && c.nRow > 0)
                h.KeyInList(IDC_CAMERA_LIST, VK_DOWN);
            else if (!bKeyboard)
                h.ClickCamera(c.nRow);
            // This has to hold first: had the key not moved the selection, the checks below would
            // judge another camera.
            ASSERT_EQ(h.Selected(IDC_CAMERA_LIST), c.nRow);
            for (int id : {1011, 1012, 1013})
                EXPECT_EQ(h.Enabled(id), c.bAddress) << "row " << c.nRow << (bKeyboard ? " by key" : "");
            EXPECT_EQ(AddressColour(h), c.bAddress ? CLR_FIELD_BLACK : CLR_FIELD_GREY) << "row " << c.nRow;
            EXPECT_EQ(h.Enabled(1042), c.bAccount) << "row " << c.nRow;
            EXPECT_EQ(h.Enabled(1043), c.bAccount) << "row " << c.nRow;
            // What stays open whatever the addressing.
            for (int id : {1014, 1015, 1041, 1047, 1048, 1049, 1058, 1077})
                EXPECT_TRUE(h.Enabled(id)) << "row " << c.nRow << " control " << id;
        }
    }
}
