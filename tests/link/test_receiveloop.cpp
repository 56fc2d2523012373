// The receive loop against the driver double: opening and its failures,
// frames in posting order, failed reads, failed polls and stops.
#include "linkcontext.h"
#include "linkharness.h"
#include "linktesthooks.h"
#include "rawio.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

const char* const DEVICE = "\\Device\\FAKE_{0001}";

// Each test runs the loop on a CReceiveThread and plays the driver from the test thread through
// the global g_fake, so both threads share the double's settings and log, the frame sink and the
// trace. Settings that shape an opening have to be in Config() before the run that should meet
// them starts. A test then waits for the posted reads before it delivers, and checks the log and
// the sink after a wait that shows the loop got that far.
class ReceiveLoop : public ::testing::Test {
protected:
    // The double, the sink, the trace and the injected failures are global and outlive a test, so
    // exact counts such as 32 posts hold only from a clean start.
    void SetUp() override
    {
        g_fake.Reset();
        CFrameSink::Reset();
        ClearEventFailures();
        ClearTrace();
    }
    // An injected failure that was not used up, for example because an ASSERT left the test early,
    // would otherwise hit an event made by a later test outside this fixture.
    void TearDown() override { ClearEventFailures(); }

    // The two statuses fail a read in different ways. A non-zero nReadStatus spoils one frame and
    // retires its read while the run goes on; a failing nIoStatus makes the poll itself fail and
    // ends the run. With both zero the frame is good.
    static void Deliver(const FRAME& frame, ULONG nReadStatus = 0, ULONG nIoStatus = 0)
    {
        g_fake.Deliver(frame.data(), static_cast<DWORD>(frame.size()), nReadStatus, nIoStatus);
    }
};

// A result of 0 marks a run that did not get through its opening; a run that was stopped later
// gives 1. ERROR_FILE_NOT_FOUND is 2, which the trace shows as 0x00000002.
TEST_F(ReceiveLoop, OpenFailureEndsTheRunWithZero)
{
    g_fake.Config()->dwOpenError = ERROR_FILE_NOT_FOUND;
    CReceiveThread run(DEVICE);
    ASSERT_TRUE(run.WaitEnded(10000));
    EXPECT_EQ(run.Result(), 0);
    EXPECT_EQ(CountTrace("Could Not Open Adapter; Error 0x00000002\n"), 1);
    EXPECT_EQ(g_fake.Log()->nPosts, 0);
    // The run has finished, so a stop does not wait.
    ULONGLONG nStart = GetTickCount64();
    run.Loop().Stop();
    // A stop on an unfinished run waits for about a second, so a limit of 500 ms tells the two
    // cases apart and still leaves room for a slow machine.
    EXPECT_LT(GetTickCount64() - nStart, 500u);
}

TEST_F(ReceiveLoop, EventCreationFailureOpensNothing)
{
    // The first argument is how many creations still succeed, the second how many then fail. With
    // 0 and 1 the run's very first event fails, and zero opens below show that this event is made
    // before the adapter is touched.
    FailEventCreation(0, 1);
    CReceiveThread run(DEVICE);
    ASSERT_TRUE(run.WaitEnded(10000));
    EXPECT_EQ(run.Result(), 0);
    EXPECT_EQ(CountTrace("Could Not Create Event\n"), 1);
    EXPECT_EQ(g_fake.Log()->nOpens, 0);
}

