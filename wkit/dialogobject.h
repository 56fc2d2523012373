// A dialog served by an object of ours: modal or modeless, from a dialog
// resource or an in-memory template. The dialog's message table sees every
// message first; a child notification it leaves is reflected back to the
// control that sent it (message number + REFLECT_BASE); whatever remains gets
// the dialog manager's default processing.
//
//   class CMyView : public CDialogObject {
//   public:
//       CMyView() : CDialogObject(202) {}
//       BOOL ProcessWindowMessage(HWND, UINT, WPARAM, LPARAM, LRESULT&) override;
//   };
//   view.Create(hWndFrame, 0);          // modeless child from resource 202
//   CAboutDlg().DoModal(hWndOwner);     // modal
//
// A handled message answers the dialog manager in the way each message
// requires (WM_INITDIALOG, WM_CTLCOLOR* and a few more directly, every other
// one through DWLP_MSGRESULT).
#pragma once

#include "boundwindow.h"

class CDialogObject : public CBoundWindow {
public:
    // nIDTemplate: the dialog resource, or 0 for in-memory templates only.
    explicit CDialogObject(UINT nIDTemplate);

    // Called after the dialog's last message (WM_NCDESTROY), once the object
    // is detached.
    virtual void OnFinalMessage(HWND hWnd);
    virtual ~CDialogObject();

    // Modal: runs the dialog until EndDialog and returns its result, or -1
    // when it could not be created.
    INT_PTR DoModal(HWND hWndParent, LPARAM lInitParam = 0);
    INT_PTR DoModalIndirect(const DLGTEMPLATE* pTemplate, HWND hWndParent, LPARAM lInitParam = 0);
    BOOL EndDialog(INT_PTR nResult) { return ::EndDialog(m_hWnd, nResult); }

    // Modeless: creates the dialog (a child when the template says WS_CHILD)
    // and returns its window, or 0. lInitParam reaches WM_INITDIALOG.
    HWND Create(HWND hWndParent, LPARAM lInitParam = 0);
    HWND CreateIndirect(const DLGTEMPLATE* pTemplate, HWND hWndParent, LPARAM lInitParam = 0);

protected:
    UINT m_nIDTemplate;
    // Child notifications the table leaves are reflected unless this is FALSE.
    BOOL m_bReflectNotifications;

private:
    static INT_PTR CALLBACK StartDialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    static INT_PTR CALLBACK DetachedDialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
};
