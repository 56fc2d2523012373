// The finder view against the simulated cameras: what the window lists, and
// what "Apply" and "Submit" change in the camera.
#include "finderharness.h"
#include "recordtexts.h"
#include "wireharness.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

void SelectTestAdapter(CFinderHarness& h)
{
    int nRow = FindTestAdapter(h.View().m_scanner);
    ASSERT_GE(nRow, 0) << "no adapter for " << TestEnv("KESTROVA_TEST_IFACE");
    HWND hCombo = h.Item(IDC_ADAPTER_COMBO);
    ::SendMessageA(hCombo, CB_SETCURSEL, static_cast<WPARAM>(nRow), 0);
    ::SendMessageA(h.View().m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_ADAPTER_COMBO, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(hCombo));
    ASSERT_EQ(h.View().m_scanner.GetSelection(), nRow);
}

int RowOf(CFinderHarness& h, const unsigned char* pMac)
{
    std::string mac = FormatMacColons(pMac);
    for (int i = 0; i < h.Rows(IDC_CAMERA_LIST); ++i)
        if (h.Cell(IDC_CAMERA_LIST, i, 0) == mac)
            return i;
    return -1;
}

int LogLines(CFinderHarness& h)
{
    return static_cast<int>(::SendMessageA(h.Item(IDC_FRAME_LOG), LB_GETCOUNT, 0, 0));
}

// Waits until a whole burst has been handled: every valid reply twice (the
// simulator repeats each), and the two malformed frames of each burst that
// the scanner accepts (an access-point list claiming more entries than it
// holds, and a padded copy of the burst's first reply). A list update after
// the last of them would take the selection the test is about to make.
void WaitForBurst(CFinderHarness& h, int nLogBefore, int nValidReplies)
{
    int nWanted = nLogBefore + 2 * nValidReplies + 2;
    ASSERT_TRUE(CFinderHarness::PumpUntil([&] { return LogLines(h) >= nWanted; }, 30000))
        << LogLines(h) << " of " << nWanted << " frame log lines";
}

// Presses "Find IP Cam" until the cameras are heard, then waits for the
// whole burst. Right after an adapter change the worker hears nothing until
// it has posted its reads and set the packet filter; a user who sees no
// camera presses the button again, and so does this.
void FindUntilHeard(CFinderHarness& h, int nExpected)
{
    for (int nAttempt = 0; nAttempt < 10 && h.Rows(IDC_CAMERA_LIST) == 0; ++nAttempt) {
        h.Click(IDC_FIND_CAMERA);
        CFinderHarness::PumpUntil([&] { return h.Rows(IDC_CAMERA_LIST) > 0; }, 2000);
    }
    ASSERT_GT(h.Rows(IDC_CAMERA_LIST), 0) << "no camera heard";
    // Lines of unheard attempts: none; of the heard one: the whole burst.
    WaitForBurst(h, 0, nExpected);
}

int WirelessCameras(const SimSegment& segment)
{
    int n = 0;
    for (const SimCamera& c : segment.cameras)
        n += c.record.wifiCapability != 0;
    return n;
}

}  // namespace

TEST(FinderWire, FindListsEveryCamera)
{
    SimSegment segment;
    ASSERT_TRUE(WaitForDump(0, &segment));
    std::vector<CameraRecord> expected = ExpectedDiscovery(segment);

    CFinderHarness h;
    SelectTestAdapter(h);
    FindUntilHeard(h, static_cast<int>(expected.size()));
    ASSERT_TRUE(CFinderHarness::PumpUntil([&] { return h.Rows(IDC_CAMERA_LIST) >= static_cast<int>(expected.size()); }));
    ASSERT_EQ(h.Rows(IDC_CAMERA_LIST), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        for (int c = 0; c < CAMERA_COLUMNS; ++c)
            EXPECT_EQ(h.Cell(IDC_CAMERA_LIST, static_cast<int>(i), c), CameraCellText(expected[i], c))
                << "row " << i << " column " << c;
    }
}

