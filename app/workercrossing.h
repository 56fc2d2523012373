// What the scanner's worker hands to the window, and how it gets there
// without the worker ever waiting for the window.
//
// The worker only notes what changed (one bit a list), queues frame-log
// lines under a short lock and posts one WM_LISTS_CHANGED: never a second
// while one is on its way or a pass is running. On the user-interface thread
// a pass then takes the lines and brings each changed list up to its records
// within a time budget. A list whose records the worker holds at that moment
// is taken later, by a short timer, rather than waited for (copy when free);
// a list that ran out of budget follows in the next pass, posted behind
// whatever else came in (the user's input among it).
#pragma once

#include <windows.h>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

// Posted by the worker when a list or the frame log has something new.
const UINT WM_LISTS_CHANGED = WM_APP + 1;
// Time a pass of the user-interface thread spends adding rows to the lists;
// the rest follows in later passes, behind whatever else came in, so that a
// burst of thousands of cameras never holds the window still for long.
const int LIST_PASS_BUDGET_MS = 25;
// A pass that found the worker holding a list or the frame log tries again
// after this long, by this timer.
const UINT_PTR LIST_RETRY_TIMER = 1;
const UINT LIST_RETRY_MS = 5;

// What a list's update in a pass came to.
enum class PassOutcome {
    DONE,  // the list shows its records
    BUSY,  // the worker held the records: nothing taken, try again by the timer
    MORE,  // the budget ran out: the rest in the next pass
};

class CWorkerCrossing {
public:
    // Brings one list up to its records until nDeadline (a performance-
    // counter value).
    typedef std::function<PassOutcome(LONGLONG nDeadline)> UpdateList;
    // The frame-log lines queued since the last pass, oldest first.
    typedef std::function<void(const std::deque<std::string>& lines)> TakeLines;

    // Lists a pass can update; a list is named by its number, below this.
    static const int MAX_LISTS = 8;

    // The queue keeps only the newest nLineLimit lines: older ones would only
    // be added to the log to be removed.
    explicit CWorkerCrossing(size_t nLineLimit);

    // User-interface thread, before the worker reports anything: the window
    // that gets the notification and the timer, and what a pass does. Lists
    // are updated in the order of their numbers, after the lines.
    void Attach(HWND hWnd, TakeLines takeLines);
    void SetList(int nList, UpdateList update);

    // Worker thread: never waits for the window.
    void QueueLine(std::string line);
    void NoteChanged(int nList);

    // User-interface thread: the crossing's notification and its timer;
    // true when the message was taken.
    bool HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);

private:
    void Post();
    void RunPass();
    // False when the worker held the queue: nothing was taken.
    bool TakeQueuedLines();

    HWND m_hWnd;
    TakeLines m_takeLines;
    UpdateList m_updates[MAX_LISTS];
    const size_t m_nLineLimit;

    // Set by the worker, taken by the user-interface thread.
    std::atomic<unsigned> m_changed;  // one bit a list
    std::atomic<bool> m_bPosted;      // a notification is on its way, or a pass runs
    std::mutex m_lineMutex;
    std::deque<std::string> m_lines;
};
