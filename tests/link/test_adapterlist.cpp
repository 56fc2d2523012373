// The adapter table and the worker thread against the driver double.
#include "adapterlist.h"
#include "linkharness.h"
#include "linktesthooks.h"
#include "rawio.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Opens the base class's protected rows and thread handle to the tests.
class CTestList : public CAdapterList {
public:
    AdapterEntry& Row(int i) { return m_entries[i]; }
    HANDLE Thread() const { return m_hThread; }
    DWORD ThreadId() const { return m_dwThreadId; }
};

// A worker that runs the receive loop on the selected adapter, as the
// scanner's does.
class CReceivingList : public CAdapterList {
public:
    ~CReceivingList() override
    {
        // The worker must be gone before this destructor ends, because Run uses members of this
        // class that the base destructor would find already destroyed. StopThread may give up on a
        // slow worker, so the second call waits for one that was left behind.
        StopThread();
        WaitForAbandonedWorker();
    }
    HANDLE Thread() const { return m_hThread; }
    LONG StopPending() const { return m_nStopPending; }

    HANDLE m_hGate = nullptr;  // when set, the worker waits for it first
    volatile LONG m_nResult = -1;
    volatile LONG m_nRuns = 0;

protected:
    void Run() override
    {
        InterlockedIncrement(&m_nRuns);
        if (m_hGate != nullptr)
            WaitForSingleObject(m_hGate, 20000);
        // The result is stored before the stop is acknowledged on the next line, so a test that
        // returns from an acknowledged StopThread reads the final value, not the initial -1.
        m_nResult = m_receiveLoop.Run(GetSelectedItem()->pszDeviceName, CFrameSink::Callback, nullptr);
        m_nStopPending = 0;
    }
};

// A worker that ignores the stop until its gate opens.
volatile LONG s_nGatedRuns = 0;
// Kept outside the class so that the counts can still be read after the list has been destroyed.
volatile LONG s_nGatedEnds = 0;

class CGatedList : public CAdapterList {
public:
    explicit CGatedList(HANDLE hGate) : m_hGate(hGate) {}
    ~CGatedList() override
    {
        StopThread();
        WaitForAbandonedWorker();
    }
    HANDLE Thread() const { return m_hThread; }

protected:
    void Run() override
    {
        InterlockedIncrement(&s_nGatedRuns);
        // Does not look at m_nStopPending while it waits, so StopThread runs into its time limit
        // unless the gate opens. The 30 seconds keep a failed test from hanging for good.
        WaitForSingleObject(m_hGate, 30000);
        InterlockedIncrement(&s_nGatedEnds);
        m_nStopPending = 0;
    }

private:
    HANDLE m_hGate;
};

class AdapterList : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test scripts the double after this reset and before it constructs a list: the table
        // is already filled when the constructor returns, and no test asks for the enumeration
        // itself.
        g_fake.Reset();
        CFrameSink::Reset();
        ClearEventFailures();
        ClearTrace();
        s_nGatedRuns = 0;
        s_nGatedEnds = 0;
    }

    static void SetAdapters(int nCount)
    {
        FAKE_CONFIG* pConfig = g_fake.Config();
        pConfig->nAdapters = nCount;
        // nCount must not exceed FAKE_MAX_ADAPTERS, the size of both arrays. Row 3 becomes
        // "Adapter 3" with the device name \Device\FAKE_{0003}.
        for (int i = 0; i < nCount; ++i) {
            std::snprintf(pConfig->szLabel[i], FAKE_MAX_TEXT, "Adapter %d", i);
            std::snprintf(pConfig->szDeviceName[i], FAKE_MAX_TEXT, "\\Device\\FAKE_{%04d}", i);
        }
    }

    static ULONGLONG Elapsed(ULONGLONG nStart) { return GetTickCount64() - nStart; }
};

void ExpectEmptyTable(CTestList& list)
{
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetItem(0), nullptr);
    EXPECT_EQ(list.GetSelectedItem(), nullptr);
    // Selecting row 0 of an empty table must do no harm: the selection reads 0, yet there is no
    // selected item.
    list.SetSelection(0);
    EXPECT_EQ(list.GetSelection(), 0);
    // The row behind an empty table holds empty strings, not null pointers. These checks end the
    // helper before the string comparisons would read through a null.
    ASSERT_NE(list.Row(0).pszDisplayName, nullptr);
    ASSERT_NE(list.Row(0).pszDeviceName, nullptr);
    EXPECT_STREQ(list.Row(0).pszDisplayName, "");
    EXPECT_STREQ(list.Row(0).pszDeviceName, "");
}