// The two runs fail at successive steps of the opening. The first stops at the size query; the
// second gets past it, so the size is traced once, and stops at the medium query. Both have the
// adapter open by then, so each open must be matched by a close.
TEST_F(ReceiveLoop, FailedQueriesCloseTheAdapter)
{
    g_fake.Config()->maxTotalSizeStatus = NDIS_STATUS_NOT_SUPPORTED;
    {
        CReceiveThread run(DEVICE);
        ASSERT_TRUE(run.WaitEnded(10000));
        EXPECT_EQ(run.Result(), 0);
    }
    g_fake.Config()->maxTotalSizeStatus = NDIS_STATUS_SUCCESS;
    g_fake.Config()->mediumStatus = NDIS_STATUS_FAILURE;
    {
        CReceiveThread run(DEVICE);
        ASSERT_TRUE(run.WaitEnded(10000));
        EXPECT_EQ(run.Result(), 0);
    }
    EXPECT_EQ(CountTrace("Could Not Query Adapter\n"), 2);
    EXPECT_EQ(CountTrace("Maximum Total Size: 1514\n"), 1);
    EXPECT_EQ(g_fake.Log()->nOpens, 2);
    EXPECT_EQ(g_fake.Log()->nCloses, 2);
    EXPECT_EQ(g_fake.Log()->nPosts, 0);
}

// The whole trace is compared, so both the wording and the order of the opening steps are fixed
// here. A line added to the opening has to be added to this list too.
TEST_F(ReceiveLoop, OpeningTracesWhatTheAdapterIs)
{
    g_fake.Config()->nConnect = NdisMediaStateDisconnected;
    CReceiveThread run(DEVICE);
    // Stopping before the 32 reads are out could cut the opening short, and the trace and the 32
    // withdrawals would then vary from run to run.
    ASSERT_TRUE(WaitForPostedReads(32));
    run.Loop().Stop();
    ASSERT_TRUE(run.WaitEnded(10000));
    EXPECT_EQ(run.Result(), 1);
    std::vector<std::string> expected = {
        "Description: \"Fake Adapter\"\n", "Maximum Total Size: 1514\n", "Media In Use: 0\n", "Adapter Opened\n",
        "Media Connect Status: Disconnected\n", "Receiving On 32 Packets\n"};
    EXPECT_EQ(TraceLines(), expected);
    // Promiscuous and directed, then off when the reads are withdrawn.
    ASSERT_EQ(g_fake.Log()->nFilters, 2);
    EXPECT_EQ(g_fake.Log()->filters[0], 0x21u);
    EXPECT_EQ(g_fake.Log()->filters[1], 0u);
    EXPECT_EQ(g_fake.Log()->nWithdrawals, 32);
    EXPECT_EQ(g_fake.Log()->nCloses, 1);
}

TEST_F(ReceiveLoop, DescriptionThatFailsIsUnknownAndTheRunGoesOn)
{
    g_fake.Config()->bDescriptionFails = TRUE;
    CReceiveThread run(DEVICE);
    ASSERT_TRUE(WaitForPostedReads(32));
    EXPECT_EQ(CountTrace("Description: \"Unknown\"\n"), 1);
    EXPECT_EQ(CountTrace("Media Connect Status: Connected\n"), 1);
}

TEST_F(ReceiveLoop, FramesReachTheCallbackWholeAndInPostingOrder)
{
    CReceiveThread run(DEVICE);
    ASSERT_TRUE(WaitForPostedReads(32));
    std::vector<FRAME> sent;
    for (unsigned i = 0; i < 100; ++i) {
        // Lengths start at 14 and stay at or below 14 + 1500 = 1514, the largest size the double
        // reports. For i = 5 the length is 14 + 485 = 499, the one looked for in the trace below.
        // Varying lengths would expose a length left over from a read's previous use.
        sent.push_back(MakeTestFrame(i, 14 + (i * 97) % 1501));
        Deliver(sent.back());
    }
    ASSERT_TRUE(WaitUntil([] { return CFrameSink::Count() >= 100; }, 10000));
    EXPECT_EQ(CFrameSink::Frames(), sent);
    EXPECT_EQ(CountTrace("Read " + std::to_string(sent[5].size()) + ": "), 1);
    // Every read went back to the driver after its frame, and none was
    // taken out of service.
    EXPECT_EQ(g_fake.Log()->nPosts, 132);
    EXPECT_EQ(g_fake.Pending(), 32);
    EXPECT_EQ(g_fake.Log()->nWithdrawals, 0);
}

