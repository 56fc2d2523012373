// The finder view against the simulated cameras: what the window lists, and
// what "Apply" and "Submit" change in the camera.
#include "finderharness.h"
#include "recordtexts.h"
#include "windowwire.h"
#include "wireharness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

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

// Presses "Find IP Cam" once, as a user does right after choosing the
// adapter, and waits for the whole burst: the first press hears every camera.
void FindOnce(CFinderHarness& h, int nExpected)
{
    h.Click(IDC_FIND_CAMERA);
    ASSERT_TRUE(h.View().m_messages.empty()) << h.View().m_messages[0];
    WaitForBurst(h, 0, nExpected);
    ASSERT_TRUE(CFinderHarness::PumpUntil([&] { return h.Rows(IDC_CAMERA_LIST) >= nExpected; }))
        << h.Rows(IDC_CAMERA_LIST) << " of " << nExpected << " rows after the first press";
}

int WirelessCameras(const SimSegment& segment)
{
    int n = 0;
    for (const SimCamera& c : segment.cameras)
        n += c.record.wifiCapability != 0;
    return n;
}


// "Apply" sends the camera's own name servers back; the build's default
// only to a camera that reported none at all.
void ExpectNameServersKept(const CameraRecord& was, const CameraRecord& got)
{
    const unsigned char none[4] = {0, 0, 0, 0};
    const unsigned char dflt[4] = {KESTROVA_DNS_1, KESTROVA_DNS_2, KESTROVA_DNS_3, KESTROVA_DNS_4};
    bool bNone = std::memcmp(was.dns1, none, 4) == 0 && std::memcmp(was.dns2, none, 4) == 0 &&
                 std::memcmp(was.dns3, none, 4) == 0;
    EXPECT_EQ(0, std::memcmp(got.dns1, bNone ? dflt : was.dns1, 4));
    EXPECT_EQ(0, std::memcmp(got.dns2, bNone ? dflt : was.dns2, 4));
    EXPECT_EQ(0, std::memcmp(got.dns3, bNone ? dflt : was.dns3, 4));
}

}  // namespace

TEST(FinderWire, FindListsEveryCamera)
{
    SimSegment segment;
    ASSERT_TRUE(WaitForDump(0, &segment));
    std::vector<CameraRecord> expected = ExpectedDiscovery(segment);

    CFinderHarness h;
    ASSERT_NO_FATAL_FAILURE(SelectTestAdapter(h));
    FindOnce(h, static_cast<int>(expected.size()));
    ASSERT_EQ(h.Rows(IDC_CAMERA_LIST), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        for (int c = 0; c < CAMERA_COLUMNS; ++c)
            EXPECT_EQ(h.Cell(IDC_CAMERA_LIST, static_cast<int>(i), c), CameraCellText(expected[i], c))
                << "row " << i << " column " << c;
    }
}

