// The camera and access-point lists as replies arrive, the settings fields a
// camera click fills, and the frame log.
#include "finderharness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

// Six replies carry the statuses 1 to 6, so one pass checks each name in the status column along
// with the MAC, address, netmask, gateway and YES/NO columns. Rows are compared by index, so the
// test also relies on cameras being listed in the order their replies arrive.
TEST(Lists, CameraRowsAndTheirTexts)
{
    CFinderHarness h;
    // Replies count only after this click; NothingHappensBeforeTheFirstFind holds the opposite
    // case.
    h.Click(IDC_FIND_CAMERA);
    std::vector<std::vector<unsigned char>> frames;
    // One number drives the status, the last MAC byte, the last address byte (10 + s) and the
    // YES/NO flag, which is set for odd s. The expected row can therefore be worked out from its
    // index alone.
    for (unsigned char s = 1; s <= 6; ++s)
        frames.push_back(DiscoveryReplyFrame(s, s, static_cast<unsigned char>(10 + s), s % 2));
    h.DeliverCameras(frames, 6);
    const char* const statusNames[] = {"Ethernet_Manual", "Ethernet_DHCP",  "Wireless_Manual",
                                       "Wireless_DHCP",   "Ethernet_PPPOE", "Wireless_PPPOE"};
    for (int i = 0; i < 6; ++i) {
        char szMac[32];
        std::snprintf(szMac, sizeof(szMac), "00:0C:5A:10:20:%02X", i + 1);
        EXPECT_EQ(h.Cell(IDC_CAMERA_LIST, i, 0), szMac);
        EXPECT_EQ(h.Cell(IDC_CAMERA_LIST, i, 1), "192.168.7." + std::to_string(11 + i));
        EXPECT_EQ(h.Cell(IDC_CAMERA_LIST, i, 2), "255.255.255.0");
        EXPECT_EQ(h.Cell(IDC_CAMERA_LIST, i, 3), "192.168.7.1");
        EXPECT_EQ(h.Cell(IDC_CAMERA_LIST, i, 4), (i + 1) % 2 ? "YES" : "NO");
        EXPECT_EQ(h.Cell(IDC_CAMERA_LIST, i, 5), statusNames[i]);
    }
}

// Two identical replies make one row. A reply with the same MAC but another status and address
// makes a second row instead of changing the first, so the MAC alone does not identify a record.
TEST(Lists, DuplicatesAndMovedCameras)
{
    CFinderHarness h;
    h.Click(IDC_FIND_CAMERA);
    h.DeliverCameras({DiscoveryReplyFrame(1, 1, 10, 0), DiscoveryReplyFrame(1, 1, 10, 0)}, 1);
    h.DeliverCameras({DiscoveryReplyFrame(2, 1, 99, 0)}, 2);
    EXPECT_EQ(h.Cell(IDC_CAMERA_LIST, 1, 1), "192.168.7.99");
    EXPECT_EQ(h.Cell(IDC_CAMERA_LIST, 0, 5), "Ethernet_Manual") << "the first record is never updated";
}

// Both kinds of reply arrive with no search started. Neither list, nor the scanner's own records,
// nor the frame log may take anything from them.
TEST(Lists, NothingHappensBeforeTheFirstFind)
{
    CFinderHarness h;
    h.Deliver(DiscoveryReplyFrame(1, 1, 10, 0));
    h.Deliver(AccessPointListFrame({1, 2}));
    CFinderHarness::PumpPending();
    EXPECT_EQ(h.Rows(IDC_CAMERA_LIST), 0);
    EXPECT_EQ(h.Rows(IDC_AP_LIST), 0);
    EXPECT_EQ(h.View().m_scanner.m_cameras.GetCount(), 0);
    EXPECT_EQ(::SendMessageA(h.Item(IDC_FRAME_LOG), LB_GETCOUNT, 0, 0), 0);
}

