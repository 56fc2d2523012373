/*
 * Hosts a recording finder view in a real window and lets tests play both the user and the
 * scanner's worker. User actions are sent as window messages, after which the queue is pumped, so
 * that work the view posted to itself has run when the helper returns. Frames go straight into the
 * scanner's OnFrame, and tests then pump until the lists show the result. Harnesses share one host
 * window but each owns its view. Pumping reaches only the calling thread's windows, so a harness
 * must be used on the thread that built it.
 */
#include "finderharness.h"

#include "controls.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

LRESULT CALLBACK ParentProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return ::DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

// One top-level host window for the whole run: destroying a top-level
// window is slow under a virtual display without a window manager.
HWND MakeParent()
{
    // Stays null when creation fails, so the next harness tries again. A handle whose window has
    // gone also leads to a new one; registering the class a second time then fails harmlessly.
    static HWND s_hParent = nullptr;
    if (s_hParent != nullptr && ::IsWindow(s_hParent))
        return s_hParent;
    WNDCLASSA wc;
    std::memset(&wc, 0, sizeof(wc));
    wc.lpfnWndProc = ParentProc;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.lpszClassName = "FinderTestParent";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    ::RegisterClassA(&wc);
    s_hParent = ::CreateWindowExA(0, "FinderTestParent", "finder test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 900,
                                  700, nullptr, nullptr, wc.hInstance, nullptr);
    return s_hParent;
}

}  // namespace

CFinderHarness::CFinderHarness() : m_hParent(MakeParent()), m_pView(new CRecordingView)
{
    m_pView->Create(m_hParent, 0);
    // A verification asks the camera again every round; a test that counts
    // the frames sent after an Apply would count those rounds too, as soon as
    // a slow machine (emulation) stretches it past one round. Tests of the
    // verification set their own times.
    m_pView->m_verifier.SetTimes(VERIFY_TIMEOUT_MS, 10 * VERIFY_TIMEOUT_MS);
    ::ShowWindow(m_pView->m_hWnd, SW_SHOW);
    PumpPending();
}

CFinderHarness::~CFinderHarness()
{
    ::DestroyWindow(m_pView->m_hWnd);  // the view stops its worker as its dialog goes
    // Drains what the destruction left in the queue while the C++ object still exists; the delete
    // must come last.
    PumpPending();
    delete m_pView;
}

HWND CFinderHarness::Item(int nId) const
{
    return ::GetDlgItem(m_pView->m_hWnd, nId);
}

