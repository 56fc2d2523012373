/*
 * Finds the control behind a notification and sends the message back to it with a raised number.
 * ReflectNotification relies on GetNotifyingChild to name the control and does nothing when there
 * is none. On the receiving side, IsReflectedMessage recognises the raised number and
 * DefaultReflectionResult lowers it again for the default procedure.
 */
#include "reflect.h"

namespace {
// Notifications whose lParam is the sending control.
BOOL IsControlHandleNotification(UINT uMsg)
{
    switch (uMsg) {
    case WM_COMMAND:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return TRUE;
    default:
        return FALSE;
    }
}

// Must stay in step with GetNotifyingChild: a message added here that does not carry the control
// in lParam also needs a case in the switch there.
BOOL IsNotification(UINT uMsg)
{
    switch (uMsg) {
    case WM_NOTIFY:
    case WM_PARENTNOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_COMPAREITEM:
    case WM_DELETEITEM:
        return TRUE;
    default:
        return IsControlHandleNotification(uMsg);
    }
}
}

HWND GetNotifyingChild(HWND hWndParent, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    HWND hWndChild = 0;
    if (IsControlHandleNotification(uMsg)) {
        hWndChild = (HWND)lParam;
    } else {
        switch (uMsg) {
        case WM_NOTIFY:
            if (lParam != 0)
                hWndChild = ((const NMHDR*)lParam)->hwndFrom;
            break;
        case WM_PARENTNOTIFY:
            // For the other events, such as a mouse click, lParam holds coordinates and not a
            // window handle.
            if (LOWORD(wParam) == WM_CREATE || LOWORD(wParam) == WM_DESTROY)
                hWndChild = (HWND)lParam;
            break;
        case WM_DRAWITEM:
            if (lParam != 0 && ((const DRAWITEMSTRUCT*)lParam)->CtlType != ODT_MENU)
                hWndChild = ((const DRAWITEMSTRUCT*)lParam)->hwndItem;
            break;
        case WM_MEASUREITEM:
            // This structure carries no window handle, so the control is looked up by its
            // identifier.
            if (lParam != 0 && ((const MEASUREITEMSTRUCT*)lParam)->CtlType != ODT_MENU)
                hWndChild = ::GetDlgItem(hWndParent, (int)((const MEASUREITEMSTRUCT*)lParam)->CtlID);
            break;
        case WM_COMPAREITEM:
            if (lParam != 0)
                hWndChild = ((const COMPAREITEMSTRUCT*)lParam)->hwndItem;
            break;
        case WM_DELETEITEM:
            if (lParam != 0)
                hWndChild = ((const DELETEITEMSTRUCT*)lParam)->hwndItem;
            break;
        default:
            break;
        }
    }
    // A WM_COMMAND from a menu or an accelerator has a zero lParam and ends here. The parent
    // itself is excluded too, so it never gets its own message reflected.
    if (hWndChild == 0 || hWndChild == hWndParent || !::IsWindow(hWndChild))
        return 0;
    return hWndChild;
}

BOOL ReflectNotification(HWND hWndParent, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult)
{
    HWND hWndChild = GetNotifyingChild(hWndParent, uMsg, wParam, lParam);
    if (hWndChild == 0)
        return FALSE;
    // Sent, not posted: the sender waits for the result, and lParam may point to a structure that
    // lives only during the call.
    lResult = ::SendMessageA(hWndChild, Reflected(uMsg), wParam, lParam);
    return TRUE;
}

BOOL IsReflectedMessage(UINT uMsg)
{
    // The bound comes first so that the unsigned subtraction cannot wrap. For example, 0x2111
    // gives 0x0111, WM_COMMAND.
    return uMsg >= REFLECT_BASE && IsNotification(uMsg - REFLECT_BASE);
}

LRESULT DefaultReflectionResult(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return ::DefWindowProcA(hWnd, uMsg - REFLECT_BASE, wParam, lParam);
}
