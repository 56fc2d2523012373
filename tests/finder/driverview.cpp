#include "driverview.h"

#include "rawio.h"

#include <commctrl.h>
#include <objbase.h>

#include <cstdio>
#include <string>

void SetAdapters(int nCount)
{
    FAKE_CONFIG* pConfig = g_fake.Config();
    pConfig->nAdapters = nCount;
    for (int i = 0; i < nCount; ++i) {
        std::snprintf(pConfig->szLabel[i], FAKE_MAX_TEXT, "Adapter %d", i);
        std::snprintf(pConfig->szDeviceName[i], FAKE_MAX_TEXT, "%s", DeviceName(i).c_str());
    }
}

std::string DeviceName(int nRow)
{
    char szName[64];
    std::snprintf(szName, sizeof(szName), "\\Device\\FAKE_{%04d}", nRow);
    return szName;
}

namespace {

// What the driver double and the view saw, for a failure that would otherwise
// say only that a wait ran out: whether the worker opened the adapter and
// posted its reads, whether the request left, and what the user was told.
std::string WhatHappened(CFinderHarness& h)
{
    const FAKE_LOG* pLog = g_fake.Log();
    std::string text = "driver: opens " + std::to_string(pLog->nOpens) + ", closes " +
                       std::to_string(pLog->nCloses) + ", reads posted " + std::to_string(pLog->nPosts) +
                       ", waiting " + std::to_string(g_fake.Pending()) + ", filters set " +
                       std::to_string(pLog->nFilters) + ", frames sent " + std::to_string(pLog->nSends) +
                       "; messages shown: " + std::to_string(h.View().m_messages.size());
    for (const std::string& message : h.View().m_messages)
        text += "\n  " + message;
    return text;
}

}  // namespace

void ChooseAdapter(CFinderHarness& h, int nRow)
{
    HWND hCombo = h.Item(IDC_ADAPTER_COMBO);
    if (::SendMessageA(hCombo, CB_GETCURSEL, 0, 0) != nRow) {
        ::SendMessageA(hCombo, CB_SETCURSEL, static_cast<WPARAM>(nRow), 0);
        ::SendMessageA(h.View().m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_ADAPTER_COMBO, CBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(hCombo));
        CFinderHarness::PumpPending();
    }
    ASSERT_EQ(h.View().m_scanner.GetSelection(), nRow);
    DWORD dwError = 0;
    ASSERT_EQ(h.View().m_scanner.EnsureReceiving(20000, &dwError), RECEIVE_READY)
        << "error " << dwError << "; " << WhatHappened(h);
    ASSERT_EQ(h.View().m_scanner.GetWorkerAdapter(), nRow);
}

void DeliverFromDriver(CFinderHarness& h, const std::vector<unsigned char>& frame, int nRows)
{
    g_fake.Deliver(frame.data(), static_cast<DWORD>(frame.size()), 0, 0);
    ASSERT_TRUE(CFinderHarness::PumpUntil([&] { return h.Rows(IDC_CAMERA_LIST) == nRows; }, 20000))
        << "rows: " << h.Rows(IDC_CAMERA_LIST) << "; " << WhatHappened(h);
}

void DeliverAccessPoints(CFinderHarness& h, const std::vector<unsigned char>& frame, int nRows)
{
    g_fake.Deliver(frame.data(), static_cast<DWORD>(frame.size()), 0, 0);
    ASSERT_TRUE(CFinderHarness::PumpUntil([&] { return h.Rows(IDC_AP_LIST) == nRows; }, 20000))
        << "rows: " << h.Rows(IDC_AP_LIST) << "; " << WhatHappened(h);
}

// The view's tests over the driver double run only against the double that
// sits beside them as W32N55.dll, with COM and the common controls as the
// program has them.
int main(int argc, char** argv)
{
    ::CoInitialize(nullptr);
    INITCOMMONCONTROLSEX iccx = {sizeof(iccx), ICC_COOL_CLASSES | ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&iccx);
    testing::InitGoogleTest(&argc, argv);
    if (!g_fake.Bind()) {
        std::fprintf(stderr, "the W32N55.dll beside the program is not the test double\n");
        return 2;
    }
    int result = RUN_ALL_TESTS();
    ::CoUninitialize();
    return result;
}
