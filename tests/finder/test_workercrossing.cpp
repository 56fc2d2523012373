// The worker-to-window crossing alone: a window of its own that only routes
// the crossing's messages, and threads that report as the scanner's worker
// does. No dialog, no scanner.
#include "recordlist.h"
#include "workercrossing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

const size_t LINE_LIMIT = 50;

// A message-only window whose messages go to the crossing.
class CCrossingWindow {
public:
    explicit CCrossingWindow(CWorkerCrossing* pCrossing) : m_pCrossing(pCrossing)
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = &WindowProc;
        wc.hInstance = ::GetModuleHandleA(nullptr);
        wc.lpszClassName = "KestrovaCrossingTest";
        ::RegisterClassA(&wc);
        m_hWnd = ::CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, this);
    }
    ~CCrossingWindow() { ::DestroyWindow(m_hWnd); }
    HWND m_hWnd;
    int m_nOthers = 0;  // messages the crossing did not take

private:
    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
    {
        if (uMsg == WM_NCCREATE)
            ::SetWindowLongPtrA(hWnd, GWLP_USERDATA,
                                reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
        auto* pSelf = reinterpret_cast<CCrossingWindow*>(::GetWindowLongPtrA(hWnd, GWLP_USERDATA));
        if (pSelf != nullptr && (uMsg == WM_LISTS_CHANGED || uMsg == WM_TIMER)) {
            if (pSelf->m_pCrossing->HandleMessage(uMsg, wParam, lParam))
                return 0;
            ++pSelf->m_nOthers;
        }
        return ::DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }
    CWorkerCrossing* m_pCrossing;
};

