/*
 * Implements the standard behaviour of a main window: layout, focus, menu prompts, check marks and
 * shutdown. Messages come in through ProcessFrameMessage, whose table hands them to the On...
 * handlers; most of these do their part and then clear bHandled so that processing can go on.
 * CreateFrame comes first, because the status bar is created as a child of m_hWnd. The status bar
 * and the client view are optional, and the handlers check for them before use. Check marks are
 * only recorded in m_menuChecks and reach the menu when a popup opens.
 */
#include "framewindow.h"

#include "module.h"

#include <commctrl.h>

#include <cstring>

namespace {
const char FRAME_CLASS_NAME[] = "KestrovaFrame";
// System-menu commands SC_xxx have their prompts at 0xEF00 + ((SC_xxx - 0xF000) >> 4).
const UINT SYSTEM_PROMPT_BASE = 0xEF00;
}  // namespace

// Keeps one entry per command, so a repeated call changes the stored state instead of adding a
// second one. A popup already open shows the change the next time it opens.
void CMenuChecks::SetCheck(UINT nId, BOOL bChecked)
{
    for (ENTRY& entry : m_entries) {
        if (entry.nId == nId) {
            entry.bChecked = bChecked;
            return;
        }
    }
    m_entries.push_back(ENTRY{nId, bChecked});
}

void CMenuChecks::ApplyTo(HMENU hMenu) const
{
    // The whole list goes to whichever popup opens; for a command that menu does not contain,
    // CheckMenuItem changes nothing.
    for (const ENTRY& entry : m_entries)
        ::CheckMenuItem(hMenu, entry.nId, MF_BYCOMMAND | (entry.bChecked ? MF_CHECKED : MF_UNCHECKED));
}

CFrameWindow::CFrameWindow()
    : m_hWndStatusBar(nullptr), m_hWndClient(nullptr), m_hAccel(nullptr),
      m_bMenuPrompt(FALSE)
{
    m_szIdleText[0] = '\0';
}

HWND CFrameWindow::CreateFrame(const char* pszTitle, HMENU hMenu, DWORD dwStyle, DWORD dwExStyle, HICON hIcon,
                               HICON hIconSmall)
{
    WNDCLASSEXA wc;
    std::memset(&wc, 0, sizeof(wc));
    wc.style = 0;
    // A class background may be a system colour number plus one in place of a brush handle; such a
    // value needs no freeing.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.hIcon = hIcon;
    wc.hIconSm = hIconSmall;
    wc.lpszClassName = FRAME_CLASS_NAME;
    if (RegisterObjectClass(wc) == 0)
        return nullptr;
    // No rectangle: the system's default position and size.
    return Create(FRAME_CLASS_NAME, nullptr, nullptr, pszTitle, dwStyle, dwExStyle, hMenu);
}

BOOL CFrameWindow::CreateSimpleStatusBar(UINT nTextId, DWORD dwStyle, UINT nId)
{
    ::LoadStringA(KGetResourceInstance(), nTextId, m_szIdleText, sizeof(m_szIdleText));
    // Created with no size, since the status bar works out its own place and height when it gets
    // WM_SIZE in UpdateLayout.
    m_hWndStatusBar = ::CreateWindowExA(0, STATUSCLASSNAMEA, m_szIdleText, dwStyle, 0, 0, 0, 0, m_hWnd,
                                        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nId)),
                                        KGetResourceInstance(), nullptr);
    return m_hWndStatusBar != nullptr;
}