TEST_F(AdapterList, NoAdapters)
{
    g_fake.Config()->nAdapters = 0;
    CTestList list;
    ExpectEmptyTable(list);
    // An enumeration that opened has to be closed even when it lists nothing.
    EXPECT_EQ(g_fake.Log()->nListCloses, 1);
}

TEST_F(AdapterList, EnumerationThatCannotOpenLeavesTheTableEmpty)
{
    g_fake.Config()->bListFails = TRUE;
    CTestList list;
    ExpectEmptyTable(list);
}

TEST_F(AdapterList, RowsHoldLabelsAndDeviceNamesInDriverOrder)
{
    SetAdapters(3);
    CTestList list;
    ASSERT_EQ(list.GetCount(), 3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(list.GetItem(i), nullptr);
        EXPECT_EQ(std::string(list.GetItem(i)->pszDisplayName), "Adapter " + std::to_string(i));
        EXPECT_STREQ(list.GetItem(i)->pszDeviceName, g_fake.Config()->szDeviceName[i]);
    }
    // The index one past the last row and a negative index both give null.
    EXPECT_EQ(list.GetItem(3), nullptr);
    EXPECT_EQ(list.GetItem(-1), nullptr);
    EXPECT_EQ(g_fake.Log()->nAdapterHandles, 3);
    EXPECT_EQ(g_fake.Log()->nAdapterReleases, 3);
    EXPECT_EQ(g_fake.Log()->nListCloses, 1);
}

TEST_F(AdapterList, SelectionStaysInsideTheTable)
{
    SetAdapters(3);
    CTestList list;
    EXPECT_EQ(list.GetSelection(), 0);
    list.SetSelection(2);
    EXPECT_EQ(list.GetSelection(), 2);
    EXPECT_EQ(list.GetSelectedItem(), list.GetItem(2));
    // A choice outside the table is ignored, not moved to the nearest row: with row 2 chosen, -1
    // leaves 2 and does not select 0.
    list.SetSelection(-1);
    EXPECT_EQ(list.GetSelection(), 2);
    list.SetSelection(3);
    EXPECT_EQ(list.GetSelection(), 2);
}

// A machine with VPN, virtual-machine and other adapters lists many; the
// cameras' segment may be on any of them, so every one gets a row.
TEST_F(AdapterList, EveryAdapterGetsARowHoweverMany)
{
    for (int nAdapters : {8, 9, 10, FAKE_MAX_ADAPTERS}) {
        // Each size starts from a fresh log; otherwise the handle and close counts below would add
        // up over the rounds.
        g_fake.Reset();
        SetAdapters(nAdapters);
        CTestList list;
        ASSERT_EQ(list.GetCount(), nAdapters);
        for (int i = 0; i < nAdapters; ++i) {
            EXPECT_EQ(std::string(list.GetItem(i)->pszDisplayName), "Adapter " + std::to_string(i)) << nAdapters;
            EXPECT_STREQ(list.GetItem(i)->pszDeviceName, g_fake.Config()->szDeviceName[i]) << nAdapters;
        }
        EXPECT_EQ(list.GetItem(nAdapters), nullptr);
        // Both sides of the limit: with 16 adapters row 15 is accepted, and 16 is then refused and
        // leaves 15 chosen.
        list.SetSelection(nAdapters - 1);
        EXPECT_EQ(list.GetSelection(), nAdapters - 1) << "the last adapter can be chosen";
        EXPECT_EQ(list.GetSelectedItem(), list.GetItem(nAdapters - 1));
        list.SetSelection(nAdapters);
        EXPECT_EQ(list.GetSelection(), nAdapters - 1);
        // Every adapter handle taken was given back, and the enumeration closed.
        EXPECT_EQ(g_fake.Log()->nAdapterReleases, g_fake.Log()->nAdapterHandles);
        EXPECT_EQ(g_fake.Log()->nAdapterHandles, nAdapters);
        EXPECT_EQ(g_fake.Log()->nListCloses, 1);
    }
}

