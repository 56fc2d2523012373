/*
 * Runs the main window: creates it from the IDR_MAINFRAME resources, puts a status bar and a view
 * inside it, and answers its menu commands. CreateMainWindow starts the work, and WM_CREATE brings
 * control to OnCreate, which sizes and centres the frame and registers it with the module's
 * message loop. The loop then offers messages to PreTranslateMessage until OnFrameDestroyed takes
 * the registration back. The message loop must therefore exist before the window is created.
 */
#include "mainfrm.h"

#include "aboutdlg.h"
#include "module.h"
#include "resource.h"
#include "trace.h"

#include <commctrl.h>

CMainFrame::CMainFrame() : m_bToolBarVisible(TRUE)
{
    // The marks start out matching the state that the two view commands toggle: m_bToolBarVisible
    // is TRUE and OnCreate makes the status bar visible.
    m_menuChecks.SetCheck(ID_VIEW_TOOLBAR, TRUE);
    m_menuChecks.SetCheck(ID_VIEW_STATUS_BAR, TRUE);
}

BOOL CMainFrame::ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult)
{
    typedef CMessageTable<CMainFrame> T;
    // The table is shared by all frames, since it holds only member pointers; the object itself is
    // passed to Dispatch.
    static const T::ENTRY s_entries[] = {
        T::Message(WM_CREATE, &CMainFrame::OnCreate),
        T::Message(WM_DESTROY, &CMainFrame::OnFrameDestroyed),
        T::CommandId(ID_FILE_NEW, &CMainFrame::OnFileNew),
        T::CommandId(ID_APP_EXIT, &CMainFrame::OnFileExit),
        T::CommandId(ID_VIEW_TOOLBAR, &CMainFrame::OnViewToolBar),
        T::CommandId(ID_VIEW_STATUS_BAR, &CMainFrame::OnViewStatusBar),
        T::CommandId(ID_APP_ABOUT, &CMainFrame::OnAppAbout),
        T::Chain(&CMainFrame::ProcessFrameMessage),
    };
    return T::Dispatch(this, s_entries, hWnd, uMsg, wParam, lParam, lResult);
}

HWND CMainFrame::CreateMainWindow()
{
    HINSTANCE hInstance = KGetResourceInstance();
    // Zeroed, so that a missing title string gives an empty title.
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
    if (hWnd == nullptr) {
        // The system frees a menu together with its window; with no window it has to be destroyed
        // here.
        if (hMenu != nullptr)
            ::DestroyMenu(hMenu);
        return nullptr;
    }
    m_hAccel = ::LoadAcceleratorsA(hInstance, MAKEINTRESOURCEA(IDR_MAINFRAME));
    return hWnd;
}

LRESULT CMainFrame::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    CreateSimpleStatusBar(IDS_IDLE_MESSAGE, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | SBARS_SIZEGRIP,
                          IDW_STATUS_BAR);

    HWND hView = m_view.Create(m_hWnd, 0);
    // Without a view the frame keeps its size and place, and creation still succeeds.
    if (hView != nullptr) {
        ::ShowWindow(hView, SW_SHOW);
        RECT rcView;
        ::GetWindowRect(hView, &rcView);
        SetWindowPos(nullptr, 10, 10, rcView.right - rcView.left + 10, rcView.bottom - rcView.top + 10,
                     SWP_NOZORDER | SWP_SHOWWINDOW);
        // Centre in the screen's work area, kept inside it.
        RECT rcFrame, rcWork;
        GetWindowRect(&rcFrame);
        ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &rcWork, 0);
        int cx = rcFrame.right - rcFrame.left, cy = rcFrame.bottom - rcFrame.top;
        // With a work area 1920 wide starting at 0 and a frame 410 wide, x is (1920 - 410) / 2 =
        // 755.
        int x = rcWork.left + (rcWork.right - rcWork.left - cx) / 2;
        int y = rcWork.top + (rcWork.bottom - rcWork.top - cy) / 2;
        if (x + cx > rcWork.right)
            x = rcWork.right - cx;
        if (y + cy > rcWork.bottom)
            y = rcWork.bottom - cy;
        // The left and top limits come last so that they win when the frame is larger than the
        // work area. A frame 2000 wide on 1920 gets -40, then -80, and ends at 0, with its
        // caption's left end on screen.
        if (x < rcWork.left)
            x = rcWork.left;
        if (y < rcWork.top)
            y = rcWork.top;
        SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    m_hWndClient = hView;

    CMessageLoop* pLoop = g_appModule.GetMessageLoop();
    KASSERT(pLoop != 0);
    // KASSERT vanishes in NDEBUG builds, so the pointer is tested as well.
    if (pLoop != nullptr) {
        pLoop->AddMessageFilter(this);
        pLoop->AddIdleHandler(this);
    }
    return 0;
}

