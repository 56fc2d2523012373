// The finder view over the driver double: every adapter the machine lists
// can be chosen, and a camera belongs to the adapter it answered on.
#include "driverview.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A camera heard on the adapter row nRow: the worker receives there first.
void FindCameraOn(CFinderHarness& h, int nRow, const std::vector<unsigned char>& reply)
{
    ASSERT_NO_FATAL_FAILURE(ChooseAdapter(h, nRow));
    h.Click(IDC_FIND_CAMERA);
    ASSERT_STREQ(g_fake.Log()->szLastSentDevice, DeviceName(nRow).c_str()) << "the discovery went out there";
    ASSERT_NO_FATAL_FAILURE(DeliverFromDriver(h, reply, 1));
    h.ClickCamera(0);
    ASSERT_TRUE(h.Enabled(IDC_APPLY));
}

}  // namespace

TEST_F(DriverView, TenAdaptersAreAllInTheBoxAndTheLastCanBeUsed)
{
    SetAdapters(10);
    CFinderHarness h;
    HWND hCombo = h.Item(IDC_ADAPTER_COMBO);
    ASSERT_EQ(::SendMessageA(hCombo, CB_GETCOUNT, 0, 0), 10);
    for (int i = 0; i < 10; ++i) {
        char szItem[300] = {};
        ::SendMessageA(hCombo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(szItem));
        EXPECT_EQ(std::string(szItem), "[" + std::to_string(i) + "] Adapter " + std::to_string(i));
    }
    // The ninth and the tenth adapter: found, heard and set there.
    for (int nRow : {8, 9}) {
        ASSERT_NO_FATAL_FAILURE(FindCameraOn(h, nRow, DiscoveryReplyFrame(1, 0x30 + nRow, 40 + nRow, 0)));
        LONG nSends = g_fake.Log()->nSends;
        h.Click(IDC_APPLY);
        ASSERT_EQ(g_fake.Log()->nSends, nSends + 1) << "row " << nRow;
        EXPECT_STREQ(g_fake.Log()->szLastSentDevice, DeviceName(nRow).c_str());
        EXPECT_EQ(g_fake.Log()->lastSent[5], 0x30 + nRow) << "to the camera heard there";
        EXPECT_EQ(h.View().m_messages.back().find(" The setting already changed"), 0u);
    }
}

// Find on adapter A, choose adapter B, press Apply or Submit: the camera is
// not on B, so nothing goes out and the message names both adapters.
TEST_F(DriverView, ACameraIsOnlySetOnTheAdapterItAnsweredOn)
{
    SetAdapters(3);
    struct Case {
        const char* pszWhat;
        int nHeard;
        int nChosen;
        int nButton;
    } cases[] = {
        {"Apply, A then B", 0, 1, IDC_APPLY},
        {"Apply, last then first", 2, 0, IDC_APPLY},
        {"Submit, A then B", 0, 2, IDC_SUBMIT},
        {"Submit, B then A", 1, 0, IDC_SUBMIT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        g_fake.Reset();
        SetAdapters(3);
        CFinderHarness h;
        ASSERT_NO_FATAL_FAILURE(FindCameraOn(h, c.nHeard, DiscoveryReplyFrame(3, 0x44, 44, 1)));
        if (c.nButton == IDC_SUBMIT) {
            h.Click(IDC_SCAN_AP);
            ASSERT_NO_FATAL_FAILURE(DeliverAccessPoints(h, AccessPointListFrame({1}, 1, 0), 1));
            h.ClickAccessPoint(0);
        }
        ASSERT_NO_FATAL_FAILURE(ChooseAdapter(h, c.nChosen));
        LONG nSends = g_fake.Log()->nSends;
        size_t nMessages = h.View().m_messages.size();
        h.Click(c.nButton);
        EXPECT_EQ(g_fake.Log()->nSends, nSends) << "nothing was sent, on any adapter";
        ASSERT_EQ(h.View().m_messages.size(), nMessages + 1);
        const std::string& text = h.View().m_messages.back();
        std::string heard = "[" + std::to_string(c.nHeard) + "] Adapter " + std::to_string(c.nHeard);
        std::string chosen = "[" + std::to_string(c.nChosen) + "] Adapter " + std::to_string(c.nChosen);
        EXPECT_NE(text.find("\"" + heard + "\""), std::string::npos) << text;
        EXPECT_NE(text.find("\"" + chosen + "\""), std::string::npos) << text;
        EXPECT_NE(text.find("nothing was sent"), std::string::npos) << text;

        // Back on the camera's own adapter the same press goes out, there.
        ASSERT_NO_FATAL_FAILURE(ChooseAdapter(h, c.nHeard));
        h.Click(c.nButton);
        ASSERT_EQ(g_fake.Log()->nSends, nSends + 1);
        EXPECT_STREQ(g_fake.Log()->szLastSentDevice, DeviceName(c.nHeard).c_str());
        EXPECT_EQ(g_fake.Log()->lastSent[5], 0x44);
    }
}

// A camera heard again after "Find IP Cam" on the new adapter is that
// adapter's camera.
TEST_F(DriverView, FindingAgainOnTheNewAdapterTakesTheCameraAlong)
{
    SetAdapters(2);
    CFinderHarness h;
    ASSERT_NO_FATAL_FAILURE(FindCameraOn(h, 0, DiscoveryReplyFrame(1, 0x51, 51, 0)));
    ASSERT_NO_FATAL_FAILURE(FindCameraOn(h, 1, DiscoveryReplyFrame(1, 0x51, 51, 0)));
    LONG nSends = g_fake.Log()->nSends;
    h.Click(IDC_APPLY);
    ASSERT_EQ(g_fake.Log()->nSends, nSends + 1);
    EXPECT_STREQ(g_fake.Log()->szLastSentDevice, DeviceName(1).c_str());
}

// Stations that answer discovery from a broadcast, multicast or all-zero MAC
// are no cameras: the shared filter drops them before the list, so no row
// and no Apply can reach them. The worker takes frames in order, so once the
// camera after them shows, they have been handled.
TEST_F(DriverView, RepliesFromGroupAddressesNeverBecomeRows)
{
    SetAdapters(1);
    CFinderHarness h;
    ASSERT_NO_FATAL_FAILURE(ChooseAdapter(h, 0));
    h.Click(IDC_FIND_CAMERA);
    const unsigned char hostile[3][6] = {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                                         {0x01, 0x00, 0x5E, 0x00, 0x00, 0x0A},
                                         {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};
    for (const auto& mac : hostile) {
        std::vector<unsigned char> reply = DiscoveryReplyFrame(1, 0, 66, 0, 80, "innocent");
        std::memcpy(&reply[6], mac, 6);
        g_fake.Deliver(reply.data(), static_cast<DWORD>(reply.size()), 0, 0);
    }
    ASSERT_NO_FATAL_FAILURE(DeliverFromDriver(h, DiscoveryReplyFrame(1, 0x21, 21, 0), 1));
    CFinderHarness::PumpPending();
    ASSERT_EQ(h.Rows(IDC_CAMERA_LIST), 1);
    EXPECT_EQ(h.Cell(IDC_CAMERA_LIST, 0, 0), "00:0C:5A:10:20:21");
    h.ClickCamera(0);
    LONG nSends = g_fake.Log()->nSends;
    h.Click(IDC_APPLY);
    ASSERT_EQ(g_fake.Log()->nSends, nSends + 1);
    EXPECT_EQ(g_fake.Log()->lastSent[0], 0x00) << "to the camera, never to a group address";
    EXPECT_EQ(g_fake.Log()->lastSent[5], 0x21);
}
