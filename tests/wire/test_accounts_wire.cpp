// The finder view against the simulated cameras: a camera's PPPoE account
// stays with that camera, and a set that cannot leave the machine is said
// and puts nothing on the wire. The link test takes the test's side of the
// segment down for a moment and brings it back up, whatever its outcome.
#include "finderharness.h"
#include "recordtexts.h"
#include "windowwire.h"
#include "wireharness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int FrameLogLines(CFinderHarness& h)
{
    return static_cast<int>(::SendMessageA(h.Item(IDC_FRAME_LOG), LB_GETCOUNT, 0, 0));
}

// Presses "Find IP Cam" and waits until every camera of the segment is
// listed (each answers from each of its addresses).
void FindAll(CFinderHarness& h, const SimSegment& segment)
{
    int nExpected = static_cast<int>(ExpectedDiscovery(segment).size());
    int nBursts = SimBurstsLogged();
    int nLog = FrameLogLines(h);
    h.Click(IDC_FIND_CAMERA);
    ASSERT_TRUE(h.View().m_messages.empty()) << h.View().m_messages[0];
    ASSERT_TRUE(CFinderHarness::PumpUntil([&] { return h.Rows(IDC_CAMERA_LIST) >= nExpected; }, 30000))
        << h.Rows(IDC_CAMERA_LIST) << " of " << nExpected << " rows";
    // The simulator repeats each reply: the whole burst has left and the
    // repeats are in the frame log too, so that no late list update races
    // the clicks below. (The log keeps its last lines only.)
    int nWanted = std::min(nLog + 2 * nExpected, FRAME_LOG_LIMIT);
    ASSERT_TRUE(CFinderHarness::PumpUntil(
        [&] { return SimBurstsLogged() > nBursts && FrameLogLines(h) >= nWanted; }, 30000))
        << FrameLogLines(h) << " of " << nWanted << " frame log lines";
}

bool IsPppoe(const CameraRecord& r)
{
    return (r.currentStatus == STATUS_ETHERNET_PPPOE || r.currentStatus == STATUS_WIRELESS_PPPOE) &&
           r.userName[0] != '\0' && r.password[0] != '\0';
}

// Indexes of the segment's PPPoE cameras with an account.
std::vector<size_t> PppoeCameras(const SimSegment& segment)
{
    std::vector<size_t> found;
    for (size_t k = 0; k < segment.cameras.size(); ++k)
        if (IsPppoe(segment.cameras[k].record))
            found.push_back(k);
    return found;
}

}  // namespace

// Renaming a PPPoE camera sends its own account back: the camera can still
// reach its provider afterwards.
TEST(AccountsWire, PppoeCameraRenamedKeepsItsAccount)
{
    SimSegment before;
    ASSERT_TRUE(WaitForDump(0, &before));
    std::vector<size_t> pppoe = PppoeCameras(before);
    ASSERT_FALSE(pppoe.empty()) << "the segment has PPPoE cameras";
    CFinderHarness h;
    ASSERT_NO_FATAL_FAILURE(SelectTestAdapter(h));
    FindAll(h, before);

    size_t k = pppoe.front();
    const CameraRecord& was = before.cameras[k].record;
    int nRow = RowOf(h, was.mac);
    ASSERT_GE(nRow, 0);
    h.ClickCamera(nRow);
    EXPECT_EQ(h.Text(IDC_USER_NAME), was.userName);
    h.SetText(IDC_CAMERA_NAME, "Renamed, account kept");
    h.Click(IDC_APPLY);
    ASSERT_EQ(h.View().m_messages.size(), 1u);

    SimSegment after;
    ASSERT_TRUE(WaitForDump(before.nSets + 1, &after));
    EXPECT_EQ(after.nSets, before.nSets + 1);
    const CameraRecord& got = after.cameras[k].record;
    EXPECT_STREQ(got.cameraName, "Renamed, account kept");
    EXPECT_STREQ(got.userName, was.userName) << "the camera keeps its PPPoE user name";
    EXPECT_STREQ(got.password, was.password) << "the camera keeps its PPPoE password";
    EXPECT_EQ(got.currentStatus, was.currentStatus);
}

