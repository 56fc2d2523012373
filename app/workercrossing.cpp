#include "workercrossing.h"

#include "trace.h"

CWorkerCrossing::CWorkerCrossing(size_t nLineLimit)
    : m_hWnd(nullptr), m_nLineLimit(nLineLimit), m_changed(0), m_bPosted(false)
{
}

void CWorkerCrossing::Attach(HWND hWnd, TakeLines takeLines)
{
    m_hWnd = hWnd;
    m_takeLines = std::move(takeLines);
}

void CWorkerCrossing::SetList(int nList, UpdateList update)
{
    KASSERT(nList >= 0 && nList < MAX_LISTS);
    m_updates[nList] = std::move(update);
}

void CWorkerCrossing::QueueLine(std::string line)
{
    {
        std::lock_guard<std::mutex> lock(m_lineMutex);
        m_lines.push_back(std::move(line));
        while (m_lines.size() > m_nLineLimit)
            m_lines.pop_front();
    }
    Post();
}

void CWorkerCrossing::NoteChanged(int nList)
{
    m_changed.fetch_or(1u << nList);
    Post();
}

void CWorkerCrossing::Post()
{
    if (m_bPosted.exchange(true))
        return;  // a notification is on its way, or a pass is running
    if (!::PostMessageA(m_hWnd, WM_LISTS_CHANGED, 0, 0))
        m_bPosted = false;
}

bool CWorkerCrossing::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM)
{
    if (uMsg == WM_LISTS_CHANGED) {
        RunPass();
        return true;
    }
    if (uMsg == WM_TIMER && wParam == LIST_RETRY_TIMER) {
        ::KillTimer(m_hWnd, LIST_RETRY_TIMER);
        Post();
        return true;
    }
    return false;
}

void CWorkerCrossing::RunPass()
{
    // The posted flag stays set while the pass runs, so the worker's news
    // waits for the next pass, posted behind whatever came in meanwhile.
    LARGE_INTEGER now, frequency;
    ::QueryPerformanceCounter(&now);
    ::QueryPerformanceFrequency(&frequency);
    LONGLONG nDeadline = now.QuadPart + frequency.QuadPart * LIST_PASS_BUDGET_MS / 1000;

    // What the worker holds at this moment waits for a pass a little later
    // (the timer), rather than the window waiting for the worker or passes
    // following one another without pause.
    bool bDeferred = !TakeQueuedLines();
    for (int i = 0; i < MAX_LISTS; ++i) {
        unsigned bit = 1u << i;
        if (!m_updates[i] || (m_changed.fetch_and(~bit) & bit) == 0)
            continue;
        PassOutcome outcome = m_updates[i](nDeadline);
        if (outcome != PassOutcome::DONE)
            m_changed.fetch_or(bit);
        if (outcome == PassOutcome::BUSY)
            bDeferred = true;
    }

    m_bPosted = false;
    bool bLinesPending = true;
    {
        std::unique_lock<std::mutex> lock(m_lineMutex, std::try_to_lock);
        if (lock.owns_lock())
            bLinesPending = !m_lines.empty();
    }
    if (bDeferred)
        ::SetTimer(m_hWnd, LIST_RETRY_TIMER, LIST_RETRY_MS, nullptr);
    else if (m_changed.load() != 0 || bLinesPending)
        Post();
}

bool CWorkerCrossing::TakeQueuedLines()
{
    std::deque<std::string> lines;
    {
        // The worker may be adding a line: then a later pass takes them.
        std::unique_lock<std::mutex> lock(m_lineMutex, std::try_to_lock);
        if (!lock.owns_lock())
            return false;
        lines.swap(m_lines);
    }
    if (!lines.empty() && m_takeLines)
        m_takeLines(lines);
    return true;
}
