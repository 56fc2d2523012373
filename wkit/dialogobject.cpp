/*
 * Runs dialogs whose messages are served by a C++ object. Each creating method puts the object in
 * the thread's slot and names StartDialogProc as the procedure; the first message takes the object
 * out, binds it to the window and switches the window to DialogProc. From then on DialogProc finds
 * the object by the window property, offers it the message, then tries reflection, and turns the
 * outcome into the answer a dialog procedure must give. WM_NCDESTROY ends the binding, after which
 * the object may create a dialog again.
 */
#include "dialogobject.h"

#include "module.h"
#include "reflect.h"
#include "trace.h"

namespace {
// Messages whose result a dialog procedure returns directly instead of
// through DWLP_MSGRESULT.
BOOL IsDirectResultMessage(UINT uMsg)
{
    switch (uMsg) {
    case WM_INITDIALOG:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return TRUE;
    default:
        return FALSE;
    }
}
}

CDialogObject::CDialogObject(UINT nIDTemplate) : m_nIDTemplate(nIDTemplate), m_bReflectNotifications(TRUE)
{
}

CDialogObject::~CDialogObject()
{
    // A window that outlives its object must not call into it any more.
    if (m_hWnd != 0 && ::IsWindow(m_hWnd)) {
        ::SetWindowLongPtrA(m_hWnd, DWLP_DLGPROC, (LONG_PTR)DetachedDialogProc);
        // Comes after the switch of procedure and removes the property, so no later lookup by
        // handle returns the dead object.
        Unbind();
    }
}

// Empty by default. An override may delete the object, since DialogProc does not touch it after
// this call.
void CDialogObject::OnFinalMessage(HWND)
{
}

INT_PTR CDialogObject::DoModal(HWND hWndParent, LPARAM lInitParam)
{
    KASSERT(m_hWnd==0);
    // One object serves one window at a time; a second creation while m_hWnd is set is refused
    // before the slot is touched.
    if (m_hWnd != 0 || m_nIDTemplate == 0)
        return -1;
    SetCreatingObject(this);
    INT_PTR nResult = ::DialogBoxParamA(KGetResourceInstance(), MAKEINTRESOURCEA(m_nIDTemplate), hWndParent,
                                        StartDialogProc, lInitParam);
    // Normally the first message has emptied the slot already. When creation fails before any
    // message arrives, this keeps the object from being taken by the next dialog.
    TakeCreatingObject();
    return nResult;
}

INT_PTR CDialogObject::DoModalIndirect(const DLGTEMPLATE* pTemplate, HWND hWndParent, LPARAM lInitParam)
{
    KASSERT(m_hWnd==0);
    if (m_hWnd != 0 || pTemplate == 0)
        return -1;
    SetCreatingObject(this);
    INT_PTR nResult = ::DialogBoxIndirectParamA(KGetResourceInstance(), pTemplate, hWndParent, StartDialogProc,
                                                lInitParam);
    TakeCreatingObject();
    return nResult;
}

HWND CDialogObject::Create(HWND hWndParent, LPARAM lInitParam)
{
    KASSERT(m_hWnd==0);
    if (m_hWnd != 0 || m_nIDTemplate == 0)
        return 0;
    SetCreatingObject(this);
    HWND hWnd = ::CreateDialogParamA(KGetResourceInstance(), MAKEINTRESOURCEA(m_nIDTemplate), hWndParent,
                                     StartDialogProc, lInitParam);
    TakeCreatingObject();
    return hWnd;
}

HWND CDialogObject::CreateIndirect(const DLGTEMPLATE* pTemplate, HWND hWndParent, LPARAM lInitParam)
{
    KASSERT(m_hWnd==0);
    if (m_hWnd != 0 || pTemplate == 0)
        return 0;
    SetCreatingObject(this);
    HWND hWnd = ::CreateDialogIndirectParamA(KGetResourceInstance(), pTemplate, hWndParent, StartDialogProc,
                                             lInitParam);
    TakeCreatingObject();
    return hWnd;
}

INT_PTR CALLBACK CDialogObject::StartDialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    CDialogObject* pThis = static_cast<CDialogObject*>(TakeCreatingObject());
    // Without an object, or when the window is already bound, the dialog gets the detached
    // procedure, which leaves every message to the dialog manager.
    if (pThis == 0 || !pThis->Bind(hWnd)) {
        KTrace("Dialog created without an object to serve it\n");
        ::SetWindowLongPtrA(hWnd, DWLP_DLGPROC, (LONG_PTR)DetachedDialogProc);
        return FALSE;
    }
    ::SetWindowLongPtrA(hWnd, DWLP_DLGPROC, (LONG_PTR)DialogProc);
    // The first message is passed on here, as it would otherwise be lost to the object.
    return DialogProc(hWnd, uMsg, wParam, lParam);
}

INT_PTR CALLBACK CDialogObject::DialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    CDialogObject* pThis = static_cast<CDialogObject*>(FromHandle(hWnd));
    if (pThis == 0)
        return FALSE;

    LRESULT lResult = 0;
    BOOL bHandled = pThis->ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult);
    if (!bHandled && pThis->m_bReflectNotifications)
        bHandled = ReflectNotification(hWnd, uMsg, wParam, lParam, lResult);

    // The last message a window receives: the object is unbound before OnFinalMessage, and
    // whatever the table answered is dropped.
    if (uMsg == WM_NCDESTROY) {
        pThis->Unbind();
        pThis->OnFinalMessage(hWnd);
        return FALSE;
    }
    if (!bHandled)
        return FALSE;
    // A brush answered to WM_CTLCOLORSTATIC is itself the return value. A result of 5 for
    // WM_NOTIFY goes into DWLP_MSGRESULT instead, and the TRUE below tells the dialog manager to
    // use it.
    if (IsDirectResultMessage(uMsg))
        return (INT_PTR)lResult;
    ::SetWindowLongPtrA(hWnd, DWLP_MSGRESULT, lResult);
    return TRUE;
}

INT_PTR CALLBACK CDialogObject::DetachedDialogProc(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}