// A valid form changes the camera exactly as typed; before it, every refused
// value put nothing on the wire (the simulator counts one set only).
TEST(FinderWire, ApplyAndSubmitChangeTheCameraAsTyped)
{
    SimSegment before;
    ASSERT_TRUE(WaitForDump(0, &before));
    CFinderHarness h;
    ASSERT_NO_FATAL_FAILURE(SelectTestAdapter(h));
    FindOnce(h, static_cast<int>(ExpectedDiscovery(before).size()));

    // A wireless camera, so that both forms apply.
    size_t k = FirstWirelessCamera(before);
    ASSERT_LT(k, before.cameras.size());
    int nRow = RowOf(h, before.cameras[k].record.mac);
    ASSERT_GE(nRow, 0);
    h.ClickCamera(nRow);

    const std::string name33 = "A name longer than thirty-two ch.";
    struct Refused {
        const char* pszField;
        std::function<void()> type;
    } refused[] = {
        {"IP Address", [&] { h.View().m_editIp.SetValues(1, 10, 300, 0, 5); }},
        {"Net Mask", [&] { h.View().m_editNetMask.SetValues(1, 255, 0, 255, 0); }},
        {"Gateway", [&] { h.View().m_editGateway.SetValues(1, 10, 44, 0, 100000); }},
        {"Port1", [&] { h.SetText(IDC_PORT1, "web"); }},
        {"Port1", [&] { h.SetText(IDC_PORT1, "70000"); }},
        {"Camera Name", [&] { h.SetText(IDC_CAMERA_NAME, name33.c_str()); }},
    };
    for (const Refused& r : refused) {
        h.ClickCamera(nRow);  // the camera's own values, then one bad one
        r.type();
        h.View().m_messages.clear();
        h.Click(IDC_APPLY);
        ASSERT_EQ(h.View().m_messages.size(), 1u) << r.pszField;
        EXPECT_EQ(h.View().m_messages[0].find(std::string(r.pszField) + ": "), 0u) << h.View().m_messages[0];
    }

    h.ClickCamera(nRow);
    h.View().m_messages.clear();
    h.View().m_editIp.SetValues(1, 10, 30, 0, 5);
    h.View().m_editNetMask.SetValues(1, 255, 255, 0, 0);
    h.View().m_editGateway.SetValues(1, 10, 30, 0, 1);
    h.SetText(IDC_PORT1, "8080");
    h.SetText(IDC_CAMERA_NAME, "A name of exactly thirty-two ch.");
    h.SetText(IDC_USER_NAME, "isp-user");
    h.SetText(IDC_PASSWORD, "pass word");
    h.Click(IDC_IF_ETHERNET);
    h.Click(IDC_ADDR_PPPOE);
    h.Click(IDC_APPLY);
    ASSERT_EQ(h.View().m_messages.size(), 1u);

    SimSegment afterApply;
    ASSERT_TRUE(WaitForDump(before.nSets + 1, &afterApply));
    EXPECT_EQ(afterApply.nSets, before.nSets + 1) << "only the valid form reached a camera";
    const CameraRecord& got = afterApply.cameras[k].record;
    const unsigned char ip[4] = {10, 30, 0, 5}, mask[4] = {255, 255, 0, 0}, gw[4] = {10, 30, 0, 1};
    EXPECT_EQ(0, std::memcmp(got.ip, ip, 4));
    EXPECT_EQ(0, std::memcmp(got.netMask, mask, 4));
    EXPECT_EQ(0, std::memcmp(got.gateway, gw, 4));
    ExpectNameServersKept(before.cameras[k].record, got);
    EXPECT_EQ(got.port1, 8080);
    EXPECT_EQ(got.port2, before.cameras[k].record.port2) << "the hidden second port goes back unchanged";
    EXPECT_STREQ(got.cameraName, "A name of exactly thirty-two ch.");
    EXPECT_STREQ(got.userName, "isp-user");
    EXPECT_STREQ(got.password, "pass word");
    EXPECT_EQ(got.currentStatus, STATUS_ETHERNET_PPPOE);

    h.Click(IDC_SHOW_CAMERA);
    ASSERT_EQ(h.View().m_pages.size(), 1u);
    EXPECT_EQ(h.View().m_pages[0], "http://10.30.0.5:8080") << "the page of the address and port as typed";

    // The wireless form, with an access point taken from the list: a key
    // too long for WPA is refused, one that fits is sent as typed.
    int nLog = LogLines(h);
    h.Click(IDC_SCAN_AP);
    WaitForBurst(h, nLog, WirelessCameras(before));
    ASSERT_GT(h.Rows(IDC_AP_LIST), 0);
    size_t nMessages = h.View().m_messages.size();
    h.ClickAccessPoint(0);
    // An access point whose encryption code no button stands for says so.
    if (h.View().m_messages.size() > nMessages) {
        EXPECT_NE(h.View().m_messages.back().find("which no button here stands for"), std::string::npos)
            << h.View().m_messages.back();
        h.View().m_messages.resize(nMessages);
    }
    std::string ssid = h.Text(IDC_SSID);
    h.View().CheckRadio(IDC_ENC_WPA_AES);
    h.View().CheckRadio(IDC_NET_ADHOC);
    h.SetText(IDC_WLAN_KEY, "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdefXYZ");
    h.Click(IDC_SUBMIT);
    ASSERT_EQ(h.View().m_messages.size(), 2u);
    EXPECT_EQ(h.View().m_messages[1].find("KEY: "), 0u) << h.View().m_messages[1];
    const std::string key63 = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcde";
    h.SetText(IDC_WLAN_KEY, key63.c_str());
    h.Click(IDC_SUBMIT);
    ASSERT_EQ(h.View().m_messages.size(), 3u);
    EXPECT_EQ(h.View().m_messages[2], "Set ok,Please reboot the ipcam to enable the new settings.");

    SimSegment afterSubmit;
    ASSERT_TRUE(WaitForDump(afterApply.nSets + 1, &afterSubmit));
    EXPECT_EQ(afterSubmit.nSets, afterApply.nSets + 1) << "the refused key never reached the camera";
    const SimCamera& wireless = afterSubmit.cameras[k];
    EXPECT_EQ(wireless.ssid, ssid);
    EXPECT_EQ(wireless.key, key63);
    EXPECT_EQ(wireless.wlanEnc, 6);
    EXPECT_EQ(wireless.wlanType, 0);
}

