// Whether a worker hears frames before a request goes out: the receive
// run's state, a worker started again when it has ended or cannot receive,
// the error of an adapter that does not open, and reads that claim more
// bytes than they hold.
#include "adapterlist.h"
#include "linkharness.h"
#include "linktesthooks.h"
#include "rawio.h"

#include <gtest/gtest.h>

namespace {

// A worker that runs the receive loop on the selected adapter, as the
// scanner's does, and counts its runs.
class CCountingList : public CAdapterList {
public:
    ~CCountingList() override
    {
        StopThread();
        WaitForAbandonedWorker();
    }
    volatile LONG m_nRuns = 0;
    ReceiveState State(DWORD* pdwError) const { return m_receiveLoop.GetState(pdwError); }

protected:
    void Run() override
    {
        InterlockedIncrement(&m_nRuns);
        m_receiveLoop.Run(GetSelectedItem()->pszDeviceName, CFrameSink::Callback, nullptr);
        m_nStopPending = 0;
    }
};

class Receiving : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_fake.Reset();
        CFrameSink::Reset();
        ClearTrace();
    }
    static void Deliver(const FRAME& frame, ULONG nReadStatus = 0, ULONG nIoStatus = 0)
    {
        g_fake.Deliver(frame.data(), static_cast<DWORD>(frame.size()), nReadStatus, nIoStatus);
    }
};

TEST_F(Receiving, ReadyOnlyOnceTheReadsWait)
{
    CCountingList list;
    list.StartThread();
    DWORD dwError = 1;
    ASSERT_EQ(list.EnsureReceiving(10000, &dwError), RECEIVE_READY);
    EXPECT_EQ(dwError, 0u);
    // Ready means heard: every read already waits, so a reply sent now is
    // taken at once.
    EXPECT_EQ(g_fake.Pending(), 32);
    Deliver(MakeTestFrame(1, 60));
    ASSERT_TRUE(WaitUntil([] { return CFrameSink::Count() == 1; }, 5000));
    EXPECT_EQ(list.m_nRuns, 1) << "a receiving worker is left alone";
}

TEST_F(Receiving, WithoutAnyWorkerOneIsStarted)
{
    CCountingList list;
    ASSERT_EQ(list.EnsureReceiving(10000, nullptr), RECEIVE_READY);
    EXPECT_EQ(list.m_nRuns, 1);
    EXPECT_EQ(g_fake.Pending(), 32);
}

TEST_F(Receiving, AnAdapterThatDoesNotOpenGivesItsError)
{
    g_fake.Config()->dwOpenError = ERROR_NOT_READY;
    CCountingList list;
    list.StartThread();
    DWORD dwError = 0;
    EXPECT_EQ(list.EnsureReceiving(10000, &dwError), RECEIVE_OPEN_FAILED);
    EXPECT_EQ(dwError, static_cast<DWORD>(ERROR_NOT_READY));
    EXPECT_EQ(g_fake.Log()->nPosts, 0);

    // Once the adapter opens again, the next request finds a worker on it.
    g_fake.Config()->dwOpenError = 0;
    EXPECT_EQ(list.EnsureReceiving(10000, &dwError), RECEIVE_READY);
    EXPECT_EQ(dwError, 0u);
}

TEST_F(Receiving, AWorkerWhoseRunEndedIsStartedAgain)
{
    CCountingList list;
    ASSERT_EQ(list.EnsureReceiving(10000, nullptr), RECEIVE_READY);
    // A failed poll ends the run by itself; nothing else tells anyone.
    Deliver(MakeTestFrame(1, 60), 0, 0xC00000C4);
    DWORD dwError = 0;
    ASSERT_TRUE(WaitUntil([&] { return list.State(&dwError) == RECEIVE_ENDED; }, 5000));
    EXPECT_EQ(dwError, static_cast<DWORD>(ERROR_UNEXP_NET_ERR));

    ASSERT_EQ(list.EnsureReceiving(10000, &dwError), RECEIVE_READY);
    EXPECT_EQ(list.m_nRuns, 2);
    Deliver(MakeTestFrame(2, 60));
    ASSERT_TRUE(WaitUntil([] { return CFrameSink::Count() == 1; }, 5000)) << "the new run hears frames";
}

TEST_F(Receiving, ARunWhoseEveryReadFailedIsStartedAgain)
{
    CCountingList list;
    ASSERT_EQ(list.EnsureReceiving(10000, nullptr), RECEIVE_READY);
    for (unsigned i = 0; i < 32; ++i)
        Deliver(MakeTestFrame(i, 60), 0x00C0 + i);
    ASSERT_TRUE(WaitUntil([&] { return list.State(nullptr) == RECEIVE_OPEN_FAILED; }, 10000))
        << "a run with no read left hears nothing";
    ASSERT_EQ(list.EnsureReceiving(10000, nullptr), RECEIVE_READY);
    EXPECT_EQ(list.m_nRuns, 2);
}

TEST_F(Receiving, AMediumWithoutAFilterCannotReceive)
{
    g_fake.Config()->nMedium = 3;
    CCountingList list;
    DWORD dwError = 0;
    EXPECT_EQ(list.EnsureReceiving(10000, &dwError), RECEIVE_OPEN_FAILED);
    EXPECT_EQ(dwError, static_cast<DWORD>(ERROR_NOT_SUPPORTED));
}

TEST_F(Receiving, TheWaitIsBounded)
{
    HANDLE hGate = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    g_fake.Config()->hOpenGate = hGate;
    CCountingList list;
    ULONGLONG nStart = GetTickCount64();
    EXPECT_EQ(list.EnsureReceiving(300, nullptr), RECEIVE_STARTING);
    EXPECT_LT(GetTickCount64() - nStart, 5000u);
    SetEvent(hGate);
    EXPECT_EQ(list.EnsureReceiving(10000, nullptr), RECEIVE_READY);
    EXPECT_EQ(list.m_nRuns, 1) << "a worker still opening is waited for, not replaced";
    g_fake.Config()->hOpenGate = nullptr;
    CloseHandle(hGate);
}

TEST_F(Receiving, AReadClaimingMoreThanItHoldsIsNotHandedOn)
{
    CReceiveThread run("\\Device\\FAKE_{0001}");
    ASSERT_TRUE(WaitForPostedReads(32));
    Deliver(MakeTestFrame(1, 3000));  // the double reports 3000 bytes in a 1514-byte read
    Deliver(MakeTestFrame(2, 60));
    ASSERT_TRUE(WaitUntil([] { return CFrameSink::Count() == 1; }, 5000));
    EXPECT_EQ(CFrameSink::Frames()[0], MakeTestFrame(2, 60));
    EXPECT_EQ(CountTrace("Read Error: 3000 Bytes In A Read Of 1514\n"), 1);
}

}  // namespace
