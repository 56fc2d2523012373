/*
 * Drives the finder's window for the wire tests and switches the link under them. The adapter is
 * chosen through the combo box and its notification, and a camera's row is found by comparing the
 * list's first column. Link changes are asked for and confirmed through files next to one base
 * path.
 */
#include "windowwire.h"

#include "recordtexts.h"
#include "wireharness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

void SelectTestAdapter(CFinderHarness& h)
{
    h.View().m_bAssumeReceiving = false;
    int nRow = FindTestAdapter(h.View().m_scanner);
    ASSERT_GE(nRow, 0) << "no adapter for " << TestEnv("KESTROVA_TEST_IFACE");
    // CB_SETCURSEL sends the parent no CBN_SELCHANGE, so the notification is sent by hand; without
    // it the view would not learn of the new row.
    HWND hCombo = h.Item(IDC_ADAPTER_COMBO);
    ::SendMessageA(hCombo, CB_SETCURSEL, static_cast<WPARAM>(nRow), 0);
    ::SendMessageA(h.View().m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_ADAPTER_COMBO, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(hCombo));
    ASSERT_EQ(h.View().m_scanner.GetSelection(), nRow);
}

size_t FirstWirelessCamera(const SimSegment& segment)
{
    size_t k = 0;
    while (k < segment.cameras.size() && segment.cameras[k].record.wifiCapability == 0)
        ++k;
    return k;
}

int RowOf(CFinderHarness& h, const unsigned char* pMac)
{
    std::string mac = FormatMacColons(pMac);
    for (int i = 0; i < h.Rows(IDC_CAMERA_LIST); ++i)
        if (h.Cell(IDC_CAMERA_LIST, i, 0) == mac)
            return i;
    return -1;
}

bool SetLink(const char* pszState)
{
    std::string base = TestEnv("KESTROVA_TEST_LINK");
    if (base.empty())
        return false;
    // An old done file is deleted before the request appears, or it would pass for this request's
    // answer. The text is written under a temporary name and then renamed, so the script never
    // reads half a request.
    std::string request = base + ".request", done = base + ".done", temp = base + ".tmp";
    ::DeleteFileA(done.c_str());
    FILE* pFile = std::fopen(temp.c_str(), "w");
    if (pFile == nullptr)
        return false;
    std::fputs(pszState, pFile);
    std::fclose(pFile);
    if (!::MoveFileExA(temp.c_str(), request.c_str(), MOVEFILE_REPLACE_EXISTING))
        return false;
    return CFinderHarness::PumpUntil(
        [&] { return ::GetFileAttributesA(done.c_str()) != INVALID_FILE_ATTRIBUTES; }, 20000);
}
