// Misbehaving cameras and credentials in the trace. The simulator adds
// malformed frames, repeats every reply and lets some cameras answer from a
// second address; the window must still list exactly the valid cameras and
// access points. The run sends and receives PPPoE credentials and a wireless
// key. The test looks for every such secret in the whole trace, collected as
// a debugger gets it; it also writes them to KESTROVA_TEST_SECRETS, and the
// script that runs it looks for them in what Wine's debug channel wrote
// (WINEDEBUG=+debugstr, which also turns the trace on).
#include "recordtexts.h"
#include "robustharness.h"
#include "wireharness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <vector>

namespace {

const char TYPED_USER[] = "kestrova-isp-user-7Q";
const char TYPED_PASSWORD[] = "Pw-secret-93xZ-kestrova";
const char TYPED_KEY[] = "KeyMaterial-5150-abcdef-kestrova";
// Secrets shorter than this could turn up in a trace by chance.
const size_t SHORTEST_SECRET = 6;

std::string HexForm(const std::string& text)
{
    std::string hex;
    char sz[4];
    for (unsigned char c : text) {
        std::snprintf(sz, sizeof(sz), "%02X ", c);
        hex += sz;
    }
    return hex;
}

// Each secret long enough to look for, as text and as the trace would
// write its bytes.
std::vector<std::string> SecretForms(const SimSegment& segment)
{
    std::set<std::string> secrets = {TYPED_USER, TYPED_PASSWORD, TYPED_KEY};
    for (const SimCamera& c : segment.cameras) {
        secrets.insert(c.record.userName);
        secrets.insert(c.record.password);
        secrets.insert(c.key);
    }
    std::vector<std::string> forms;
    for (const std::string& s : secrets) {
        if (s.size() < SHORTEST_SECRET)
            continue;
        forms.push_back(s);
        forms.push_back(HexForm(s).substr(0, 3 * s.size() - 1));
    }
    return forms;
}

// For the script, which looks for them in what Wine's debug channel wrote.
void WriteSecrets(const std::vector<std::string>& forms)
{
    std::ofstream file(TestEnv("KESTROVA_TEST_SECRETS"));
    for (const std::string& form : forms)
        file << form << "\n";
}

// Waits until a burst has been handled by the window: the simulator has
// logged more bursts than nBursts (the burst's last frame has left, so
// nothing of it is still to come) and the frame log holds nWanted lines.
void WaitForBurstHandled(CFinderHarness& h, int nBursts, int nWanted)
{
    ASSERT_TRUE(CFinderHarness::PumpUntil(
        [&] { return SimBurstsLogged() > nBursts && FrameLogLines(h) >= nWanted; }, 30000))
        << FrameLogLines(h) << " of " << nWanted << " frame log lines, " << SimBurstsLogged() - nBursts
        << " bursts";
    // A list update the last frames posted is carried out too.
    CFinderHarness::PumpPending();
}

// What the window told the user, for a failure's message.
std::string ShownMessages(CFinderHarness& h)
{
    std::string text;
    for (const std::string& m : h.View().m_messages)
        text += "\nshown: " + m;
    return text;
}

// Finds until the whole segment is listed. The view waits, as it does for the
// user, until its worker receives before a request leaves, so one find is
// normally enough; another goes out only when the first burst left and the
// list is still short.
void FindAllCameras(CFinderHarness& h, size_t nCameras)
{
    for (int nAttempt = 0; nAttempt < 10; ++nAttempt) {
        int nBursts = SimBurstsLogged();
        h.Click(IDC_FIND_CAMERA);
        bool bLogged = CFinderHarness::PumpUntil([&] { return SimBurstsLogged() > nBursts; }, 20000);
        ASSERT_TRUE(bLogged) << "the simulator did not answer" << ShownMessages(h);
        if (CFinderHarness::PumpUntil([&] { return h.Rows(IDC_CAMERA_LIST) >= static_cast<int>(nCameras); }, 3000))
            return;
    }
    FAIL() << "the cameras were never all listed";
}

}  // namespace