TEST_F(AdapterList, TheWorkerAdapterIsTheRowItWasStartedOn)
{
    // The worker's row is fixed by StartThread, so the window can change its selection while a
    // worker runs without changing what that worker is said to listen on.
    SetAdapters(10);
    CTestList list;
    EXPECT_EQ(list.GetWorkerAdapter(), -1) << "no worker yet";
    list.SetSelection(9);
    list.StartThread();
    EXPECT_EQ(list.GetWorkerAdapter(), 9);
    // A new choice is not the worker's until the worker is started again.
    list.SetSelection(3);
    EXPECT_EQ(list.GetWorkerAdapter(), 9);
    list.StopThread();
    list.StartThread();
    EXPECT_EQ(list.GetWorkerAdapter(), 3);
    list.StopThread();
}

TEST_F(AdapterList, LongLabelsAreCutAndLongDeviceNamesLeftEmpty)
{
    SetAdapters(4);
    FAKE_CONFIG* pConfig = g_fake.Config();
    std::string label300(300, 'L');
    std::string label255(255, 'M');
    // "\Device\" is 8 characters, so 247 more make 255, the longest name that is kept; name256 is
    // one character over. A label can be cut at 255 and still be read, but a cut device name would
    // no longer name the device, so the row's name is left empty and a trace line tells of it.
    std::string name255 = "\\Device\\" + std::string(247, 'N');
    std::string name256 = name255 + "X";
    std::strcpy(pConfig->szLabel[0], label300.c_str());
    std::strcpy(pConfig->szDeviceName[0], name255.c_str());
    std::strcpy(pConfig->szLabel[1], label255.c_str());
    std::strcpy(pConfig->szDeviceName[1], name256.c_str());
    pConfig->bLabelFails[2] = TRUE;

    CTestList list;
    ASSERT_EQ(list.GetCount(), 4);
    EXPECT_EQ(std::string(list.GetItem(0)->pszDisplayName), label300.substr(0, 255));
    EXPECT_EQ(std::string(list.GetItem(0)->pszDeviceName), name255);
    EXPECT_EQ(std::string(list.GetItem(1)->pszDisplayName), label255);
    EXPECT_STREQ(list.GetItem(1)->pszDeviceName, "");
    EXPECT_EQ(CountTrace("Adapter 1: Device Name Too Long\n"), 1);
    EXPECT_STREQ(list.GetItem(2)->pszDisplayName, "") << "a failed label leaves the row's label empty";
    // The failed label does not cost the row its device name, so the adapter can still be opened.
    EXPECT_STREQ(list.GetItem(2)->pszDeviceName, pConfig->szDeviceName[2]);
    EXPECT_STREQ(list.GetItem(3)->pszDisplayName, "Adapter 3");
}

TEST_F(AdapterList, StopThreadWithoutAWorkerReturns)
{
    CTestList list;
    ULONGLONG nStart = GetTickCount64();
    // The second call shows that stopping is repeatable. The limit covers both calls together.
    list.StopThread();
    list.StopThread();
    EXPECT_LT(Elapsed(nStart), 2500u);
    EXPECT_EQ(list.Thread(), nullptr);
}

TEST_F(AdapterList, TheWorkerReceivesOnTheSelectedAdapterUntilStopped)
{
    SetAdapters(2);
    CReceivingList list;
    list.SetSelection(1);
    ASSERT_TRUE(list.StartThread());
    // A run posts 32 reads; waiting for all of them and for the filter shows that the loop is
    // fully set up before the frame arrives.
    ASSERT_TRUE(WaitForPostedReads(32));
    FRAME frame = MakeTestFrame(5, 155);
    g_fake.Deliver(frame.data(), static_cast<DWORD>(frame.size()), 0, 0);
    ASSERT_TRUE(WaitUntil([] { return CFrameSink::Count() == 1; }, 5000));
    EXPECT_EQ(CFrameSink::Frames()[0], frame);

    list.StopThread();
    // Acknowledged, not given up on after the stop's bound: how long that
    // took depends on the machine's load, and is the bench's to show.
    EXPECT_FALSE(list.HasAbandonedWorker()) << "the loop ends within its 100 ms wait";
    EXPECT_EQ(list.Thread(), nullptr);
    // Run gives 1 for a run that was stopped, and 0 when the adapter could not be opened, as the
    // next test shows.
    EXPECT_EQ(list.m_nResult, 1);
    EXPECT_EQ(g_fake.Log()->nCloses, 1);
}