TEST_F(ReceiveLoop, ABurstBeyondThePostedReadsIsDrainedWhole)
{
    CReceiveThread run(DEVICE);
    ASSERT_TRUE(WaitForPostedReads(32));
    std::vector<FRAME> sent;
    for (unsigned i = 0; i < 3000; ++i)
        sent.push_back(MakeTestFrame(i, 155));
    // The clock starts after the frames are built, so only delivery and draining count. At 32
    // frames a poll, 3000 frames would need 94 polls, about 9.4 seconds, which is just over the
    // limit below.
    ULONGLONG nStart = GetTickCount64();
    for (const FRAME& frame : sent)
        Deliver(frame);
    ASSERT_TRUE(WaitUntil([] { return CFrameSink::Count() >= 3000; }, 60000));
    EXPECT_EQ(CFrameSink::Frames(), sent);
    // Reads posted again while frames wait complete at once, so a poll takes
    // the whole burst instead of 32 frames every 100 ms (which would take
    // almost ten seconds).
    EXPECT_LT(GetTickCount64() - nStart, 9000u);
}

TEST_F(ReceiveLoop, AReadWithAnErrorIsTracedDroppedAndRetired)
{
    CReceiveThread run(DEVICE);
    ASSERT_TRUE(WaitForPostedReads(32));
    Deliver(MakeTestFrame(1, 60), 0x1234);
    // This has to be taken before the next delivery, which changes what LastCompleted returns.
    const DRIVER_READ* pFailed = g_fake.LastCompleted();
    std::vector<FRAME> sent;
    for (unsigned i = 0; i < 100; ++i) {
        sent.push_back(MakeTestFrame(100 + i, 155));
        Deliver(sent.back());
    }
    ASSERT_TRUE(WaitUntil([] { return CFrameSink::Count() >= 100; }, 10000));
    EXPECT_EQ(CFrameSink::Frames(), sent) << "the failed frame is not handed on";
    EXPECT_EQ(CountTrace("Read Error: 0x1234\n"), 1);
    EXPECT_EQ(g_fake.PostsOf(pFailed), 1) << "the failed read is not posted again";
    // The 100 good frames went round the 31 reads left.
    EXPECT_EQ(g_fake.Pending(), 31);

    // Later polls do not see the failed read again, nor spin.
    long nWaits = CountExWaits();
    ASSERT_TRUE(WaitUntil([&] { return CountExWaits() >= nWaits + 3; }, 5000));
    // Seen a second time, its completion would have retired another read.
    EXPECT_EQ(g_fake.Log()->nWithdrawals, 1) << "only the failed read is withdrawn";
    EXPECT_EQ(g_fake.Pending(), 31);
    EXPECT_EQ(g_fake.PostsOf(pFailed), 1);
    EXPECT_EQ(CFrameSink::Count(), 100u);
    EXPECT_EQ(CountTrace("Read Error: 0x1234\n"), 1);
}