void CFrameWindow::UpdateLayout()
{
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    // A hidden bar takes no room. A visible one must get its WM_SIZE before it is measured, or the
    // old rectangle would be used.
    if (m_hWndStatusBar != nullptr && ::IsWindowVisible(m_hWndStatusBar)) {
        ::SendMessageA(m_hWndStatusBar, WM_SIZE, 0, 0);
        RECT rcStatus;
        ::GetWindowRect(m_hWndStatusBar, &rcStatus);
        // Only the height counts, so screen coordinates do no harm: a client area 600 high with a
        // bar of 22 leaves the view 578.
        rc.bottom -= rcStatus.bottom - rcStatus.top;
    }
    if (m_hWndClient != nullptr)
        ::SetWindowPos(m_hWndClient, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CFrameWindow::ProcessFrameMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult)
{
    typedef CMessageTable<CFrameWindow> T;
    static const T::ENTRY s_entries[] = {
        T::Message(WM_SIZE, &CFrameWindow::OnSize),
        T::Message(WM_SETFOCUS, &CFrameWindow::OnSetFocus),
        T::Message(WM_MENUSELECT, &CFrameWindow::OnMenuSelect),
        T::Message(WM_INITMENUPOPUP, &CFrameWindow::OnInitMenuPopup),
        T::Message(WM_DESTROY, &CFrameWindow::OnFrameDestroy),
    };
    return T::Dispatch(this, s_entries, hWnd, uMsg, wParam, lParam, lResult);
}

LRESULT CFrameWindow::OnSize(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    // A minimized frame has no useful client area, so the view keeps its size until the frame is
    // restored.
    if (wParam != SIZE_MINIMIZED)
        UpdateLayout();
    bHandled = FALSE;
    return 0;
}

LRESULT CFrameWindow::OnSetFocus(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // The focus moves on to a visible view; otherwise the message is left for default processing.
    if (m_hWndClient != nullptr && ::IsWindowVisible(m_hWndClient))
        ::SetFocus(m_hWndClient);
    else
        bHandled = FALSE;
    return 0;
}

void CFrameWindow::ShowPrompt(UINT nId, BOOL bSystemMenu)
{
    // Zeroed so that an item without a string, or nId 0, shows an empty prompt rather than the
    // previous one.
    char szText[256] = {};
    UINT nStringId = nId;
    // SC_CLOSE, 0xF060, gives 0xEF00 + (0x60 >> 4) = string 0xEF06.
    if (bSystemMenu && nId >= 0xF000)
        nStringId = SYSTEM_PROMPT_BASE + ((nId - 0xF000) >> 4);
    if (nId != 0 && ::LoadStringA(KGetResourceInstance(), nStringId, szText, sizeof(szText)) > 0) {
        // The prompt is the text before the newline; the short name follows it.
        char* pNewline = std::strchr(szText, '\n');
        if (pNewline != nullptr)
            *pNewline = '\0';
    }
    ::SendMessageA(m_hWndStatusBar, SB_SIMPLE, TRUE, 0);
    ::SendMessageA(m_hWndStatusBar, SB_SETTEXTA, 255 | SBT_NOBORDERS, reinterpret_cast<LPARAM>(szText));
    // Part 255 is the text of simple mode, held apart from the idle text, so OnMenuSelect only has
    // to switch simple mode off to bring that back.
    m_bMenuPrompt = TRUE;
}

LRESULT CFrameWindow::OnMenuSelect(UINT, WPARAM wParam, LPARAM lParam, BOOL& bHandled)
{
    bHandled = FALSE;
    if (m_hWndStatusBar == nullptr)
        return 0;
    UINT uFlags = HIWORD(wParam);
    UINT nId = LOWORD(wParam);
    // Windows reports a closed menu with all flag bits set and no menu handle. This must be tested
    // first, as 0xFFFF would also pass the MF_POPUP test below.
    if (uFlags == 0xFFFF && lParam == 0) {
        // The menu closed: back to the idle text.
        if (m_bMenuPrompt) {
            ::SendMessageA(m_hWndStatusBar, SB_SIMPLE, FALSE, 0);
            m_bMenuPrompt = FALSE;
        }
        return 0;
    }
    // For an item that opens a submenu the low word is a position, not a command, and a separator
    // has no prompt; 0 makes ShowPrompt blank the bar.
    if (uFlags & (MF_POPUP | MF_SEPARATOR))
        nId = 0;
    ShowPrompt(nId, (uFlags & MF_SYSMENU) != 0);
    return 0;
}

LRESULT CFrameWindow::OnInitMenuPopup(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
{
    // Done before the popup is drawn, so the marks are current when it appears.
    m_menuChecks.ApplyTo(reinterpret_cast<HMENU>(wParam));
    bHandled = FALSE;
    return 0;
}

LRESULT CFrameWindow::OnFrameDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    ::PostQuitMessage(1);
    // The quit message is only posted, so the rest of the window's destruction still runs before
    // the message loop ends.
    bHandled = FALSE;
    return 0;
}