// The selection must survive both kinds of later reply: one that appends a row and one that
// repeats a known record. The name field is checked too, since it shows whether the form still
// belongs to the selected row.
TEST(Lists, RepliesKeepTheSelectionOnItsCamera)
{
    CFinderHarness h;
    h.Click(IDC_FIND_CAMERA);
    h.DeliverCameras({DiscoveryReplyFrame(3, 1, 10, 1, 8080, "Porch")}, 1);
    h.ClickCamera(0);
    EXPECT_EQ(h.Text(IDC_CAMERA_NAME), "Porch");
    EXPECT_EQ(h.Text(IDC_PORT1), "8080");
    EXPECT_EQ(h.Text(IDC_PORT2), "554");

    // A new camera is appended below: the selection stays on the first.
    h.DeliverCameras({DiscoveryReplyFrame(1, 2, 11, 0, 80, "Gate")}, 2);
    EXPECT_EQ(h.Selected(IDC_CAMERA_LIST), 0);
    EXPECT_EQ(h.Text(IDC_CAMERA_NAME), "Porch");

    // A reply that duplicates a record changes no row and no selection.
    h.ClickCamera(1);
    // A duplicate leaves the row count as it was, so that count cannot tell when the reply has
    // been handled. The frame log still gains a line for it, and the wait below uses that as its
    // signal.
    int nLog = static_cast<int>(::SendMessageA(h.Item(IDC_FRAME_LOG), LB_GETCOUNT, 0, 0));
    h.Deliver(DiscoveryReplyFrame(1, 2, 11, 0, 80, "Gate"));
    ASSERT_TRUE(CFinderHarness::PumpUntil(
        [&] { return ::SendMessageA(h.Item(IDC_FRAME_LOG), LB_GETCOUNT, 0, 0) == nLog + 1; }));
    EXPECT_EQ(h.Selected(IDC_CAMERA_LIST), 1);
    EXPECT_EQ(h.Text(IDC_CAMERA_NAME), "Gate");
}

// Each camera has its own name, port and MAC byte, so a form still filled from the previous row
// would fail at least one check.
TEST(Lists, KeyboardSelectionFillsTheFormAsAClickDoes)
{
    CFinderHarness h;
    h.Click(IDC_FIND_CAMERA);
    h.DeliverCameras({DiscoveryReplyFrame(1, 1, 10, 0, 80, "Porch"), DiscoveryReplyFrame(2, 2, 11, 1, 81, "Gate"),
                      DiscoveryReplyFrame(5, 3, 12, 0, 82, "Yard")},
                     3);
    h.ClickCamera(0);
    ASSERT_EQ(h.Text(IDC_CAMERA_NAME), "Porch");

    // The steps form one walk from row 0: down to 1, end to 2, up to 1, home to 0. Each starts
    // where the one before it ended and lands on a different row, so their order matters.
    struct Step {
        WPARAM vk;
        int nRow;
        const char* pszName;
        const char* pszPort;
    } steps[] = {
        {VK_DOWN, 1, "Gate", "81"}, {VK_END, 2, "Yard", "82"}, {VK_UP, 1, "Gate", "81"}, {VK_HOME, 0, "Porch", "80"},
    };
    for (const Step& step : steps) {
        h.KeyInList(IDC_CAMERA_LIST, step.vk);
        // A wrong row ends the test here, because the remaining steps would start from the wrong
        // place.
        ASSERT_EQ(h.Selected(IDC_CAMERA_LIST), step.nRow) << "key " << step.vk;
        EXPECT_EQ(h.Text(IDC_CAMERA_NAME), step.pszName) << "key " << step.vk;
        EXPECT_EQ(h.Text(IDC_PORT1), step.pszPort) << "key " << step.vk;
        char szMac[SCANF_TEXT_SIZE] = {};
        h.View().m_editMac.GetValues(1, szMac);
        char szWant[32];
        // The masked edit returns the MAC with blanks around the colons, unlike the list column.
        // Row 1 gives "00 : 0C : 5A : 10 : 20 : 02".
        std::snprintf(szWant, sizeof(szWant), "00 : 0C : 5A : 10 : 20 : %02X", step.nRow + 1);
        EXPECT_STREQ(szMac, szWant) << "key " << step.vk;
    }
    // Row 1 is wireless: the keyboard enables the wireless form as a click would.
    h.KeyInList(IDC_CAMERA_LIST, VK_DOWN);
    EXPECT_TRUE(h.Enabled(IDC_SUBMIT));
    EXPECT_TRUE(h.Checked(1048)) << "status 2 is Ethernet with DHCP";
}

TEST(Lists, CameraClickFillsTheFields)
{
    CFinderHarness h;
    h.Click(IDC_FIND_CAMERA);
    h.DeliverCameras({DiscoveryReplyFrame(2, 0xAB, 77, 0, 554, "Yard")}, 1);
    h.ClickCamera(0);

    char szMac[SCANF_TEXT_SIZE] = {};
    // GetValues returns the number of fields it read: the MAC comes back as one text, the IP
    // address below as four numbers.
    EXPECT_EQ(h.View().m_editMac.GetValues(1, szMac), 1);
    EXPECT_STREQ(szMac, "00 : 0C : 5A : 10 : 20 : AB");
    int ip[4], mask[4], gw[4];
    EXPECT_EQ(h.View().m_editIp.GetValues(1, &ip[0], &ip[1], &ip[2], &ip[3]), 4);
    EXPECT_EQ(ip[0], 192);
    EXPECT_EQ(ip[3], 77);
    h.View().m_editNetMask.GetValues(1, &mask[0], &mask[1], &mask[2], &mask[3]);
    EXPECT_EQ(mask[0], 255);
    EXPECT_EQ(mask[3], 0);
    h.View().m_editGateway.GetValues(1, &gw[0], &gw[1], &gw[2], &gw[3]);
    EXPECT_EQ(gw[3], 1);
    EXPECT_EQ(h.Text(IDC_CAMERA_NAME), "Yard");
    EXPECT_TRUE(h.Checked(1058));
    EXPECT_TRUE(h.Checked(1048));
}