// The arrow key moves the selection to another camera: the form follows it,
// and "Apply" goes to the camera the form shows, with that camera's values.
TEST(FinderWire, KeyboardSelectionBeforeApply)
{
    SimSegment before;
    ASSERT_TRUE(WaitForDump(0, &before));
    CFinderHarness h;
    ASSERT_NO_FATAL_FAILURE(SelectTestAdapter(h));
    FindOnce(h, static_cast<int>(ExpectedDiscovery(before).size()));

    h.ClickCamera(1);
    std::string clickedName = h.Text(IDC_CAMERA_NAME);
    h.KeyInList(IDC_CAMERA_LIST, VK_UP);
    ASSERT_EQ(h.Selected(IDC_CAMERA_LIST), 0);
    CameraRecord shown;
    ASSERT_TRUE(h.View().m_scanner.m_cameras.GetAt(0, &shown));
    EXPECT_EQ(h.Text(IDC_CAMERA_NAME), shown.cameraName) << "the form follows the keyboard";
    EXPECT_EQ(h.Text(IDC_PORT1), std::to_string(shown.port1));

    size_t kShown = before.cameras.size(), kClicked = before.cameras.size();
    CameraRecord clicked;
    ASSERT_TRUE(h.View().m_scanner.m_cameras.GetAt(1, &clicked));
    for (size_t i = 0; i < before.cameras.size(); ++i) {
        if (std::memcmp(before.cameras[i].record.mac, shown.mac, 6) == 0)
            kShown = i;
        if (std::memcmp(before.cameras[i].record.mac, clicked.mac, 6) == 0)
            kClicked = i;
    }
    ASSERT_LT(kShown, before.cameras.size());
    ASSERT_LT(kClicked, before.cameras.size());
    ASSERT_NE(kShown, kClicked);

    h.Click(IDC_APPLY);
    SimSegment after;
    ASSERT_TRUE(WaitForDump(before.nSets + 1, &after));
    const CameraRecord& got = after.cameras[kShown].record;
    EXPECT_STREQ(got.cameraName, shown.cameraName) << "the shown camera kept its own name";
    EXPECT_EQ(0, std::memcmp(got.ip, shown.ip, 4));
    EXPECT_EQ(got.port1, shown.port1);
    ExpectNameServersKept(before.cameras[kShown].record, got);
    EXPECT_EQ(after.nSets, before.nSets + 1);
    // The camera clicked first got nothing: every field as before.
    const CameraRecord& untouched = after.cameras[kClicked].record;
    const CameraRecord& was = before.cameras[kClicked].record;
    EXPECT_STREQ(untouched.cameraName, clickedName.c_str());
    EXPECT_EQ(0, std::memcmp(untouched.ip, was.ip, 4));
    EXPECT_EQ(0, std::memcmp(untouched.dns1, was.dns1, 4));
    EXPECT_EQ(untouched.port1, was.port1);
    EXPECT_EQ(untouched.currentStatus, was.currentStatus);
}

// Every camera answers again while the form is filled: the rows and the
// selection stay, and "Apply" goes to the camera the form shows.
TEST(FinderWire, RepliesBeforeApplyKeepTheFormsCamera)
{
    SimSegment before;
    ASSERT_TRUE(WaitForDump(0, &before));
    CFinderHarness h;
    ASSERT_NO_FATAL_FAILURE(SelectTestAdapter(h));
    int nExpected = static_cast<int>(ExpectedDiscovery(before).size());
    FindOnce(h, nExpected);

    const int nRow = 2;
    h.ClickCamera(nRow);
    CameraRecord shown;
    ASSERT_TRUE(h.View().m_scanner.m_cameras.GetAt(nRow, &shown));
    int nLog = LogLines(h);
    h.View().m_scanner.Discover();  // every camera answers again, each a duplicate
    WaitForBurst(h, nLog, nExpected);
    CFinderHarness::PumpPending();
    EXPECT_EQ(h.Rows(IDC_CAMERA_LIST), nExpected);
    EXPECT_EQ(h.Selected(IDC_CAMERA_LIST), nRow) << "the replies kept the selection";

    h.SetText(IDC_CAMERA_NAME, "Renamed after the replies");
    h.Click(IDC_APPLY);
    ASSERT_EQ(h.View().m_messages.size(), 1u);
    SimSegment after;
    ASSERT_TRUE(WaitForDump(before.nSets + 1, &after));
    size_t k = 0;
    while (k < after.cameras.size() && std::memcmp(after.cameras[k].record.mac, shown.mac, 6) != 0)
        ++k;
    ASSERT_LT(k, after.cameras.size());
    EXPECT_STREQ(after.cameras[k].record.cameraName, "Renamed after the replies");
}