TEST_F(AdapterList, AWorkerThatEndedByItselfIsNotWaitedFor)
{
    g_fake.Config()->dwOpenError = ERROR_FILE_NOT_FOUND;
    CReceivingList list;
    ASSERT_TRUE(list.StartThread());
    ASSERT_TRUE(WaitUntil([&] { return list.m_nResult == 0; }, 5000));
    // The result is set a little before the thread is finished, so the handle is waited on too.
    // Only then does the time taken by StopThread show what it does with a worker that has already
    // ended.
    ASSERT_EQ(WaitForSingleObject(list.Thread(), 5000), WAIT_OBJECT_0);
    ULONGLONG nStart = GetTickCount64();
    list.StopThread();
    EXPECT_LT(Elapsed(nStart), 500u);
    EXPECT_EQ(list.Thread(), nullptr);
    // Nothing was left behind: the next worker starts at once.
    g_fake.Config()->dwOpenError = 0;
    list.StartThread();
    ASSERT_TRUE(WaitForPostedReads(32));
    // Two runs in all: the one whose open failed and the one started after it.
    EXPECT_EQ(list.m_nRuns, 2);
}

struct OPENER {
    CReceivingList* pList;
    HANDLE hGate;
};

// Opens the worker's gate once StopThread waits for the acknowledgement.
DWORD WINAPI OpenGateOnStop(LPVOID pParam)
{
    auto* pOpener = static_cast<OPENER*>(pParam);
    // StopThread sets the flag to -1 and the worker's Run sets it back to 0, so -1 means a stop is
    // under way. If it never comes, the gate still opens after 10 seconds and the test fails
    // instead of hanging.
    WaitUntil([&] { return pOpener->pList->StopPending() == -1; }, 10000);
    SetEvent(pOpener->hGate);
    return 0;
}

volatile LONG s_nEndsAtDestruction = -1;

// Deletes the list on a thread of its own, so that the test can watch the destructor block. The
// count is copied right after the delete returns, which shows how many runs had ended by then.
DWORD WINAPI DestroyGatedList(LPVOID pParam)
{
    delete static_cast<CGatedList*>(pParam);
    s_nEndsAtDestruction = s_nGatedEnds;
    return 0;
}

TEST_F(AdapterList, AStopRightAfterTheStartEndsThatRun)
{
    HANDLE hGate = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    CReceivingList list;
    list.m_hGate = hGate;
    // A frame is already waiting for the first read.
    FRAME frame = MakeTestFrame(1, 60);
    // No read is posted yet, so the double keeps the frame for the first one. A loop that missed
    // the early stop would hand it to the callback, and the count below would be 1.
    g_fake.Deliver(frame.data(), static_cast<DWORD>(frame.size()), 0, 0);
    ASSERT_TRUE(list.StartThread());
    // The run is counted before the gate, so from here the worker is inside Run but has not
    // entered the receive loop.
    ASSERT_TRUE(WaitUntil([&] { return list.m_nRuns == 1; }, 5000));
    // The worker only reaches the receive loop once the stop is under way.
    OPENER opener = {&list, hGate};
    HANDLE hOpener = CreateThread(nullptr, 0, OpenGateOnStop, &opener, 0, nullptr);
    list.StopThread();
    // The opener uses the local struct and the gate, so it has to finish before either goes away.
    WaitForSingleObject(hOpener, 10000);
    CloseHandle(hOpener);
    EXPECT_EQ(list.m_nResult, 1) << "the run ended and acknowledged within the stop";
    EXPECT_EQ(list.Thread(), nullptr);
    EXPECT_EQ(CFrameSink::Count(), 0u);
    // The frame that waited was never handed on, and the run's reads were
    // withdrawn.
    EXPECT_EQ(g_fake.Pending(), 0);
    // One close shows that the run did open the adapter and clean up after itself, even though the
    // stop came first.
    EXPECT_EQ(g_fake.Log()->nCloses, 1);
    CloseHandle(hGate);
}

