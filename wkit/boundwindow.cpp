/*
 * Leads from a window to its object: through a window property once Bind has run, and through a
 * per-thread slot before that.
 */
#include "boundwindow.h"

namespace {
const char OBJECT_PROPERTY[] = "Kestrova.WindowObject";

thread_local CBoundWindow* t_pCreatingObject = 0;
}

CBoundWindow* CBoundWindow::FromHandle(HWND hWnd)
{
    if (hWnd == 0)
        return 0;
    return static_cast<CBoundWindow*>(::GetPropA(hWnd, OBJECT_PROPERTY));
}

BOOL CBoundWindow::Bind(HWND hWnd)
{
    if (::GetPropA(hWnd, OBJECT_PROPERTY) != 0)
        return FALSE;
    // The property holds the CBoundWindow pointer itself, because FromHandle casts it back to
    // exactly that type.
    if (!::SetPropA(hWnd, OBJECT_PROPERTY, static_cast<CBoundWindow*>(this)))
        return FALSE;
    m_hWnd = hWnd;
    return TRUE;
}

void CBoundWindow::Unbind()
{
    if (m_hWnd != 0 && ::GetPropA(m_hWnd, OBJECT_PROPERTY) == static_cast<CBoundWindow*>(this))
        ::RemovePropA(m_hWnd, OBJECT_PROPERTY);
    m_hWnd = 0;
}

void CBoundWindow::SetCreatingObject(CBoundWindow* pObject)
{
    t_pCreatingObject = pObject;
}

CBoundWindow* CBoundWindow::TakeCreatingObject()
{
    CBoundWindow* pObject = t_pCreatingObject;
    // Emptied on taking, so that a later window cannot pick up the same object.
    t_pCreatingObject = 0;
    return pObject;
}