// Statuses 0 and 7 match no radio buttons, so a click on such a row must leave the addressing and
// interface choice as the previous camera set it.
TEST(Lists, StatusOutsideTheTableKeepsTheRadioButtons)
{
    CFinderHarness h;
    h.Click(IDC_FIND_CAMERA);
    std::vector<unsigned char> status6 = DiscoveryReplyFrame(6, 1, 10, 1);
    h.DeliverCameras({status6}, 1);
    // The scanner accepts no reply with status 0 or 7; records with them are
    // appended directly, to show what the view does with such a record.
    CameraRecord odd;
    // Zeroing first gives the fields not set below a known value. The second record is copied from
    // this one and differs only in its last MAC byte and status.
    std::memset(&odd, 0, sizeof(odd));
    odd.mac[5] = 9;
    odd.currentStatus = 7;
    h.View().m_scanner.m_cameras.Append(odd);
    CameraRecord zero = odd;
    zero.mac[5] = 10;
    zero.currentStatus = 0;
    h.View().m_scanner.m_cameras.Append(zero);
    h.DeliverCameras({DiscoveryReplyFrame(6, 1, 10, 1)}, 3);  // a duplicate brings the list up to date
    EXPECT_EQ(h.Cell(IDC_CAMERA_LIST, 1, 5), "Unknown (7)");

    for (int row : {1, 2}) {
        // Going back to the status 6 camera before each odd row puts 1059 and 1049 in place again,
        // so the checks for row 2 do not depend on what row 1 did.
        h.ClickCamera(0);
        EXPECT_TRUE(h.Checked(1059));
        EXPECT_TRUE(h.Checked(1049));
        h.ClickCamera(row);
        EXPECT_TRUE(h.Checked(1059)) << "row " << row;
        EXPECT_TRUE(h.Checked(1049)) << "row " << row;
        EXPECT_FALSE(h.Checked(1058));
        // The fields follow the addressing left checked: PPPoE.
        EXPECT_FALSE(h.Enabled(1011)) << "row " << row;
        EXPECT_TRUE(h.Enabled(1042)) << "row " << row;
    }
}

// Five entries in two frames make three rows: access point 1 repeats within the first frame and 2
// appears in both.
TEST(Lists, AccessPointRowsMergeAndCount)
{
    CFinderHarness h;
    h.Click(IDC_FIND_CAMERA);
    h.DeliverCameras({DiscoveryReplyFrame(3, 1, 10, 1)}, 1);
    h.ClickCamera(0);
    h.Click(IDC_SCAN_AP);
    h.Deliver(AccessPointListFrame({1, 2, 1}, 1, 2, 128));
    h.Deliver(AccessPointListFrame({2, 3}, 0, 7, 1));
    ASSERT_TRUE(CFinderHarness::PumpUntil([&] { return h.Rows(IDC_AP_LIST) == 3; }));
    EXPECT_EQ(h.Text(1075), "3");
    EXPECT_EQ(h.Cell(IDC_AP_LIST, 0, 0), "net-01");
    EXPECT_EQ(h.Cell(IDC_AP_LIST, 0, 1), "6");
    EXPECT_EQ(h.Cell(IDC_AP_LIST, 0, 2), "Infrastructure");
    EXPECT_EQ(h.Cell(IDC_AP_LIST, 0, 3), "WPA/WPA2");
    EXPECT_EQ(h.Cell(IDC_AP_LIST, 0, 4), "AA:00:00:00:00:01");
    // The signal byte is shown as a percentage: 128 gives 50%, while the 1 sent for net-03 comes
    // out as 0%.
    EXPECT_EQ(h.Cell(IDC_AP_LIST, 0, 5), "50%");
    EXPECT_EQ(h.Cell(IDC_AP_LIST, 2, 2), "Ad-Hoc");
    EXPECT_EQ(h.Cell(IDC_AP_LIST, 2, 3), "");
    EXPECT_EQ(h.Cell(IDC_AP_LIST, 2, 5), "0%");
    EXPECT_EQ(h.Rows(IDC_CAMERA_LIST), 1) << "an access-point list leaves the camera list alone";

    // A new access-point scan empties the list at once; the count waits for the first answer.
    h.Click(IDC_SCAN_AP);
    EXPECT_EQ(h.Rows(IDC_AP_LIST), 0);
    EXPECT_EQ(h.Text(1075), "3");
    h.Deliver(AccessPointListFrame({}));
    // The list is already empty at this point, so only the count changing from 3 to 0 shows that
    // the empty answer was handled.
    ASSERT_TRUE(CFinderHarness::PumpUntil([&] { return h.Text(1075) == "0"; }));
}

