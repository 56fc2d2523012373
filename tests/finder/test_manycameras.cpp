// The camera list with thousands of rows: every row shows its record's
// texts in record order, read the way any program reads a list view's cells,
// and typing in the list finds a row as in any list view.
#include "finderharness.h"
#include "recordtexts.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Camera i of a large segment: a MAC address and an IP address of its own.
std::vector<unsigned char> NumberedCamera(int i)
{
    std::vector<unsigned char> f = DiscoveryReplyFrame(static_cast<unsigned char>(1 + i % 6),
                                                       static_cast<unsigned char>(i & 0xFF),
                                                       static_cast<unsigned char>(i & 0xFF), static_cast<unsigned char>(i % 2),
                                                       80 + i, "numbered");
    f[9] = static_cast<unsigned char>(i >> 8);
    f[20] = static_cast<unsigned char>(i >> 8);
    return f;
}

std::string CellWithBuffer(HWND hList, int nRow, int nColumn, int cchBuffer)
{
    std::vector<char> buffer(static_cast<size_t>(cchBuffer) + 8, '#');
    LVITEMA item;
    std::memset(&item, 0, sizeof(item));
    item.iSubItem = nColumn;
    item.pszText = buffer.data();
    item.cchTextMax = cchBuffer;
    int n = static_cast<int>(::SendMessageA(hList, LVM_GETITEMTEXTA, static_cast<WPARAM>(nRow),
                                            reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(buffer[static_cast<size_t>(cchBuffer)], '#') << "nothing written beyond the buffer";
    std::string text(item.pszText);
    EXPECT_EQ(n, static_cast<int>(text.size()));
    return text;
}

}  // namespace

TEST(ManyCameras, EveryRowShowsItsRecordInOrder)
{
    const int N = 2000;
    CFinderHarness h;
    h.Click(IDC_FIND_CAMERA);
    std::vector<std::vector<unsigned char>> frames;
    for (int i = 0; i < N; ++i)
        frames.push_back(NumberedCamera(i));
    h.DeliverCameras(frames, N);
    ASSERT_EQ(h.View().m_scanner.m_cameras.GetCount(), N);
    for (int i = 0; i < N; ++i) {
        CameraRecord r;
        ASSERT_TRUE(h.View().m_scanner.m_cameras.GetAt(i, &r));
        ASSERT_EQ(r.mac[5], static_cast<unsigned char>(i & 0xFF)) << "records in reply order";
        for (int c = 0; c < CAMERA_COLUMNS; ++c)
            ASSERT_EQ(h.Cell(IDC_CAMERA_LIST, i, c), CameraCellText(r, c)) << "row " << i << " column " << c;
    }
    // A reader with a small buffer gets the start of the cell, as from any
    // list view; there is no row beyond the records.
    HWND hList = h.Item(IDC_CAMERA_LIST);
    EXPECT_EQ(CellWithBuffer(hList, 7, 0, 6), CameraCellText([&] {
                  CameraRecord r;
                  h.View().m_scanner.m_cameras.GetAt(7, &r);
                  return r;
              }(), 0).substr(0, 5));
    EXPECT_EQ(CellWithBuffer(hList, 7, 5, 1), "");
    char szBeyond[16] = "untouched";
    LVITEMA beyond;
    std::memset(&beyond, 0, sizeof(beyond));
    beyond.pszText = szBeyond;
    beyond.cchTextMax = sizeof(szBeyond);
    EXPECT_EQ(::SendMessageA(hList, LVM_GETITEMTEXTA, static_cast<WPARAM>(N), reinterpret_cast<LPARAM>(&beyond)), 0)
        << "no row beyond the records";

    // The selection stays on its camera while more rows arrive.
    h.ClickCamera(N - 1);
    std::string name = h.Text(IDC_CAMERA_NAME);
    h.DeliverCameras({NumberedCamera(N)}, N + 1);
    EXPECT_EQ(h.Selected(IDC_CAMERA_LIST), N - 1);
    EXPECT_EQ(h.Text(IDC_PORT1), std::to_string(80 + N - 1));
    EXPECT_EQ(h.Text(IDC_CAMERA_NAME), name);
}

// Typing the start of a MAC address selects the next row that begins with
// it, and the form follows the selection.
TEST(ManyCameras, TypingFindsTheRow)
{
    CFinderHarness h;
    h.Click(IDC_FIND_CAMERA);
    std::vector<std::vector<unsigned char>> frames;
    for (int i = 0; i < 50; ++i)
        frames.push_back(NumberedCamera(i));
    std::vector<unsigned char> typed = DiscoveryReplyFrame(2, 0x77, 200, 0, 8088, "Typed to");
    typed[6] = 0xAA;  // a station's MAC (0xAB would be a group address)
    frames.push_back(typed);
    h.DeliverCameras(frames, 51);
    h.ClickCamera(3);
    HWND hList = h.Item(IDC_CAMERA_LIST);
    ::SetFocus(hList);
    ::SendMessageA(hList, WM_CHAR, 'a', 1);
    CFinderHarness::PumpPending();
    EXPECT_EQ(h.Selected(IDC_CAMERA_LIST), 50);
    EXPECT_EQ(h.Text(IDC_CAMERA_NAME), "Typed to");
    EXPECT_EQ(h.Text(IDC_PORT1), "8088");
}