// An account typed for one camera never reaches another: clicking the other
// camera fills the form with that camera's own account.
TEST(AccountsWire, TypedAccountNeverReachesAnotherCamera)
{
    SimSegment before;
    ASSERT_TRUE(WaitForDump(0, &before));
    std::vector<size_t> pppoe = PppoeCameras(before);
    ASSERT_GE(pppoe.size(), 2u) << "the segment has two PPPoE cameras";
    CFinderHarness h;
    ASSERT_NO_FATAL_FAILURE(SelectTestAdapter(h));
    FindAll(h, before);

    size_t a = pppoe[0], b = pppoe[1];
    int nRowA = RowOf(h, before.cameras[a].record.mac);
    int nRowB = RowOf(h, before.cameras[b].record.mac);
    ASSERT_GE(nRowA, 0);
    ASSERT_GE(nRowB, 0);
    h.ClickCamera(nRowA);
    h.SetText(IDC_USER_NAME, "typed-for-the-first");
    h.SetText(IDC_PASSWORD, "secret-of-the-first");
    h.ClickCamera(nRowB);
    h.Click(IDC_APPLY);
    ASSERT_EQ(h.View().m_messages.size(), 1u);

    SimSegment after;
    ASSERT_TRUE(WaitForDump(before.nSets + 1, &after));
    EXPECT_EQ(after.nSets, before.nSets + 1);
    EXPECT_STREQ(after.cameras[b].record.userName, before.cameras[b].record.userName);
    EXPECT_STREQ(after.cameras[b].record.password, before.cameras[b].record.password);
    EXPECT_STREQ(after.cameras[a].record.userName, before.cameras[a].record.userName);
    EXPECT_STREQ(after.cameras[a].record.password, before.cameras[a].record.password);
    for (const SimCamera& c : after.cameras) {
        EXPECT_STRNE(c.record.password, "secret-of-the-first");
        EXPECT_STRNE(c.record.userName, "typed-for-the-first");
    }
}

// The adapter's link goes down after the cameras were found: "Apply" says
// that nothing was sent, on which adapter and why, and nothing reaches a
// camera; the form keeps what was typed. The link comes back at the end.
TEST(AccountsWire, SetOnAnAdapterWhoseLinkIsDownIsNotSent)
{
    SimSegment before;
    ASSERT_TRUE(WaitForDump(0, &before));
    CFinderHarness h;
    ASSERT_NO_FATAL_FAILURE(SelectTestAdapter(h));
    FindAll(h, before);
    size_t k = FirstWirelessCamera(before);
    ASSERT_LT(k, before.cameras.size());
    int nRow = RowOf(h, before.cameras[k].record.mac);
    ASSERT_GE(nRow, 0);
    h.ClickCamera(nRow);
    h.SetText(IDC_CAMERA_NAME, "Never sent");

    CLinkUpAtEnd linkUp;
    ASSERT_TRUE(SetLink("down")) << "the script did not take the link down";
    h.Click(IDC_APPLY);
    ASSERT_EQ(h.View().m_messages.size(), 1u);
    const std::string& message = h.View().m_messages[0];
    std::printf("The message for a set whose link is down:\n%s\n", message.c_str());
    char szItem[300];
    int nAdapter = h.View().m_scanner.GetSelection();
    std::snprintf(szItem, sizeof(szItem), "\"[%d] %s\"", nAdapter, h.View().m_scanner.GetItem(nAdapter)->pszDisplayName);
    EXPECT_EQ(message.find("The settings could not be sent on the network adapter\n"), 0u) << message;
    EXPECT_NE(message.find(szItem), std::string::npos) << message;
    EXPECT_NE(message.find("nothing was sent"), std::string::npos) << message;
    EXPECT_NE(message.find("Error "), std::string::npos) << message;
    EXPECT_EQ(h.Text(IDC_CAMERA_NAME), "Never sent") << "the form keeps what was typed";

    ASSERT_TRUE(SetLink("up"));
    // Anything still queued on the adapter leaves before a later request:
    // once the simulator has answered a discovery sent now, it has seen it.
    int nBursts = SimBurstsLogged();
    ASSERT_TRUE(h.View().m_scanner.Discover());
    ASSERT_TRUE(CFinderHarness::PumpUntil([&] { return SimBurstsLogged() > nBursts; }, 20000))
        << "the simulator did not answer the discovery after the link came back";
    SimSegment after;
    ASSERT_TRUE(WaitForDump(0, &after));
    EXPECT_EQ(after.nSets, before.nSets) << "no set reached a camera";
    EXPECT_STRNE(after.cameras[k].record.cameraName, "Never sent");
}