LRESULT CMainFrame::OnFrameDestroyed(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // Undoes the registration made in OnCreate, so that the loop keeps no pointer to a frame whose
    // window is gone.
    CMessageLoop* pLoop = g_appModule.GetMessageLoop();
    if (pLoop != nullptr) {
        pLoop->RemoveMessageFilter(this);
        pLoop->RemoveIdleHandler(this);
    }
    bHandled = FALSE;  // the frame's own handling posts the quit message
    return 0;
}

BOOL CMainFrame::PreTranslateMessage(MSG* pMsg)
{
    // Accelerators come before the view's own keys. A match is sent to the frame as WM_COMMAND,
    // and TRUE keeps the key from being dispatched again.
    if (m_hAccel != nullptr && pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST &&
        ::TranslateAcceleratorA(m_hWnd, m_hAccel, pMsg))
        return TRUE;
    return m_view.PreTranslateMessage(pMsg);
}

BOOL CMainFrame::OnIdle()
{
    // The toolbar entries would be brought up to date here; there is no toolbar.
    return FALSE;
}

LRESULT CMainFrame::OnFileNew(UINT, WPARAM, LPARAM, BOOL&)
{
    return 0;
}

LRESULT CMainFrame::OnFileExit(UINT, WPARAM, LPARAM, BOOL&)
{
    // Posted rather than sent, so this handler returns before the window begins to close.
    PostMessage(WM_CLOSE);
    return 0;
}

LRESULT CMainFrame::OnViewToolBar(UINT, WPARAM, LPARAM, BOOL&)
{
    m_bToolBarVisible = !m_bToolBarVisible;
    if (m_hWndToolBar != nullptr) {
        // RB_SHOWBAND wants a position, which changes when bands are moved, so it is looked up
        // from the band's ID each time.
        int nBand = static_cast<int>(::SendMessageA(m_hWndToolBar, RB_IDTOINDEX, IDW_TOOLBAR_BAND, 0));
        ::SendMessageA(m_hWndToolBar, RB_SHOWBAND, static_cast<WPARAM>(nBand), m_bToolBarVisible);
    }
    m_menuChecks.SetCheck(ID_VIEW_TOOLBAR, m_bToolBarVisible);
    UpdateLayout();
    return 0;
}

LRESULT CMainFrame::OnViewStatusBar(UINT, WPARAM, LPARAM, BOOL&)
{
    // The bar itself is the record of its state; no flag is kept as for the toolbar. The layout is
    // updated only after the change, so that it can use the new visibility.
    BOOL bVisible = !::IsWindowVisible(m_hWndStatusBar);
    ::ShowWindow(m_hWndStatusBar, bVisible ? SW_SHOWNOACTIVATE : SW_HIDE);
    m_menuChecks.SetCheck(ID_VIEW_STATUS_BAR, bVisible);
    UpdateLayout();
    return 0;
}

LRESULT CMainFrame::OnAppAbout(UINT, WPARAM, LPARAM, BOOL&)
{
    CAboutDlg dlg;
    dlg.DoModal(::GetActiveWindow());
    return 0;
}