TEST(Lists, FrameLogLines)
{
    CFinderHarness h;
    h.Click(IDC_FIND_CAMERA);
    h.DeliverCameras({DiscoveryReplyFrame(1, 1, 10, 0)}, 1);
    HWND hLog = h.Item(IDC_FRAME_LOG);
    ASSERT_TRUE(CFinderHarness::PumpUntil([&] { return ::SendMessageA(hLog, LB_GETCOUNT, 0, 0) == 1; }));
    char szLine[256] = {};
    ::SendMessageA(hLog, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(szLine));
    std::string line = szLine;
    // A line is a four-character prefix and a blank, then three characters (two hex digits and a
    // blank) for each of 42 bytes: 5 + 126 = 131.
    EXPECT_EQ(line.size(), 5u + 42u * 3u);
    EXPECT_EQ(line.substr(0, 23), "0155 FF FF FF FF FF FF ");
}

// 300 more frames are sent than the log holds, so the oldest lines have to go while the newest
// stays last.
TEST(Lists, FrameLogKeepsTheNewestLines)
{
    CFinderHarness h;
    h.Click(IDC_FIND_CAMERA);
    std::vector<unsigned char> frame = DiscoveryReplyFrame(1, 1, 10, 0);
    for (int i = 0; i < FRAME_LOG_LIMIT + 300; ++i) {
        frame[21] = static_cast<unsigned char>(i);  // another IP each time, so the length byte moves on
        // Both changed bytes repeat after 256 rounds. Later frames are exact duplicates, which is
        // why the camera list stops at 256 rows while the log goes on taking lines.
        frame[0] = static_cast<unsigned char>(i & 0xFF);
        h.Deliver(frame);
    }
    HWND hLog = h.Item(IDC_FRAME_LOG);
    ASSERT_TRUE(CFinderHarness::PumpUntil([&] { return h.Rows(IDC_CAMERA_LIST) == 256; }));
    EXPECT_EQ(::SendMessageA(hLog, LB_GETCOUNT, 0, 0), FRAME_LOG_LIMIT);
    char szLine[256] = {};
    ::SendMessageA(hLog, LB_GETTEXT, FRAME_LOG_LIMIT - 1, reinterpret_cast<LPARAM>(szLine));
    char szExpected[16];
    // The loop's last i is FRAME_LOG_LIMIT + 299, and its low byte is the first byte of the last
    // frame. Eight characters cover the prefix and that byte.
    std::snprintf(szExpected, sizeof(szExpected), "0155 %02X ", (FRAME_LOG_LIMIT + 299) & 0xFF);
    EXPECT_EQ(std::string(szLine).substr(0, 8), szExpected) << "the last line is the newest frame";
}

// CB_SETCURSEL sends no CBN_SELCHANGE to the parent, so the test sends the notification itself to
// run the view's handler. The final delivery shows that replies are still appended to the kept
// list after the change.
TEST(Lists, AdapterChangeKeepsTheLists)
{
    CFinderHarness h;
    h.Click(IDC_FIND_CAMERA);
    h.DeliverCameras({DiscoveryReplyFrame(1, 1, 10, 0)}, 1);
    HWND hCombo = h.Item(IDC_ADAPTER_COMBO);
    ::SendMessageA(hCombo, CB_SETCURSEL, 0, 0);
    ::SendMessageA(h.View().m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_ADAPTER_COMBO, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(hCombo));
    CFinderHarness::PumpPending();
    EXPECT_EQ(h.Rows(IDC_CAMERA_LIST), 1);
    h.DeliverCameras({DiscoveryReplyFrame(1, 2, 11, 0)}, 2);
}

// Items must stand in the scanner's order, as the bracketed number is the adapter's index there.
// The first adapter is preselected; on a machine with none, the box reports CB_ERR.
TEST(Lists, AdapterComboShowsIndexAndLabel)
{
    CFinderHarness h;
    HWND hCombo = h.Item(IDC_ADAPTER_COMBO);
    int nCount = static_cast<int>(::SendMessageA(hCombo, CB_GETCOUNT, 0, 0));
    EXPECT_EQ(nCount, h.View().m_scanner.GetCount());
    for (int i = 0; i < nCount; ++i) {
        char szItem[300] = {};
        ::SendMessageA(hCombo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(szItem));
        EXPECT_EQ(std::string(szItem), "[" + std::to_string(i) + "] " + h.View().m_scanner.GetItem(i)->pszDisplayName);
    }
    EXPECT_EQ(::SendMessageA(hCombo, CB_GETCURSEL, 0, 0), nCount > 0 ? 0 : CB_ERR);
}