// Pumps until pred holds or the bound passes; false on time-out.
bool PumpUntil(const std::function<bool()>& pred, DWORD dwTimeoutMs = 10000)
{
    DWORD dwStart = ::GetTickCount();
    for (;;) {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageA(&msg);
        if (pred())
            return true;
        if (::GetTickCount() - dwStart > dwTimeoutMs)
            return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// Takes the crossing's notifications out of the queue without running them.
int TakeNotifications(HWND hWnd)
{
    int n = 0;
    MSG msg;
    while (::PeekMessageA(&msg, hWnd, WM_LISTS_CHANGED, WM_LISTS_CHANGED, PM_REMOVE))
        ++n;
    return n;
}

struct Fixture {
    CWorkerCrossing crossing{LINE_LIMIT};
    CCrossingWindow window{&crossing};
    std::vector<std::string> lines;
    int nPasses = 0;  // passes that took lines

    Fixture()
    {
        crossing.Attach(window.m_hWnd, [this](const std::deque<std::string>& taken) {
            ++nPasses;
            lines.insert(lines.end(), taken.begin(), taken.end());
        });
    }
};

}  // namespace

TEST(WorkerCrossing, AWorkerNeverWaitsAndOneNotificationIsInFlight)
{
    Fixture f;
    std::atomic<int> nUpdates{0};
    f.crossing.SetList(0, [&](LONGLONG) {
        ++nUpdates;
        return PassOutcome::DONE;
    });
    // The window takes nothing while the worker reports thousands of times:
    // the worker is done all the same, and one notification waits.
    std::thread worker([&] {
        for (int i = 0; i < 5000; ++i) {
            f.crossing.QueueLine("line " + std::to_string(i));
            f.crossing.NoteChanged(0);
        }
    });
    worker.join();
    EXPECT_EQ(TakeNotifications(f.window.m_hWnd), 1);

    // Taken out unrun, it is still on its way for the crossing: the worker's
    // next news posts nothing more...
    f.crossing.NoteChanged(0);
    EXPECT_EQ(TakeNotifications(f.window.m_hWnd), 0);
    // ...until the pass it stands for runs, which takes everything at once:
    // the newest lines the queue keeps, oldest first, and one update.
    EXPECT_TRUE(f.crossing.HandleMessage(WM_LISTS_CHANGED, 0, 0));
    ASSERT_EQ(f.lines.size(), LINE_LIMIT);
    for (size_t i = 0; i < LINE_LIMIT; ++i)
        EXPECT_EQ(f.lines[i], "line " + std::to_string(5000 - LINE_LIMIT + i));
    EXPECT_EQ(nUpdates.load(), 1);
    EXPECT_EQ(f.nPasses, 1);
    EXPECT_EQ(TakeNotifications(f.window.m_hWnd), 0) << "nothing was left for another pass";

    // After the pass, new news posts again.
    f.crossing.NoteChanged(0);
    EXPECT_EQ(TakeNotifications(f.window.m_hWnd), 1);
}

TEST(WorkerCrossing, OnlyTheListsThatChangedAreUpdatedInTheirOrder)
{
    Fixture f;
    std::string order;
    f.crossing.SetList(0, [&](LONGLONG) {
        order += "0";
        return PassOutcome::DONE;
    });
    f.crossing.SetList(3, [&](LONGLONG) {
        order += "3";
        return PassOutcome::DONE;
    });
    f.crossing.NoteChanged(3);
    ASSERT_TRUE(PumpUntil([&] { return order == "3"; })) << order;
    f.crossing.NoteChanged(3);
    f.crossing.NoteChanged(0);
    ASSERT_TRUE(PumpUntil([&] { return order == "303"; })) << order;
    f.crossing.QueueLine("only a line");
    ASSERT_TRUE(PumpUntil([&] { return f.lines.size() == 1; }));
    EXPECT_EQ(order, "303") << "a line updates no list";
    EXPECT_EQ(f.window.m_nOthers, 0);
}

TEST(WorkerCrossing, ListsHeldByTheWorkerAreCopiedWhenFreeWithoutWaiting)
{
    Fixture f;
    CRecordList<int> records;
    records.Append(1);
    std::vector<int> shown;
    int nBusy = 0;
    f.crossing.SetList(0, [&](LONGLONG) {
        if (records.TryCopyFrom(shown.size(), &shown) < 0) {
            ++nBusy;
            return PassOutcome::BUSY;
        }
        return PassOutcome::DONE;
    });

    // The worker holds the records (inside an append) until told to go on.
    std::mutex mutex;
    std::condition_variable cv;
    bool bHolding = false, bRelease = false;
    std::thread worker([&] {
        records.AppendIfNew(2, [&](int, int) {
            std::unique_lock<std::mutex> lock(mutex);
            bHolding = true;
            cv.notify_all();
            cv.wait(lock, [&] { return bRelease; });
            return false;
        });
        f.crossing.NoteChanged(0);
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait(lock, [&] { return bHolding; });
    }
    // News of the list while the worker holds it: the window keeps running
    // its messages, and asks again by the timer, never in a loop of posts.
    f.crossing.NoteChanged(0);
    ASSERT_TRUE(PumpUntil([&] { return nBusy >= 3; })) << "tried again by the timer";
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(TakeNotifications(f.window.m_hWnd), 0) << "while held, retries wait for the timer";
    {
        std::lock_guard<std::mutex> lock(mutex);
        bRelease = true;
    }
    cv.notify_all();
    worker.join();
    ASSERT_TRUE(PumpUntil([&] { return shown.size() == 2; }));
    EXPECT_EQ(shown[0], 1);
    EXPECT_EQ(shown[1], 2);
    // Done: no more retries once the copy is whole.
    int nBusyThen = nBusy;
    f.crossing.QueueLine("after");
    ASSERT_TRUE(PumpUntil([&] { return f.lines.size() == 1; }));
    EXPECT_EQ(nBusy, nBusyThen);
}

TEST(WorkerCrossing, AListThatRanOutOfTimeFollowsInTheNextPasses)
{
    Fixture f;
    int nRows = 0;
    std::vector<LONGLONG> deadlines;
    f.crossing.SetList(0, [&](LONGLONG nDeadline) {
        deadlines.push_back(nDeadline);
        ++nRows;
        return nRows < 4 ? PassOutcome::MORE : PassOutcome::DONE;
    });
    f.crossing.NoteChanged(0);
    ASSERT_TRUE(PumpUntil([&] { return nRows == 4; }));
    // Each pass has a deadline of its own, none before the last one's.
    ASSERT_EQ(deadlines.size(), 4u);
    for (size_t i = 1; i < deadlines.size(); ++i)
        EXPECT_GE(deadlines[i], deadlines[i - 1]);
    // Nothing further once the list is whole.
    f.crossing.QueueLine("after");
    ASSERT_TRUE(PumpUntil([&] { return f.lines.size() == 1; }));
    EXPECT_EQ(nRows, 4);
}

TEST(WorkerCrossing, NewsDuringAPassGetsAPassOfItsOwn)
{
    Fixture f;
    int nUpdates = 0;
    f.crossing.SetList(0, [&](LONGLONG) {
        // The worker reports while the pass runs: the notification is still
        // marked as on its way, so that news must not be lost.
        if (++nUpdates == 1)
            f.crossing.NoteChanged(0);
        return PassOutcome::DONE;
    });
    f.crossing.NoteChanged(0);
    ASSERT_TRUE(PumpUntil([&] { return nUpdates == 2; }));
}

TEST(WorkerCrossing, OtherTimersAndMessagesAreNotTaken)
{
    CWorkerCrossing crossing(LINE_LIMIT);
    EXPECT_FALSE(crossing.HandleMessage(WM_TIMER, LIST_RETRY_TIMER + 1, 0));
    EXPECT_FALSE(crossing.HandleMessage(WM_APP + 2, 0, 0));
    EXPECT_FALSE(crossing.HandleMessage(WM_COMMAND, 0, 0));
}