void CFinderHarness::PumpPending()
{
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

// The condition is tested after each pumping and before the clock, so it gets at least one try
// even with a zero bound. The unsigned difference survives the tick counter's wrap: from
// 0xFFFFFFF0 to 0x10 is 32 ms. Each wait ends after 20 ms at the latest, so a change made by
// another thread without a message is noticed too.
bool CFinderHarness::PumpUntil(const std::function<bool()>& pred, DWORD dwTimeoutMs)
{
    DWORD dwStart = ::GetTickCount();
    for (;;) {
        PumpPending();
        if (pred())
            return true;
        if (::GetTickCount() - dwStart > dwTimeoutMs)
            return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

void CFinderHarness::Click(int nId)
{
    // BM_CLICK makes a radio button check itself first, as a mouse click does.
    ::SendMessageA(Item(nId), BM_CLICK, 0, 0);
    PumpPending();
}

// Setting the item state from code produces no NM_CLICK, so the notification is built by hand and
// sent to the view, after the selection is in place for its handler to read.
void CFinderHarness::NotifyListClick(int nListId, int nRow)
{
    HWND hList = Item(nListId);
    LVITEMA state;
    std::memset(&state, 0, sizeof(state));
    // With the state bits zero, this mask and row -1 clear selection and focus from every row.
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageA(hList, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
    if (nRow >= 0) {
        state.state = LVIS_SELECTED | LVIS_FOCUSED;
        ::SendMessageA(hList, LVM_SETITEMSTATE, static_cast<WPARAM>(nRow), reinterpret_cast<LPARAM>(&state));
    }
    NMITEMACTIVATE click;
    std::memset(&click, 0, sizeof(click));
    click.hdr.hwndFrom = hList;
    click.hdr.idFrom = static_cast<UINT_PTR>(nListId);
    click.hdr.code = NM_CLICK;
    // With -1 nothing is selected and the view sees a click beside the rows.
    click.iItem = nRow;
    ::SendMessageA(m_pView->m_hWnd, WM_NOTIFY, static_cast<WPARAM>(nListId), reinterpret_cast<LPARAM>(&click));
    PumpPending();
}

void CFinderHarness::ClickCamera(int nRow)
{
    NotifyListClick(IDC_CAMERA_LIST, nRow);
}

void CFinderHarness::ClickAccessPoint(int nRow)
{
    NotifyListClick(IDC_AP_LIST, nRow);
}

void CFinderHarness::Command(int nId)
{
    ::SendMessageA(m_pView->m_hWnd, WM_COMMAND, MAKEWPARAM(nId, BN_CLICKED), reinterpret_cast<LPARAM>(Item(nId)));
    PumpPending();
}

void CFinderHarness::KeyInList(int nListId, WPARAM vk)
{
    // The keys are sent, not posted, so they skip TranslateMessage and yield no WM_CHAR. The
    // key-up value 0xC0000001 is a repeat count of 1 with the "was down" and "released" bits set.
    HWND hList = Item(nListId);
    ::SetFocus(hList);
    ::SendMessageA(hList, WM_KEYDOWN, vk, 1);
    ::SendMessageA(hList, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
    PumpPending();
}

int CFinderHarness::Selected(int nListId) const
{
    return CListView(Item(nListId)).GetSelectedIndex();
}

int CFinderHarness::Rows(int nListId) const
{
    return CListView(Item(nListId)).GetItemCount();
}

std::string CFinderHarness::Cell(int nListId, int nRow, int nColumn) const
{
    char szText[260] = {};
    CListView(Item(nListId)).GetItemText(nRow, nColumn, szText, sizeof(szText));
    return szText;
}

std::string CFinderHarness::Text(int nId) const
{
    char szText[512] = {};
    ::GetWindowTextA(Item(nId), szText, sizeof(szText));
    return szText;
}

void CFinderHarness::Deliver(const std::vector<unsigned char>& frame)
{
    // The copy keeps the caller's frame unchanged, so a test can deliver it again.
    std::vector<unsigned char> copy(frame);
    m_pView->m_scanner.OnFrame(static_cast<int>(copy.size()), copy.data());
}

void CFinderHarness::DeliverCameras(const std::vector<std::vector<unsigned char>>& frames, int nRows)
{
    for (const auto& frame : frames)
        Deliver(frame);
    // A failed ASSERT leaves only this function; the calling test goes on unless it checks for the
    // failure.
    ASSERT_TRUE(PumpUntil([&] { return Rows(IDC_CAMERA_LIST) == nRows; })) << "rows: " << Rows(IDC_CAMERA_LIST);
}

std::vector<unsigned char> DiscoveryReplyFrame(unsigned char status, unsigned char macLast, unsigned char ipLast,
                                               unsigned char wifi, int port1, const char* pszName)
{
    std::vector<unsigned char> f(155, 0);
    std::memset(f.data(), 0xFF, 6);
    const unsigned char mac[6] = {0x00, 0x0C, 0x5A, 0x10, 0x20, macLast};
    std::memcpy(&f[6], mac, 6);
    f[12] = 0x23;
    f[13] = 0x2A;
    f[14] = 0x90;
    f[15] = 0x23;
    f[16] = 0x2A;
    // Status goes in the high half: 1 gives 0x12, which the Apply tests see as manual addressing,
    // and 2 gives 0x22, seen as DHCP.
    f[17] = static_cast<unsigned char>((status << 4) | 0x02);
    // Address, mask and gateway, at bytes 18, 22 and 26. The name servers from byte 30 stay zero
    // unless a test patches them.
    const unsigned char addr[12] = {192, 168, 7, ipLast, 255, 255, 255, 0, 192, 168, 7, 1};
    std::memcpy(&f[18], addr, 12);
    // Low byte first: port 8080 (0x1F90) is stored as 0x90, 0x1F.
    f[42] = static_cast<unsigned char>(port1 & 0xFF);
    f[43] = static_cast<unsigned char>((port1 >> 8) & 0xFF);
    f[44] = 0x2A;
    f[45] = 0x02;
    f[46] = wifi;
    // A name of 32 characters fills bytes 57 to 88 without a terminator from strncpy; byte 89,
    // still zero, ends it.
    std::strncpy(reinterpret_cast<char*>(&f[57]), pszName, 32);
    return f;
}

std::vector<unsigned char> AccessPointListFrame(const std::vector<unsigned char>& macLasts, unsigned char mode,
                                                unsigned char encrypt, unsigned char signal)
{
    // A 19-byte head and 43 bytes per entry: two entries make 105 bytes, the second starting at
    // 62. An empty list is just the head with a zero count.
    std::vector<unsigned char> f(19 + 43 * macLasts.size(), 0);
    f[12] = 0x23;
    f[13] = 0x2A;
    f[17] = 0x15;
    f[18] = static_cast<unsigned char>(macLasts.size());
    for (size_t i = 0; i < macLasts.size(); ++i) {
        unsigned char* e = &f[19 + 43 * i];
        e[0] = 0xAA;
        e[5] = macLasts[i];
        e[6] = mode;
        e[7] = encrypt;
        e[8] = signal;
        e[9] = 6;
        // The 33 bytes from offset 10 reach exactly to the entry's end; 0x0A gives "net-0A".
        std::snprintf(reinterpret_cast<char*>(e + 10), 33, "net-%02X", macLasts[i]);
    }
    return f;
}

std::vector<unsigned char> SetReplyFrame()
{
    std::vector<unsigned char> f(60, 0);
    f[12] = 0x23;
    f[13] = 0x2A;
    f[17] = 0x04;
    return f;
}

