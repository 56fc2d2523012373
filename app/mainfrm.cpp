/*
 * Builds the main window from its resources and routes its messages and commands. Creating the
 * window runs OnCreate, which makes the status bar, then the finder view, and then registers the
 * frame as a filter with the message loop. From then on the loop offers messages to
 * PreTranslateMessage, which tries the accelerators before the view's dialog navigation, until
 * OnFrameDestroyed takes the filter out again.
 */
#include "mainfrm.h"

#include "aboutdlg.h"
#include "module.h"
#include "resource.h"
#include "trace.h"

#include <commctrl.h>

CMainFrame::CMainFrame()
{
    // The View menu's two items show checked; there is no toolbar to hide.
    m_menuChecks.SetCheck(ID_VIEW_TOOLBAR, TRUE);
    m_menuChecks.SetCheck(ID_VIEW_STATUS_BAR, TRUE);
}

BOOL CMainFrame::ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult)
{
    typedef CMessageTable<CMainFrame> T;
    // The chain entry hands on to ProcessFrameMessage, so the frame's general handling stays
    // behind the entries above it.
    static const T::ENTRY s_entries[] = {
        T::Message(WM_CREATE, &CMainFrame::OnCreate),
        T::Message(WM_DESTROY, &CMainFrame::OnFrameDestroyed),
        T::CommandId(ID_APP_EXIT, &CMainFrame::OnFileExit),
        T::CommandId(ID_VIEW_STATUS_BAR, &CMainFrame::OnViewStatusBar),
        T::CommandId(ID_APP_ABOUT, &CMainFrame::OnAppAbout),
        T::Chain(&CMainFrame::ProcessFrameMessage),
    };
    return T::Dispatch(this, s_entries, hWnd, uMsg, wParam, lParam, lResult);
}

HWND CMainFrame::CreateMainWindow()
{
    HINSTANCE hInstance = KGetResourceInstance();
    char szTitle[256] = {};
    ::LoadStringA(hInstance, IDR_MAINFRAME, szTitle, sizeof(szTitle));
    HICON hIcon = static_cast<HICON>(::LoadImageA(hInstance, MAKEINTRESOURCEA(IDR_MAINFRAME), IMAGE_ICON,
                                                  ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON),
                                                  LR_DEFAULTCOLOR));
    HICON hIconSmall = static_cast<HICON>(::LoadImageA(hInstance, MAKEINTRESOURCEA(IDR_MAINFRAME), IMAGE_ICON,
                                                       ::GetSystemMetrics(SM_CXSMICON),
                                                       ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    HMENU hMenu = ::LoadMenuA(hInstance, MAKEINTRESOURCEA(IDR_MAINFRAME));
    HWND hWnd = CreateFrame(szTitle, hMenu, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                            WS_EX_APPWINDOW | WS_EX_WINDOWEDGE, hIcon, hIconSmall);
    // A menu belongs to a window only once it is attached to one, so on failure it has to be
    // destroyed here.
    if (hWnd == nullptr) {
        if (hMenu != nullptr)
            ::DestroyMenu(hMenu);
        return nullptr;
    }
    // OnCreate has already registered the filter by now, which is why PreTranslateMessage checks
    // m_hAccel for null.
    m_hAccel = ::LoadAcceleratorsA(hInstance, MAKEINTRESOURCEA(IDR_MAINFRAME));
    return hWnd;
}

LRESULT CMainFrame::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    CreateSimpleStatusBar(IDS_IDLE_MESSAGE, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | SBARS_SIZEGRIP,
                          IDW_STATUS_BAR);
    // The view needs this handle before it is created, so that it can show status texts from its
    // first message on.
    m_view.SetStatusBar(m_hWndStatusBar);

    HWND hView = m_view.Create(m_hWnd, 0);
    if (hView != nullptr) {
        ::ShowWindow(hView, SW_SHOW);
        RECT rcView;
        ::GetWindowRect(hView, &rcView);
        // The frame's outer size is the view's plus 10 pixels each way: a view of 600 by 400 gives
        // 610 by 410. The position 10, 10 is only passing, as CenterWindow moves the frame next.
        SetWindowPos(nullptr, 10, 10, rcView.right - rcView.left + 10, rcView.bottom - rcView.top + 10,
                     SWP_NOZORDER | SWP_SHOWWINDOW);
        CenterWindow();  // no owner: in the work area
    }
    // Null if the view could not be created; the frame still opens then, because the handler
    // returns 0 either way.
    m_hWndClient = hView;

    CMessageLoop* pLoop = g_appModule.GetMessageLoop();
    KASSERT(pLoop != 0);
    if (pLoop != nullptr)
        pLoop->AddMessageFilter(this);
    return 0;
}

LRESULT CMainFrame::OnFrameDestroyed(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    CMessageLoop* pLoop = g_appModule.GetMessageLoop();
    if (pLoop != nullptr)
        pLoop->RemoveMessageFilter(this);
    bHandled = FALSE;  // the frame's own handling posts the quit message
    return 0;
}

BOOL CMainFrame::PreTranslateMessage(MSG* pMsg)
{
    // Accelerators come first because IsDialogMessage in the view may consume the same keystrokes.
    if (m_hAccel != nullptr && pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST &&
        ::TranslateAcceleratorA(m_hWnd, m_hAccel, pMsg))
        return TRUE;
    return m_view.PreTranslateMessage(pMsg);
}

LRESULT CMainFrame::OnFileExit(UINT, WPARAM, LPARAM, BOOL&)
{
    // Posted, not sent, so this command handler returns before closing begins.
    PostMessage(WM_CLOSE);
    return 0;
}

LRESULT CMainFrame::OnViewStatusBar(UINT, WPARAM, LPARAM, BOOL&)
{
    // The new state comes from the window itself, so the check mark follows what is on screen.
    BOOL bVisible = !::IsWindowVisible(m_hWndStatusBar);
    ::ShowWindow(m_hWndStatusBar, bVisible ? SW_SHOWNOACTIVATE : SW_HIDE);
    m_menuChecks.SetCheck(ID_VIEW_STATUS_BAR, bVisible);
    // Has to follow ShowWindow, so that the layout is worked out with the bar's new visibility.
    UpdateLayout();
    return 0;
}

LRESULT CMainFrame::OnAppAbout(UINT, WPARAM, LPARAM, BOOL&)
{
    CAboutDlg dlg;
    dlg.DoModal(::GetActiveWindow());
    return 0;
}
