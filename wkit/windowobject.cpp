/*
 * Ties a C++ object to a window by replacing the window's procedure, either on an existing window
 * or at the first message of a new one. WindowProc then finds the object from the handle, offers
 * it the message, and passes what is left to the saved previous procedure. The binding and
 * m_pfnPrevWndProc change together: detaching resets the procedure to the default one.
 * WM_NCDESTROY ends the binding in every case where an object is still bound.
 */
#include "windowobject.h"

#include "module.h"
#include "trace.h"

CWindowObject::CWindowObject() : m_pfnPrevWndProc(::DefWindowProcA)
{
}

CWindowObject::~CWindowObject()
{
    // A window that outlives its object must not call into it any more.
    if (m_hWnd != 0 && ::IsWindow(m_hWnd) && UnsubclassWindow() == 0) {
        KTrace("Window %p subclassed after its object; detaching anyway\n", (void*)m_hWnd);
        Unbind();
    }
}

WNDPROC CWindowObject::GetWindowProc()
{
    return WindowProc;
}

void CWindowObject::OnFinalMessage(HWND)
{
}

BOOL CWindowObject::SubclassWindow(HWND hWnd)
{
    KASSERT(m_hWnd==0);
    KASSERT(::IsWindow(hWnd));
    if (m_hWnd != 0 || !::IsWindow(hWnd))
        return FALSE;
    // Bound before the procedure is swapped, so that WindowProc finds the object from the first
    // message it gets; a failed swap undoes the binding.
    if (!Bind(hWnd))
        return FALSE;
    WNDPROC pfnPrev = (WNDPROC)::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, (LONG_PTR)GetWindowProc());
    if (pfnPrev == 0) {
        Unbind();
        return FALSE;
    }
    m_pfnPrevWndProc = pfnPrev;
    return TRUE;
}

HWND CWindowObject::UnsubclassWindow()
{
    KASSERT(::IsWindow(m_hWnd));
    // If another procedure was installed on top of ours, writing the old one back would cut that
    // one out of the chain, so nothing is changed.
    if ((WNDPROC)::GetWindowLongPtrA(m_hWnd, GWLP_WNDPROC) != GetWindowProc())
        return 0;
    ::SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, (LONG_PTR)m_pfnPrevWndProc);
    HWND hWnd = m_hWnd;
    Unbind();
    m_pfnPrevWndProc = ::DefWindowProcA;
    return hWnd;
}

HWND CWindowObject::Create(const char* pszClassName, HWND hWndParent, const RECT* pRect, const char* pszTitle,
                           DWORD dwStyle, DWORD dwExStyle, HMENU hMenuOrId, void* pCreateParam)
{
    KASSERT(m_hWnd==0);
    if (m_hWnd != 0)
        return 0;
    int x = CW_USEDEFAULT, y = CW_USEDEFAULT, cx = CW_USEDEFAULT, cy = CW_USEDEFAULT;
    // The rectangle is given by its edges: 10, 20, 110, 70 makes a window of 100 by 50 at 10, 20.
    // Without one the system chooses.
    if (pRect != 0) {
        x = pRect->left;
        y = pRect->top;
        cx = pRect->right - pRect->left;
        cy = pRect->bottom - pRect->top;
    }
    m_pfnPrevWndProc = ::DefWindowProcA;
    // Must come before CreateWindowExA, which sends the first messages before it returns;
    // StartWindowProc picks the object up from here.
    SetCreatingObject(this);
    HWND hWnd = ::CreateWindowExA(dwExStyle, pszClassName, pszTitle, dwStyle, x, y, cx, cy, hWndParent, hMenuOrId,
                                  KGetResourceInstance(), pCreateParam);
    // A window that failed before its first message leaves the registration behind.
    if (TakeCreatingObject() != 0)
        KTrace("Window of class %s was not bound to its object\n", pszClassName);
    return hWnd;
}

LRESULT CWindowObject::DefWindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return ::CallWindowProcA(m_pfnPrevWndProc, m_hWnd, uMsg, wParam, lParam);
}

ATOM CWindowObject::RegisterObjectClass(WNDCLASSEXA& wc)
{
    wc.cbSize = sizeof(wc);
    if (wc.lpfnWndProc == 0)
        wc.lpfnWndProc = StartWindowProc;
    if (wc.hInstance == 0)
        wc.hInstance = KGetResourceInstance();
    if (wc.hCursor == 0)
        wc.hCursor = ::LoadCursor(0, IDC_ARROW);
    WNDCLASSEXA existing;
    existing.cbSize = sizeof(existing);
    // The lookup goes by instance and class name only, so when the class exists the other fields
    // of wc have no effect.
    ATOM atom = (ATOM)::GetClassInfoExA(wc.hInstance, wc.lpszClassName, &existing);
    if (atom != 0)
        return atom;
    return ::RegisterClassExA(&wc);
}

// Serves a new window until its object is bound, then installs the object's own procedure. The
// current message is forwarded to that procedure, so the object does not miss it.
LRESULT CALLBACK CWindowObject::StartWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    CWindowObject* pThis = static_cast<CWindowObject*>(TakeCreatingObject());
    if (pThis == 0 || !pThis->Bind(hWnd)) {
        KTrace("Window created without an object to serve it\n");
        return ::DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }
    ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, (LONG_PTR)pThis->GetWindowProc());
    return pThis->GetWindowProc()(hWnd, uMsg, wParam, lParam);
}

LRESULT CALLBACK CWindowObject::WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    CWindowObject* pThis = static_cast<CWindowObject*>(FromHandle(hWnd));
    if (pThis == 0)
        return ::DefWindowProcA(hWnd, uMsg, wParam, lParam);

    LRESULT lResult = 0;
    BOOL bHandled = pThis->ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult);
    if (uMsg != WM_NCDESTROY) {
        if (!bHandled)
            lResult = pThis->DefWindowProc(uMsg, wParam, lParam);
        return lResult;
    }

    // Last message: the previous procedure finishes the window, then the
    // object lets go of it.
    WNDPROC pfnPrev = pThis->m_pfnPrevWndProc;
    if (!bHandled)
        lResult = ::CallWindowProcA(pfnPrev, hWnd, uMsg, wParam, lParam);
    // Restored only while ours is still the installed procedure; one placed on top by someone else
    // is left alone.
    if ((WNDPROC)::GetWindowLongPtrA(hWnd, GWLP_WNDPROC) == pThis->GetWindowProc())
        ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, (LONG_PTR)pfnPrev);
    pThis->Unbind();
    pThis->m_pfnPrevWndProc = ::DefWindowProcA;
    // Comes last because the object may delete itself here; after it only the local result is
    // used.
    pThis->OnFinalMessage(hWnd);
    return lResult;
}