TEST_F(ReceiveLoop, WhenEveryReadFailsTheLoopIdlesUntilStopped)
{
    CReceiveThread run(DEVICE);
    ASSERT_TRUE(WaitForPostedReads(32));
    for (unsigned i = 0; i < 32; ++i)
        Deliver(MakeTestFrame(i, 60), 0x00C0 + i);
    ASSERT_TRUE(WaitUntil([] { return CountTracePrefix("Read Error: ") == 32; }, 10000));
    long nWaits = CountExWaits();
    ASSERT_TRUE(WaitUntil([&] { return CountExWaits() >= nWaits + 3; }, 5000));
    // No read is left to poll: nothing is handed on twice and the loop still
    // waits its 100 ms between polls instead of spinning.
    ULONGLONG nStart = GetTickCount64();
    nWaits = CountExWaits();
    ASSERT_TRUE(WaitUntil([&] { return CountExWaits() >= nWaits + 3; }, 5000));
    // Three further waits enclose at least two full intervals of 100 ms. Asking for 150 ms instead
    // of 200 allows for the coarse steps of the tick count, while a spinning loop would be through
    // far sooner.
    EXPECT_GE(GetTickCount64() - nStart, 150u);
    // Each failed read was taken out once, and none was posted again.
    EXPECT_EQ(g_fake.Log()->nWithdrawals, 32);
    EXPECT_EQ(g_fake.Pending(), 0);
    EXPECT_EQ(g_fake.Log()->nPosts, 32);
    EXPECT_EQ(CFrameSink::Count(), 0u);
    // A timeout of 0 only looks: the run is still going although it has no reads, and it takes the
    // stop to end it.
    EXPECT_FALSE(run.WaitEnded(0));
    run.Loop().Stop();
    ASSERT_TRUE(run.WaitEnded(5000));
    EXPECT_EQ(run.Result(), 1);
    EXPECT_EQ(g_fake.Log()->nCloses, 1);
}

TEST_F(ReceiveLoop, AFailedPollEndsTheRunAsIfStopped)
{
    CReceiveThread run(DEVICE);
    ASSERT_TRUE(WaitForPostedReads(32));
    Deliver(MakeTestFrame(1, 60));
    // The first frame must be through before the failure is delivered, so that the final count of
    // 1 can only mean that frame.
    ASSERT_TRUE(WaitUntil([] { return CFrameSink::Count() == 1; }, 5000));
    // STATUS_UNEXPECTED_NETWORK_ERROR: GetOverlappedResult reports error 59.
    Deliver(MakeTestFrame(2, 60), 0, 0xC00000C4);
    Deliver(MakeTestFrame(3, 60));
    ASSERT_TRUE(run.WaitEnded(5000)) << "the run ends by itself";
    EXPECT_EQ(run.Result(), 1);
    // Error 59 is 0x3B. The result is still 1, because the adapter had opened; the cause shows
    // only in the trace.
    EXPECT_EQ(CountTrace("Read Failed; Error: 0x0000003B\n"), 1);
    EXPECT_EQ(CFrameSink::Count(), 1u) << "nothing after the failed read";
    EXPECT_EQ(g_fake.Log()->nWithdrawals, 32);
    EXPECT_EQ(g_fake.Log()->filters[g_fake.Log()->nFilters - 1], 0u);
    EXPECT_EQ(g_fake.Log()->nCloses, 1);
}

// The first callback is held at a gate so that the second read completes and the stop is asked for
// while the loop is busy. Once released, the loop must notice the stop before it takes the second
// frame or posts either read again, so both stay at their one original post.
TEST_F(ReceiveLoop, AReadCompletingAfterTheStopIsNotHandedOn)
{
    HANDLE hEntered = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE hGate = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    CFrameSink::HoldFirstCall(hEntered, hGate);
    CReceiveThread run(DEVICE);
    ASSERT_TRUE(WaitForPostedReads(32));
    Deliver(MakeTestFrame(1, 60));
    const DRIVER_READ* pFirst = g_fake.LastCompleted();
    ASSERT_EQ(WaitForSingleObject(hEntered, 5000), WAIT_OBJECT_0);
    Deliver(MakeTestFrame(2, 60));
    const DRIVER_READ* pSecond = g_fake.LastCompleted();
    // The stop arrives while the callback holds the first frame; it gives up
    // waiting for the run after its second.
    run.Loop().Stop();
    // Opening the gate before the stop would let the loop reach the second frame first.
    SetEvent(hGate);
    ASSERT_TRUE(run.WaitEnded(5000));
    EXPECT_EQ(CFrameSink::Count(), 1u);
    EXPECT_EQ(g_fake.PostsOf(pFirst), 1);
    EXPECT_EQ(g_fake.PostsOf(pSecond), 1);
    CloseHandle(hEntered);
    CloseHandle(hGate);
}

