/*
 * Handles the About box's messages through a static table, centring the dialog as it opens and
 * ending it from one handler shared by OK and Cancel.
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
    CenterWindow(GetParent());
    return TRUE;  // the dialog manager sets the focus
}

LRESULT CAboutDlg::OnCloseCmd(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // The button's id becomes the dialog's result.
    EndDialog(LOWORD(wParam));
    return 0;
}