// An adapter that is listed but cannot be opened (here one that is down):
// the user is told which and why, and nothing is sent.
TEST(FinderWire, AnAdapterThatCannotBeOpenedIsNamed)
{
    CFinderHarness h;
    h.View().m_bAssumeReceiving = false;
    std::string iface = TestEnv("KESTROVA_TEST_DOWN_IFACE");
    int nRow = FindAdapterNamed(h.View().m_scanner, iface);
    ASSERT_GE(nRow, 0) << "no adapter for " << iface;
    HWND hCombo = h.Item(IDC_ADAPTER_COMBO);
    ::SendMessageA(hCombo, CB_SETCURSEL, static_cast<WPARAM>(nRow), 0);
    ::SendMessageA(h.View().m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_ADAPTER_COMBO, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(hCombo));
    int nPhase = h.View().m_scanner.GetPhase();
    h.Click(IDC_FIND_CAMERA);
    ASSERT_EQ(h.View().m_messages.size(), 1u);
    const std::string& message = h.View().m_messages[0];
    std::printf("The message for an adapter that is down:\n%s\n", message.c_str());
    char szItem[300];
    std::snprintf(szItem, sizeof(szItem), "[%d] %s", nRow, h.View().m_scanner.GetItem(nRow)->pszDisplayName);
    EXPECT_NE(message.find(szItem), std::string::npos) << message;
    EXPECT_NE(message.find("Error "), std::string::npos) << message;
    EXPECT_NE(message.find("nothing was sent"), std::string::npos) << message;
    EXPECT_EQ(h.View().m_scanner.GetPhase(), nPhase) << "no discovery went out";

    // Back on the working adapter, the first press hears the cameras again.
    SimSegment segment;
    ASSERT_TRUE(WaitForDump(0, &segment));
    h.View().m_messages.clear();
    ASSERT_NO_FATAL_FAILURE(SelectTestAdapter(h));
    FindOnce(h, static_cast<int>(ExpectedDiscovery(segment).size()));
}

// Find on the test's adapter, then choose the second segment's adapter, where
// cameras of the same MAC and IP addresses answer: "Apply" and "Submit" for
// the camera found first send nothing on either segment and name both
// adapters; back on its own adapter the camera gets what was typed.
TEST(FinderWire, AnAdapterChangeBeforeApplySendsNothing)
{
    SimSegment before, otherBefore;
    ASSERT_TRUE(WaitForDump(0, &before));
    ASSERT_TRUE(WaitForDump(0, &otherBefore, 20000, "KESTROVA_TEST_OTHER_DUMP"));
    CFinderHarness h;
    ASSERT_NO_FATAL_FAILURE(SelectTestAdapter(h));
    int nHeard = h.View().m_scanner.GetSelection();
    FindOnce(h, static_cast<int>(ExpectedDiscovery(before).size()));
    int nOther = FindAdapterNamed(h.View().m_scanner, TestEnv("KESTROVA_TEST_OTHER_IFACE"));
    ASSERT_GE(nOther, 0) << "no adapter for " << TestEnv("KESTROVA_TEST_OTHER_IFACE");

    // A wireless camera, with an access point taken for "Submit".
    int nRow = -1;
    for (int i = 0; i < h.Rows(IDC_CAMERA_LIST) && nRow < 0; ++i)
        if (h.Cell(IDC_CAMERA_LIST, i, 4) == "YES")
            nRow = i;
    ASSERT_GE(nRow, 0);
    h.ClickCamera(nRow);
    CameraRecord shown;
    ASSERT_TRUE(h.View().m_scanner.m_cameras.GetAt(nRow, &shown));
    h.Click(IDC_SCAN_AP);
    ASSERT_TRUE(CFinderHarness::PumpUntil([&] { return h.Rows(IDC_AP_LIST) > 0; }, 30000));
    h.ClickAccessPoint(0);
    h.SetText(IDC_CAMERA_NAME, "Set on the wrong segment");

    HWND hCombo = h.Item(IDC_ADAPTER_COMBO);
    ::SendMessageA(hCombo, CB_SETCURSEL, static_cast<WPARAM>(nOther), 0);
    ::SendMessageA(h.View().m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_ADAPTER_COMBO, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(hCombo));
    ASSERT_EQ(h.View().m_scanner.GetSelection(), nOther);
    char szHeard[300], szOther[300];
    std::snprintf(szHeard, sizeof(szHeard), "\"[%d] %s\"", nHeard, h.View().m_scanner.GetItem(nHeard)->pszDisplayName);
    std::snprintf(szOther, sizeof(szOther), "\"[%d] %s\"", nOther, h.View().m_scanner.GetItem(nOther)->pszDisplayName);
    h.View().m_messages.clear();
    h.Click(IDC_APPLY);
    h.Click(IDC_SUBMIT);
    ASSERT_EQ(h.View().m_messages.size(), 2u);
    for (const std::string& message : h.View().m_messages) {
        EXPECT_NE(message.find(szHeard), std::string::npos) << message;
        EXPECT_NE(message.find(szOther), std::string::npos) << message;
        EXPECT_NE(message.find("nothing was sent"), std::string::npos) << message;
    }
    std::printf("The message after an adapter change:\n%s\n", h.View().m_messages[0].c_str());

    // Back on the camera's own adapter "Apply" reaches it, and only it.
    HWND hView = h.View().m_hWnd;
    ::SendMessageA(hCombo, CB_SETCURSEL, static_cast<WPARAM>(nHeard), 0);
    ::SendMessageA(hView, WM_COMMAND, MAKEWPARAM(IDC_ADAPTER_COMBO, CBN_SELCHANGE), reinterpret_cast<LPARAM>(hCombo));
    h.SetText(IDC_CAMERA_NAME, "Set on its own segment");
    h.Click(IDC_APPLY);
    SimSegment after, otherAfter;
    ASSERT_TRUE(WaitForDump(before.nSets + 1, &after));
    EXPECT_EQ(after.nSets, before.nSets + 1);
    size_t k = 0;
    while (k < after.cameras.size() && std::memcmp(after.cameras[k].record.mac, shown.mac, 6) != 0)
        ++k;
    ASSERT_LT(k, after.cameras.size());
    EXPECT_STREQ(after.cameras[k].record.cameraName, "Set on its own segment");
    // The second segment's cameras never heard a set request, the refused
    // ones included.
    ASSERT_TRUE(WaitForDump(0, &otherAfter, 20000, "KESTROVA_TEST_OTHER_DUMP"));
    EXPECT_EQ(otherAfter.nSets, otherBefore.nSets);
    ASSERT_EQ(otherAfter.cameras.size(), otherBefore.cameras.size());
    for (size_t i = 0; i < otherAfter.cameras.size(); ++i)
        EXPECT_STREQ(otherAfter.cameras[i].record.cameraName, otherBefore.cameras[i].record.cameraName);
}