TEST_F(ReceiveLoop, AStopWhileOpeningStillEndsTheRun)
{
    HANDLE hEntered = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE hGate = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    g_fake.Config()->hOpenEntered = hEntered;
    g_fake.Config()->hOpenGate = hGate;
    CReceiveLoop loop;
    // The announcement comes before the thread starts, so that a stop during the open counts for
    // this run. The loop object is declared before the thread and so outlives it.
    loop.Announce();
    CReceiveThread run(DEVICE, &loop);
    ASSERT_EQ(WaitForSingleObject(hEntered, 5000), WAIT_OBJECT_0);
    // Not finished: the stop waits its full second for the run.
    ULONGLONG nStart = GetTickCount64();
    run.Loop().Stop();
    EXPECT_GE(GetTickCount64() - nStart, 900u);
    SetEvent(hGate);
    ASSERT_TRUE(run.WaitEnded(5000)) << "the stop asked for during the open ends the run";
    EXPECT_EQ(run.Result(), 1);
    // Stopped before its loop: the reads it posted were withdrawn unpolled.
    EXPECT_EQ(CFrameSink::Count(), 0u);
    EXPECT_EQ(g_fake.Pending(), 0);
    EXPECT_EQ(g_fake.Log()->nCloses, 1);
    // The handles are taken out of the double's settings before they are closed, so that a later
    // open does not wait on a closed handle.
    g_fake.Config()->hOpenGate = nullptr;
    g_fake.Config()->hOpenEntered = nullptr;
    CloseHandle(hEntered);
    CloseHandle(hGate);
}

// Announce forgets an earlier stop. The delivered frame proves that the new run really polls, and
// the look with timeout 0 that it has not ended.
TEST_F(ReceiveLoop, AStopBeforeTheAnnouncementDoesNotEndTheNextRun)
{
    CReceiveLoop loop;
    loop.Stop();
    loop.Announce();
    CReceiveThread run(DEVICE, &loop);
    ASSERT_TRUE(WaitForPostedReads(32));
    Deliver(MakeTestFrame(1, 60));
    ASSERT_TRUE(WaitUntil([] { return CFrameSink::Count() == 1; }, 5000));
    EXPECT_FALSE(run.WaitEnded(0));
}

TEST_F(ReceiveLoop, AMediumWithoutAFilterLoopsUntilStopped)
{
    g_fake.Config()->nMedium = 3;
    CReceiveThread run(DEVICE);
    ASSERT_TRUE(WaitUntil([] { return g_fake.Pending() == 32; }, 10000));
    long nWaits = CountExWaits();
    ASSERT_TRUE(WaitUntil([&] { return CountExWaits() >= nWaits + 2; }, 5000));
    EXPECT_FALSE(run.WaitEnded(0));
    EXPECT_EQ(CountTrace("Media In Use: 3\n"), 1);
    EXPECT_EQ(g_fake.Log()->nFilters, 0) << "no filter for this medium";
    run.Loop().Stop();
    ASSERT_TRUE(run.WaitEnded(5000));
    EXPECT_EQ(run.Result(), 1);
    ASSERT_EQ(g_fake.Log()->nFilters, 1);
    // Withdrawing the reads sets the filter to 0 even though none was set before, so this is the
    // only entry in the log.
    EXPECT_EQ(g_fake.Log()->filters[0], 0u);
}