TEST(FinderWire, ApplyAndSubmitChangeTheCameraAsTyped)
{
    SimSegment before;
    ASSERT_TRUE(WaitForDump(0, &before));
    CFinderHarness h;
    SelectTestAdapter(h);
    FindUntilHeard(h, static_cast<int>(ExpectedDiscovery(before).size()));

    // A wireless camera, so that both forms apply.
    size_t k = 0;
    while (k < before.cameras.size() && before.cameras[k].record.wifiCapability == 0)
        ++k;
    ASSERT_LT(k, before.cameras.size());
    int nRow = RowOf(h, before.cameras[k].record.mac);
    ASSERT_GE(nRow, 0);
    h.ClickCamera(nRow);

    h.View().m_editIp.SetValues(1, 10, 300, 0, 5);
    h.View().m_editNetMask.SetValues(1, 255, 255, 0, 0);
    h.View().m_editGateway.SetValues(1, 10, 44, 0, 1);
    h.SetText(IDC_PORT1, "web");
    h.SetText(IDC_CAMERA_NAME, "A name longer than thirty-two characters");
    h.SetText(IDC_USER_NAME, "isp-user");
    h.SetText(IDC_PASSWORD, "pass word");
    h.Click(IDC_IF_ETHERNET);
    h.Click(IDC_ADDR_PPPOE);
    h.Click(IDC_APPLY);
    ASSERT_EQ(h.View().m_messages.size(), 1u);

    SimSegment afterApply;
    ASSERT_TRUE(WaitForDump(before.nSets + 1, &afterApply));
    const CameraRecord& got = afterApply.cameras[k].record;
    const unsigned char ip[4] = {10, 44, 0, 5}, mask[4] = {255, 255, 0, 0}, gw[4] = {10, 44, 0, 1};
    const unsigned char dns[4] = {KESTROVA_DNS_1, KESTROVA_DNS_2, KESTROVA_DNS_3, KESTROVA_DNS_4};
    EXPECT_EQ(0, std::memcmp(got.ip, ip, 4)) << "300 keeps its low 8 bits";
    EXPECT_EQ(0, std::memcmp(got.netMask, mask, 4));
    EXPECT_EQ(0, std::memcmp(got.gateway, gw, 4));
    EXPECT_EQ(0, std::memcmp(got.dns1, dns, 4));
    EXPECT_EQ(0, std::memcmp(got.dns2, dns, 4));
    EXPECT_EQ(0, std::memcmp(got.dns3, dns, 4));
    EXPECT_EQ(got.port1, 0) << "a port that is not a number is sent as 0";
    EXPECT_EQ(got.port2, before.cameras[k].record.port2) << "the hidden second port goes back unchanged";
    EXPECT_STREQ(got.cameraName, "A name longer than thirty-two ch");
    EXPECT_STREQ(got.userName, "isp-user");
    EXPECT_STREQ(got.password, "pass word");
    EXPECT_EQ(got.currentStatus, STATUS_ETHERNET_PPPOE);

    h.Click(IDC_SHOW_CAMERA);
    ASSERT_EQ(h.View().m_pages.size(), 1u);
    EXPECT_EQ(h.View().m_pages[0], "http://10.44.0.5:0") << "the page of the address and port as typed";

    // The wireless form, with an access point taken from the list.
    int nLog = LogLines(h);
    h.Click(IDC_SCAN_AP);
    WaitForBurst(h, nLog, WirelessCameras(before));
    ASSERT_GT(h.Rows(IDC_AP_LIST), 0);
    h.ClickAccessPoint(0);
    std::string ssid = h.Text(IDC_SSID);
    h.SetText(IDC_WLAN_KEY, "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdefXYZ");
    h.View().CheckRadio(IDC_ENC_WPA_AES);
    h.View().CheckRadio(IDC_NET_ADHOC);
    h.ClickCamera(nRow);
    h.Click(IDC_SUBMIT);
    ASSERT_EQ(h.View().m_messages.size(), 2u);
    EXPECT_EQ(h.View().m_messages[1], "Set ok,Please reboot the ipcam to enable the new settings.");

    SimSegment afterSubmit;
    ASSERT_TRUE(WaitForDump(afterApply.nSets + 1, &afterSubmit));
    const SimCamera& wireless = afterSubmit.cameras[k];
    EXPECT_EQ(wireless.ssid, ssid);
    EXPECT_EQ(wireless.key, "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef")
        << "a key is sent as its first 64 characters";
    EXPECT_EQ(wireless.wlanEnc, 6);
    EXPECT_EQ(wireless.wlanType, 0);
}