// The machine's adapters beyond the eighth are listed and can be chosen: the
// test's side has more than twelve (its segments, one that is down, eight
// more), and the cameras are found on their segment whatever its row.
TEST(FinderWire, EveryAdapterOfTheMachineIsInTheBox)
{
    CFinderHarness h;
    CAdapterList& adapters = h.View().m_scanner;
    std::vector<std::string> ifaces = {TestEnv("KESTROVA_TEST_IFACE"), TestEnv("KESTROVA_TEST_DOWN_IFACE"),
                                       TestEnv("KESTROVA_TEST_OTHER_IFACE")};
    std::string extra = TestEnv("KESTROVA_TEST_EXTRA_IFACES");
    for (size_t at = 0; (at = extra.find_first_not_of(' ', at)) != std::string::npos;) {
        size_t end = extra.find(' ', at);
        ifaces.push_back(extra.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end;
    }
    ASSERT_GE(ifaces.size(), 11u);
    std::printf("%d adapters listed\n", adapters.GetCount());
    ASSERT_GT(adapters.GetCount(), 10);
    HWND hCombo = h.Item(IDC_ADAPTER_COMBO);
    EXPECT_EQ(::SendMessageA(hCombo, CB_GETCOUNT, 0, 0), adapters.GetCount());
    for (const std::string& iface : ifaces)
        EXPECT_GE(FindAdapterNamed(adapters, iface), 0) << iface << " is not in the box";

    // The last row can be chosen, and the worker receives there.
    int nLast = adapters.GetCount() - 1;
    ::SendMessageA(hCombo, CB_SETCURSEL, static_cast<WPARAM>(nLast), 0);
    ::SendMessageA(h.View().m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_ADAPTER_COMBO, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(hCombo));
    EXPECT_EQ(adapters.GetSelection(), nLast);
    EXPECT_EQ(adapters.GetWorkerAdapter(), nLast);

    SimSegment segment;
    ASSERT_TRUE(WaitForDump(0, &segment));
    ASSERT_NO_FATAL_FAILURE(SelectTestAdapter(h));
    FindOnce(h, static_cast<int>(ExpectedDiscovery(segment).size()));
}
