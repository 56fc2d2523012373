// The settings and wireless forms: radio groups, message boxes and their
// order, the access-point click, the camera's web page, and the scanner
// phase each action leaves.
#include "finderharness.h"

#include <gtest/gtest.h>

namespace {

const char APPLY_TEXT[] =
    " The setting already changed, please wait procedure completion and restart service.\n"
    " If the port is already changed, please wait for a while until the completion of the ipcam rebooting!";

void FindOneWirelessCamera(CFinderHarness& h)
{
    h.Click(IDC_FIND_CAMERA);
    h.DeliverCameras({DiscoveryReplyFrame(3, 1, 10, 1)}, 1);
    h.ClickCamera(0);
}

}  // namespace

TEST(Forms, CheckRadioKeepsOneCheckPerGroup)
{
    CFinderHarness h;
    const std::vector<std::vector<int>> groups = {
        {1047, 1048, 1049}, {1058, 1059}, {1065, 1066}, {1067, 1068, 1069, 1070, 1071, 1072, 1073}};
    for (size_t g = 0; g < groups.size(); ++g) {
        for (int id : groups[g]) {
            h.View().CheckRadio(id);
            for (int other : groups[g])
                EXPECT_EQ(h.Checked(other), other == id) << "checked " << id << ", looking at " << other;
        }
    }
    // Each group kept its last check: groups never touch each other.
    EXPECT_TRUE(h.Checked(1049));
    EXPECT_TRUE(h.Checked(1059));
    EXPECT_TRUE(h.Checked(1066));
    EXPECT_TRUE(h.Checked(1073));
}

TEST(Forms, ApplyShowsItsMessageAndEntersConfiguration)
{
    CFinderHarness h;
    FindOneWirelessCamera(h);
    h.Click(IDC_APPLY);
    ASSERT_EQ(h.View().m_messages.size(), 1u);
    EXPECT_EQ(h.View().m_messages[0], APPLY_TEXT);
    EXPECT_EQ(h.View().m_scanner.GetPhase(), PHASE_CONFIG);

    // Late discovery replies change nothing now; a set reply shows nothing.
    h.Deliver(DiscoveryReplyFrame(1, 5, 50, 0));
    h.Deliver(SetReplyFrame());
    HWND hLog = h.Item(IDC_FRAME_LOG);
    ASSERT_TRUE(CFinderHarness::PumpUntil([&] { return ::SendMessageA(hLog, LB_GETCOUNT, 0, 0) == 2; }))
        << "the line of the first reply and one for the set reply";
    EXPECT_EQ(h.Rows(IDC_CAMERA_LIST), 1);
    EXPECT_EQ(h.View().m_messages.size(), 1u) << "no confirmation for a set reply";
}

TEST(Forms, ApplyWithoutASelectedCameraDoesNothing)
{
    CFinderHarness h;
    FindOneWirelessCamera(h);
    h.ClickCamera(-1);
    h.Click(IDC_APPLY);
    EXPECT_TRUE(h.View().m_messages.empty());
    EXPECT_EQ(h.View().m_scanner.GetPhase(), PHASE_DISCOVERY);
}

TEST(Forms, SubmitChecksInOrder)
{
    struct Case {
        const char* pszSsid;
        int nAccessPoint;  // row to click, -1 none
        int nCamera;       // row to click, -1 none
        const char* pszMessage;  // null: none
        bool bSent;
    };
    const Case cases[] = {
        {"", -1, 0, "Please insert the ssid!!", false},
        {"", 0, 0, "Please insert the ssid!!", false},
        {"Home", -1, 0, "Please select one from access points list!!", false},
        {"Home", 0, -1, nullptr, false},
        {"Home", 0, 0, "Set ok,Please reboot the ipcam to enable the new settings.", true},
    };
    for (const Case& c : cases) {
        CFinderHarness h;
        FindOneWirelessCamera(h);
        h.Click(IDC_SCAN_AP);
        h.Deliver(AccessPointListFrame({1}));
        ASSERT_TRUE(CFinderHarness::PumpUntil([&] { return h.Rows(IDC_AP_LIST) == 1; }));
        if (c.nAccessPoint >= 0)
            h.ClickAccessPoint(c.nAccessPoint);
        h.SetText(IDC_SSID, c.pszSsid);
        if (c.nCamera < 0)
            h.ClickCamera(-1);
        h.Click(IDC_SUBMIT);
        if (c.pszMessage == nullptr) {
            EXPECT_TRUE(h.View().m_messages.empty()) << c.pszSsid;
        } else {
            ASSERT_EQ(h.View().m_messages.size(), 1u) << c.pszSsid;
            EXPECT_EQ(h.View().m_messages[0], c.pszMessage);
        }
        EXPECT_EQ(h.View().m_scanner.GetPhase() == PHASE_CONFIG, c.bSent) << c.pszSsid << " " << c.nCamera;
    }
}

TEST(Forms, AccessPointClickFillsTheWirelessForm)
{
    CFinderHarness h;
    FindOneWirelessCamera(h);
    h.Click(IDC_SCAN_AP);
    h.Deliver(AccessPointListFrame({1}, 0, 2));
    h.Deliver(AccessPointListFrame({2}, 1, 1));
    ASSERT_TRUE(CFinderHarness::PumpUntil([&] { return h.Rows(IDC_AP_LIST) == 2; }));
    h.SetText(IDC_WLAN_KEY, "typed-key");
    h.View().CheckRadio(1072);

    h.ClickAccessPoint(0);
    EXPECT_TRUE(h.Checked(1066)) << "mode 0 is ad hoc";
    EXPECT_TRUE(h.Checked(1067)) << "encryption goes back to None";
    EXPECT_FALSE(h.Checked(1072));
    EXPECT_EQ(h.Text(IDC_SSID), "net-01");
    EXPECT_EQ(h.Text(IDC_WLAN_KEY), "typed-key");

    h.ClickAccessPoint(1);
    EXPECT_TRUE(h.Checked(1065));
    EXPECT_FALSE(h.Checked(1066));
    EXPECT_EQ(h.Text(IDC_SSID), "net-02");

    h.SetText(IDC_SSID, "kept");
    h.ClickAccessPoint(-1);
    EXPECT_EQ(h.Text(IDC_SSID), "kept") << "a click on no row changes nothing";
}

TEST(Forms, ShowCameraOpensTheAddressInTheFields)
{
    CFinderHarness h;
    h.Click(IDC_FIND_CAMERA);
    h.DeliverCameras({DiscoveryReplyFrame(1, 1, 10, 0, 8080)}, 1);
    h.ClickCamera(0);
    h.Click(IDC_SHOW_CAMERA);
    ASSERT_EQ(h.View().m_pages.size(), 1u);
    EXPECT_EQ(h.View().m_pages[0], "http://192.168.7.10:8080");

    // The fields as the user changed them: 300 keeps its low 8 bits.
    h.View().m_editIp.SetValues(1, 10, 300, 0, 7);
    h.SetText(IDC_PORT1, "81");
    h.Click(IDC_SHOW_CAMERA);
    ASSERT_EQ(h.View().m_pages.size(), 2u);
    EXPECT_EQ(h.View().m_pages[1], "http://10.44.0.7:81");
    h.SetText(IDC_PORT1, "web");
    h.Click(IDC_SHOW_CAMERA);
    EXPECT_EQ(h.View().m_pages.back(), "http://10.44.0.7:0");
    EXPECT_TRUE(h.View().m_messages.empty());
}