TEST_F(ReceiveLoop, FiltersAreTriedInOrderUntilOneIsTaken)
{
    g_fake.Config()->nRefusedFilters[0] = 0x21;
    g_fake.Config()->nRefusedFilters[1] = 0x80;
    g_fake.Config()->nRefusedFilterCount = 2;
    {
        CReceiveThread run(DEVICE);
        ASSERT_TRUE(WaitForPostedReads(32));
        // The reads can be out before the third filter has been tried, so the test waits for that
        // as well. Leaving the block ends the run and adds the fourth entry, the 0.
        ASSERT_TRUE(WaitUntil([] { return g_fake.Log()->nFilters == 3; }, 5000));
    }
    ASSERT_EQ(g_fake.Log()->nFilters, 4);
    EXPECT_EQ(g_fake.Log()->filters[0], 0x21u);
    EXPECT_EQ(g_fake.Log()->filters[1], 0x80u);
    EXPECT_EQ(g_fake.Log()->filters[2], 0x01u);
    EXPECT_EQ(g_fake.Log()->filters[3], 0u);

    // Reset drops the refusals and the log, so it must come after the first run has ended. The
    // other medium then has its first filter, 0x09, accepted at once, and the closing 0 makes two
    // entries.
    g_fake.Reset();
    g_fake.Config()->nMedium = NdisMediumLocalTalk;
    {
        CReceiveThread run(DEVICE);
        ASSERT_TRUE(WaitForPostedReads(32));
    }
    ASSERT_EQ(g_fake.Log()->nFilters, 2);
    EXPECT_EQ(g_fake.Log()->filters[0], 0x09u);
}

// The functions are called directly here, without a loop. Asking for 40 reads gives 32, and asking
// for 5 more adds none; the trace line names the reads held, not those added, so it appears twice.
// Withdrawing them brings the count to 0 and leaves the context fit for another round.
TEST_F(ReceiveLoop, NoMoreThanThirtyTwoReadsAndFewerWhenEventsFail)
{
    ADAPTER_CONTEXT* pContext = OpenAdapter(DEVICE);
    ASSERT_NE(pContext, nullptr);
    PostReads(pContext, 40);
    EXPECT_EQ(pContext->ReadCount, MAX_READS);
    PostReads(pContext, 5);
    EXPECT_EQ(pContext->ReadCount, MAX_READS);
    EXPECT_EQ(CountTrace("Receiving On 32 Packets\n"), 2);
    CancelReads(pContext);
    EXPECT_EQ(pContext->ReadCount, 0u);

    // The fifth read's event cannot be made: four reads, and the run's trace
    // says so.
    FailEventCreation(4, 1);
    PostReads(pContext, 32);
    EXPECT_EQ(pContext->ReadCount, 4u);
    EXPECT_EQ(CountTrace("Receiving On 4 Packets\n"), 1);
    CancelReads(pContext);
    CloseAdapter(pContext);
    EXPECT_EQ(g_fake.Log()->nCloses, 1);
}

TEST_F(ReceiveLoop, EachReadHasItsBufferTwentyBytesBeyondTheLargestFrame)
{
    // The size is queried during the open, so setting it afterwards would leave the reads at the
    // default capacity.
    g_fake.Config()->nMaxTotalSize = 1000;
    ADAPTER_CONTEXT* pContext = OpenAdapter(DEVICE);
    ASSERT_NE(pContext, nullptr);
    PostReads(pContext, 1);
    ASSERT_EQ(pContext->ReadCount, 1u);
    EXPECT_EQ(pContext->Reads[0]->ReadRecord.Capacity, 1000u);
    EXPECT_EQ(pContext->Reads[0]->pAdapter, pContext);
    // A frame of the full capacity arrives whole.
    FRAME frame = MakeTestFrame(9, 1000);
    Deliver(frame);
    DWORD dwBytes = 0;
    // Nothing polls here, so the completed read stays as the double left it. FALSE means do not
    // wait, so the call succeeds only if the frame has already arrived.
    ASSERT_TRUE(GetOverlappedResult(pContext->hAdapter, &pContext->Reads[0]->Overlapped, &dwBytes, FALSE));
    EXPECT_EQ(0, std::memcmp(DriverReadFrame(&pContext->Reads[0]->ReadRecord), frame.data(), frame.size()));
    CancelReads(pContext);
    CloseAdapter(pContext);
}

}  // namespace
