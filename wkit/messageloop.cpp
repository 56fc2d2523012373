/*
 * Pumps a thread's messages through its filters and keeps a process-wide table of loops by thread
 * id. Run takes a message from the queue, offers it to PreTranslateMessage, and translates and
 * dispatches it only when no filter consumed it. The table in g_appModule is guarded by a critical
 * section that exists between Init and Term; outside that span the loop methods return FALSE or
 * null. Neither class owns the pointers it stores, so filters and loops must be removed before
 * they are destroyed.
 */
#include "messageloop.h"

#include "module.h"

#include <algorithm>

CAppModule g_appModule;

namespace {

// Refuses null and duplicates, so one RemoveItem call is enough to forget a pointer.
template <typename T>
BOOL AddOnce(std::vector<T*>& items, T* pItem)
{
    if (pItem == nullptr || std::find(items.begin(), items.end(), pItem) != items.end())
        return FALSE;
    items.push_back(pItem);
    return TRUE;
}

template <typename T>
BOOL RemoveItem(std::vector<T*>& items, T* pItem)
{
    auto it = std::find(items.begin(), items.end(), pItem);
    if (it == items.end())
        return FALSE;
    items.erase(it);
    return TRUE;
}

}  // namespace

BOOL CMessageLoop::AddMessageFilter(IMessageLoopFilter* pFilter)
{
    return AddOnce(m_filters, pFilter);
}

BOOL CMessageLoop::RemoveMessageFilter(IMessageLoopFilter* pFilter)
{
    return RemoveItem(m_filters, pFilter);
}

BOOL CMessageLoop::PreTranslateMessage(MSG* pMsg)
{
    // A filter may remove itself while it runs: walk a copy.
    std::vector<IMessageLoopFilter*> filters = m_filters;
    // A filter added during this walk is not offered the current message, since it is not in the
    // copy.
    for (auto it = filters.rbegin(); it != filters.rend(); ++it) {
        if ((*it)->PreTranslateMessage(pMsg))
            return TRUE;
    }
    return FALSE;
}

int CMessageLoop::Run()
{
    MSG msg;
    for (;;) {
        BOOL bResult = ::GetMessageA(&msg, nullptr, 0, 0);
        if (bResult == -1)
            continue;  // an invalid window handle in a filter; keep serving
        if (bResult == 0)
            break;
        if (!PreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
    return static_cast<int>(msg.wParam);
}

HRESULT CAppModule::Init(HINSTANCE hInstance)
{
    if (m_bInitialised)
        return S_FALSE;
    ::InitializeCriticalSection(&m_lock);
    // Set only once the lock exists, because the other methods test this flag before they enter
    // the lock.
    m_bInitialised = true;
    KSetResourceInstance(hInstance);
    return S_OK;
}

void CAppModule::Term()
{
    if (!m_bInitialised)
        return;
    m_loops.clear();
    ::DeleteCriticalSection(&m_lock);
    m_bInitialised = false;
}

BOOL CAppModule::AddMessageLoop(CMessageLoop* pLoop)
{
    if (!m_bInitialised || pLoop == nullptr)
        return FALSE;
    ::EnterCriticalSection(&m_lock);
    DWORD dwId = ::GetCurrentThreadId();
    BOOL bAdded = TRUE;
    // A thread has at most one loop: a second registration is refused, even of the same pointer.
    for (const LOOP_ENTRY& entry : m_loops) {
        if (entry.dwThreadId == dwId)
            bAdded = FALSE;
    }
    if (bAdded)
        m_loops.push_back(LOOP_ENTRY{dwId, pLoop});
    ::LeaveCriticalSection(&m_lock);
    return bAdded;
}

BOOL CAppModule::RemoveMessageLoop()
{
    if (!m_bInitialised)
        return FALSE;
    ::EnterCriticalSection(&m_lock);
    DWORD dwId = ::GetCurrentThreadId();
    BOOL bRemoved = FALSE;
    for (auto it = m_loops.begin(); it != m_loops.end(); ++it) {
        if (it->dwThreadId == dwId) {
            m_loops.erase(it);
            bRemoved = TRUE;
            break;
        }
    }
    ::LeaveCriticalSection(&m_lock);
    return bRemoved;
}

// The lock covers the lookup only; the caller uses the returned loop outside it.
CMessageLoop* CAppModule::GetMessageLoop(DWORD dwThreadId) const
{
    if (!m_bInitialised)
        return nullptr;
    ::EnterCriticalSection(&m_lock);
    CMessageLoop* pLoop = nullptr;
    for (const LOOP_ENTRY& entry : m_loops) {
        if (entry.dwThreadId == dwThreadId)
            pLoop = entry.pLoop;
    }
    ::LeaveCriticalSection(&m_lock);
    return pLoop;
}
