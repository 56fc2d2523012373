/*
 * Times the finder view from inside by overriding its frame and message handlers, noting clock
 * values around the base class calls and passing everything on unchanged. Replies are counted in
 * atomics as frames arrive, while list updates and the button's handler are timed in plain fields
 * on the thread that dispatches messages. The host puts such a view in a real window and drives it
 * through its controls.
 */
#include "benchview.h"

#include "benchclock.h"
#include "cameraframes.h"

#include "controls.h"

#include <commctrl.h>

#include <cstring>

void CBenchView::ResetCounters()
{
    m_nReplies = 0;
    m_nFirstReplyUs = 0;
    m_nLastReplyUs = 0;
    m_nUpdateUs = 0;
    m_nMaxUpdateUs = 0;
    m_nUpdates = 0;
}

void CBenchView::OnFrameReceived(int nLength, const unsigned char* pFrame)
{
    if (IsDiscoverReplyOpcode(FrameOpcode(nLength, pFrame))) {
        int64_t nNow = BenchNowUs();
        // fetch_add returns the count before this reply, so just the first one after a reset sets
        // the first time. The clock was read before the base class handles the frame, which keeps
        // that work out of the figure.
        if (m_nReplies.fetch_add(1) == 0)
            m_nFirstReplyUs = nNow;
        m_nLastReplyUs = nNow;
    }
    CRecordingView::OnFrameReceived(nLength, pFrame);
}

BOOL CBenchView::ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult)
{
    if (uMsg == WM_LISTS_CHANGED) {
        int64_t nStart = BenchNowUs();
        BOOL bHandled = CRecordingView::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult);
        int64_t nSpent = BenchNowUs() - nStart;
        // Updates of 400, 900 and 300 us leave a total of 1600, a maximum of 900 and a count of 3.
        m_nUpdateUs += nSpent;
        if (nSpent > m_nMaxUpdateUs)
            m_nMaxUpdateUs = nSpent;
        ++m_nUpdates;
        return bHandled;
    }
    if (uMsg == WM_COMMAND && LOWORD(wParam) == IDC_FIND_CAMERA && HIWORD(wParam) == BN_CLICKED) {
        // Clearing comes before the send, so a reply arriving while the base handler is still
        // sending counts towards this request.
        ResetCounters();
        m_nRequestUs = BenchNowUs();
        BOOL bHandled = CRecordingView::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult);
        m_nSendUs = BenchNowUs() - m_nRequestUs;
        return bHandled;
    }
    return CRecordingView::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult);
}

namespace {

LRESULT CALLBACK HostProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return ::DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

}  // namespace

CBenchHost::CBenchHost() : m_hParent(nullptr), m_pView(new CBenchView)
{
    WNDCLASSA wc;
    std::memset(&wc, 0, sizeof(wc));
    wc.lpfnWndProc = HostProc;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.lpszClassName = "KestrovaBenchHost";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    ::RegisterClassA(&wc);
    m_hParent = ::CreateWindowExA(0, wc.lpszClassName, "Kestrova bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                  900, 700, nullptr, nullptr, wc.hInstance, nullptr);
    m_pView->Create(m_hParent, 0);
    ::ShowWindow(m_pView->m_hWnd, SW_SHOW);
}

CBenchHost::~CBenchHost()
{
    ::DestroyWindow(m_hParent);  // the view's WM_DESTROY stops the worker
    // The view object must outlive its window, which still delivers messages to it while being
    // destroyed.
    delete m_pView;
}

int CBenchHost::Rows(int nListId) const
{
    return CListView(Item(nListId)).GetItemCount();
}

std::string CBenchHost::Cell(int nListId, int nRow, int nColumn) const
{
    // Zeroed first, so a cell for which nothing is written reads as an empty string.
    char szText[260] = {};
    CListView(Item(nListId)).GetItemText(nRow, nColumn, szText, sizeof(szText));
    return szText;
}

void CBenchHost::SelectAdapter(int nRow)
{
    // CB_SETCURSEL does not notify the parent, so the CBN_SELCHANGE a user's choice would cause is
    // sent by hand; being sent, not posted, it is handled before this returns.
    HWND hCombo = Item(IDC_ADAPTER_COMBO);
    ::SendMessageA(hCombo, CB_SETCURSEL, static_cast<WPARAM>(nRow), 0);
    ::SendMessageA(m_pView->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_ADAPTER_COMBO, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(hCombo));
}
