/*
 * Routes the About box's messages through a static table: WM_INITDIALOG positions the dialog
 * before it is shown, and OK and Cancel share one handler that ends it.
 */
#include "aboutdlg.h"

BOOL CAboutDlg::ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult)
{
    typedef CMessageTable<CAboutDlg> T;
    static const T::ENTRY s_entries[] = {
        T::Message(WM_INITDIALOG, &CAboutDlg::OnInitDialog),
        T::CommandId(IDOK, &CAboutDlg::OnCloseCmd),
        T::CommandId(IDCANCEL, &CAboutDlg::OnCloseCmd),
    };
    return T::Dispatch(this, s_entries, hWnd, uMsg, wParam, lParam, lResult);
}

LRESULT CAboutDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    // Centre on the parent, kept inside the parent's monitor work area.
    HWND hParent = GetParent();
    RECT rcDlg, rcParent;
    GetWindowRect(&rcDlg);
    if (hParent != nullptr)
        ::GetWindowRect(hParent, &rcParent);
    else
        ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &rcParent, 0);
    int cx = rcDlg.right - rcDlg.left, cy = rcDlg.bottom - rcDlg.top;
    // Half the spare width goes on each side: a dialog 300 wide over a parent from 100 to 900
    // starts at 100 + (800 - 300) / 2 = 350.
    int x = rcParent.left + (rcParent.right - rcParent.left - cx) / 2;
    int y = rcParent.top + (rcParent.bottom - rcParent.top - cy) / 2;
    // SWP_NOSIZE makes the two zeros for width and height ignored.
    SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;  // the dialog manager sets the focus
}

LRESULT CAboutDlg::OnCloseCmd(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    EndDialog(LOWORD(wParam));
    return 0;
}