TEST_F(AdapterList, NoSecondWorkerWhileAnAbandonedOneRuns)
{
    // A manual-reset event: once set it stays open, so the second worker passes the gate without
    // another signal.
    HANDLE hGate = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    {
        CGatedList list(hGate);
        ASSERT_TRUE(list.StartThread());
        ASSERT_TRUE(WaitUntil([] { return s_nGatedRuns == 1; }, 5000));
        ULONGLONG nStart = GetTickCount64();
        list.StopThread();
        // The limit lies 100 ms under the two seconds because the tick count advances in coarse
        // steps.
        EXPECT_GE(Elapsed(nStart), 1900u) << "a second for the loop, a second for the worker";
        EXPECT_EQ(list.Thread(), nullptr);

        ClearTrace();
        list.StartThread();
        // The list has let go of the abandoned worker's handle, so null here means that no new
        // thread was made; the run count below confirms it.
        EXPECT_EQ(list.Thread(), nullptr);
        EXPECT_EQ(s_nGatedRuns, 1);
        EXPECT_EQ(CountTrace("Earlier Worker Still Running; Not Started\n"), 1);

        SetEvent(hGate);
        ASSERT_TRUE(WaitUntil([] { return s_nGatedEnds == 1; }, 5000));
        list.StartThread();
        ASSERT_TRUE(WaitUntil([] { return s_nGatedRuns == 2; }, 5000)) << "the old worker has ended";
        list.StopThread();
    }
    // Checked after the list has gone out of scope, when neither worker can still be running.
    EXPECT_EQ(s_nGatedEnds, 2);
    CloseHandle(hGate);
}

TEST_F(AdapterList, DestructionWaitsForAnAbandonedWorker)
{
    HANDLE hGate = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // On the heap, because the other thread deletes it.
    auto* pList = new CGatedList(hGate);
    pList->StartThread();
    ASSERT_TRUE(WaitUntil([] { return s_nGatedRuns == 1; }, 5000));
    pList->StopThread();
    s_nEndsAtDestruction = -1;
    HANDLE hDestroyer = CreateThread(nullptr, 0, DestroyGatedList, pList, 0, nullptr);
    // A timeout is the expected result: the worker is still held at its gate, so the destructor
    // must not have returned yet.
    EXPECT_EQ(WaitForSingleObject(hDestroyer, 300), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(hGate);
    ASSERT_EQ(WaitForSingleObject(hDestroyer, 10000), WAIT_OBJECT_0);
    CloseHandle(hDestroyer);
    EXPECT_EQ(s_nEndsAtDestruction, 1) << "the worker left Run before the object went";
    CloseHandle(hGate);
}

// A window of the stopping thread that the worker sends to.
LRESULT CALLBACK CountingWindowProc(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    if (nMessage == WM_APP) {
        // The window's user data holds the address of the test's counter, which must be set before
        // the first WM_APP arrives. A sent message is handled on the thread that owns the window,
        // so the plain int needs no interlocking.
        ++*reinterpret_cast<int*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
        return 1;
    }
    return DefWindowProcA(hWnd, nMessage, wParam, lParam);
}

class CSendingList : public CAdapterList {
public:
    ~CSendingList() override
    {
        StopThread();
        WaitForAbandonedWorker();
    }
    HWND m_hWnd = nullptr;
    volatile LONG m_nSent = 0;

protected:
    void Run() override
    {
        // Reports to the user-interface thread while that thread is stopping.
        WaitUntil([&] { return m_nStopPending == -1; }, 10000);
        // SendMessage returns only after the window's thread has handled the message. That thread
        // is inside StopThread, so if the stop waited without serving sent messages, each thread
        // would wait for the other until the stop gave up.
        SendMessageA(m_hWnd, WM_APP, 0, 0);
        m_nSent = 1;
        m_nStopPending = 0;
    }
};

TEST_F(AdapterList, StoppingServesMessagesTheWorkerSends)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = CountingWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "KestrovaLinkTestWindow";
    RegisterClassA(&wc);
    // A message-only window is never shown. It is created on the test's thread because that is the
    // thread that calls StopThread.
    HWND hWnd = CreateWindowA(wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(hWnd, nullptr);
    int nHandled = 0;
    SetWindowLongPtrA(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&nHandled));
    {
        CSendingList list;
        list.m_hWnd = hWnd;
        list.StartThread();
        list.StopThread();
        // The message was served while stopping and the worker acknowledged
        // the stop: it was not given up on.
        EXPECT_FALSE(list.HasAbandonedWorker());
        // The count is 1 only if the window procedure ran during the stop; the test itself has no
        // message loop.
        EXPECT_EQ(nHandled, 1);
        EXPECT_EQ(list.m_nSent, 1);
    }
    DestroyWindow(hWnd);
}

}  // namespace