TEST(RobustMalformed, ListsExactlyTheValidCamerasAndAccessPointsAndKeepsSecretsOutOfTheTrace)
{
    CTraceCollector trace;
    SimSegment before;
    ASSERT_TRUE(WaitForDump(0, &before));
    std::vector<std::string> secrets = SecretForms(before);
    WriteSecrets(secrets);
    std::vector<CameraRecord> expected = ExpectedDiscovery(before);
    std::vector<AccessPointRecord> expectedAps = ExpectedAccessPoints(before);
    ASSERT_GT(expectedAps.size(), 4u);

    CFinderHarness h;
    // The real link: a request leaves only once the worker hears its answers.
    h.View().m_bAssumeReceiving = false;
    ASSERT_GE(SelectTestAdapter(h), 0) << "no adapter for " << TestEnv("KESTROVA_TEST_IFACE");
    FindAllCameras(h, expected.size());

    // A second discovery once the worker surely listens: every valid reply
    // twice and two malformed frames that pass the filter (the access-point
    // list claiming 200 entries and the padded copy of the first reply).
    int nLog = FrameLogLines(h);
    int nBursts = SimBurstsLogged();
    h.Click(IDC_FIND_CAMERA);
    WaitForBurstHandled(h, nBursts, nLog + 2 * static_cast<int>(expected.size()) + 2);
    ASSERT_EQ(h.Rows(IDC_CAMERA_LIST), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i)
        for (int c = 0; c < CAMERA_COLUMNS; ++c)
            ASSERT_EQ(h.Cell(IDC_CAMERA_LIST, static_cast<int>(i), c), CameraCellText(expected[i], c))
                << "row " << i << " column " << c;
    EXPECT_EQ(h.View().m_scanner.m_accessPoints.GetCount(), 0) << "the malformed list added access points";

    // Access points, from a wireless camera's row.
    size_t k = 0;
    while (k < before.cameras.size() && before.cameras[k].record.wifiCapability == 0)
        ++k;
    ASSERT_LT(k, before.cameras.size());
    h.ClickCamera(static_cast<int>(k));
    ASSERT_TRUE(h.Enabled(IDC_SCAN_AP));
    int nWireless = 0;
    for (const SimCamera& c : before.cameras)
        nWireless += c.record.wifiCapability != 0;
    nLog = FrameLogLines(h);
    nBursts = SimBurstsLogged();
    h.Click(IDC_SCAN_AP);
    WaitForBurstHandled(h, nBursts, nLog + 2 * nWireless + 2);
    ASSERT_EQ(h.Rows(IDC_AP_LIST), static_cast<int>(expectedAps.size()));
    for (size_t i = 0; i < expectedAps.size(); ++i)
        for (int c = 0; c < ACCESS_POINT_COLUMNS; ++c)
            ASSERT_EQ(h.Cell(IDC_AP_LIST, static_cast<int>(i), c), AccessPointCellText(expectedAps[i], c))
                << "access point " << i << " column " << c;
    EXPECT_EQ(h.Text(IDC_AP_COUNT), std::to_string(expectedAps.size()));
    EXPECT_EQ(h.Rows(IDC_CAMERA_LIST), static_cast<int>(expected.size()));

    // "Apply" with typed PPPoE credentials.
    h.ClickCamera(static_cast<int>(k));
    h.Click(IDC_IF_ETHERNET);
    h.Click(IDC_ADDR_PPPOE);
    h.SetText(IDC_USER_NAME, TYPED_USER);
    h.SetText(IDC_PASSWORD, TYPED_PASSWORD);
    h.Click(IDC_APPLY);
    SimSegment afterApply;
    ASSERT_TRUE(WaitForDump(before.nSets + 1, &afterApply));
    EXPECT_STREQ(afterApply.cameras[k].record.userName, TYPED_USER);
    EXPECT_STREQ(afterApply.cameras[k].record.password, TYPED_PASSWORD);

    // "Submit" with a typed key.
    h.ClickAccessPoint(0);
    h.SetText(IDC_WLAN_KEY, TYPED_KEY);
    h.View().CheckRadio(IDC_ENC_WPA_AES);
    h.Click(IDC_SUBMIT);
    SimSegment afterSubmit;
    ASSERT_TRUE(WaitForDump(afterApply.nSets + 1, &afterSubmit));
    EXPECT_EQ(afterSubmit.cameras[k].key, TYPED_KEY);

    // A discovery now carries the typed credentials back in the camera's reply.
    nLog = FrameLogLines(h);
    nBursts = SimBurstsLogged();
    h.Click(IDC_FIND_CAMERA);
    WaitForBurstHandled(h, nBursts, nLog + 2 * static_cast<int>(expected.size()) + 2);

    // Still running and answering.
    DWORD_PTR nAnswer = 0;
    EXPECT_NE(::SendMessageTimeoutA(h.View().m_hWnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &nAnswer), 0);
    EXPECT_TRUE(::IsWindow(h.View().m_hWnd));

    // The whole trace, as a debugger gets it: frames were traced (replies
    // and the requests this side sent, which it hears too), and not one
    // secret, as text or as the bytes in hexadecimal.
    std::string text = trace.Text();
    EXPECT_NE(text.find("Read 155: "), std::string::npos) << "no received frame in the trace";
    for (const std::string& form : secrets)
        EXPECT_EQ(text.find(form), std::string::npos) << "the trace holds a secret: " << form;
}
