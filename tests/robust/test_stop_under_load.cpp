// Stopping under load: while the simulator floods the segment, the adapter is
// changed two hundred times in a row. Every change stops the worker within
// its bound and starts it again, nothing crashes, and the process's handles
// and memory stay flat; afterwards the window still finds every camera.
#include "robustharness.h"
#include "wireharness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace {

const int CHANGES = 200;
// Counts are taken after this many changes, when every lazily made object
// (thread pools, driver state, heap arenas) exists.
const int WARM_UP_CHANGES = 20;
// A change stops the worker (the receive loop gets 100 x 10 ms, the thread
// body 100 x 10 ms more) and starts it again, which may first give a worker
// that an earlier stop gave up on one more second: 3 s of nominal waits.
// Each 10 ms wait takes longer on a loaded machine (seen: 3.4 s for one
// change with four suites and a build beside it), so the bound here is what
// only a stop that hangs would pass; the longest change is printed.
const DWORD CHANGE_BOUND_MS = 10000;
const DWORD HANDLE_SLACK = 16;
const uint64_t MEMORY_SLACK = 4u * 1024 * 1024;

}  // namespace

TEST(RobustStop, TwoHundredAdapterChangesDuringAFlood)
{
    SimSegment segment;
    ASSERT_TRUE(ReadSimSegment(TestEnv("KESTROVA_TEST_CAMERAS"), &segment));
    std::vector<CameraRecord> expected = ExpectedDiscovery(segment);

    CFinderHarness h;
    // The real link: the first find leaves only once the worker receives.
    h.View().m_bAssumeReceiving = false;
    int nTestRow = SelectTestAdapter(h);
    ASSERT_GE(nTestRow, 0) << "no adapter for " << TestEnv("KESTROVA_TEST_IFACE");
    int nAdapters = h.View().m_scanner.GetCount();
    int nOtherRow = nAdapters > 1 ? (nTestRow == 0 ? 1 : 0) : nTestRow;

    // The view listens, so replies go through the whole program during the changes.
    h.Click(IDC_FIND_CAMERA);
    ASSERT_TRUE(h.View().m_messages.empty()) << h.View().m_messages.front();
    CFloodKeeper keeper(h.View().m_scanner.GetItem(nTestRow)->pszDeviceName);
    keeper.Start();
    int nBursts = SimBurstsLogged();
    ASSERT_TRUE(CFinderHarness::PumpUntil([&] { return keeper.Requests() > 0 && SimBurstsLogged() > nBursts; },
                                          60000))
        << "the simulator never flooded";

    ProcessCounts warm;
    DWORD dwLongest = 0;
    DWORD dwTotal = 0;
    for (int i = 0; i < CHANGES; ++i) {
        int nRow = i % 2 == 0 ? nOtherRow : nTestRow;
        DWORD dwStart = ::GetTickCount();
        SelectAdapterRow(h, nRow);
        DWORD dwSpent = ::GetTickCount() - dwStart;
        ASSERT_EQ(h.View().m_scanner.GetSelection(), nRow);
        EXPECT_LE(dwSpent, CHANGE_BOUND_MS) << "change " << i;
        dwLongest = std::max(dwLongest, dwSpent);
        dwTotal += dwSpent;
        CFinderHarness::PumpPending();
        if (i + 1 == WARM_UP_CHANGES)
            warm = CurrentProcessCounts();
    }
    ProcessCounts after = CurrentProcessCounts();
    int nFloodBursts = SimBurstsLogged() - nBursts;
    keeper.Stop();
    std::printf("changes=%d longest_ms=%lu mean_ms=%.1f handles=%lu->%lu private_kib=%llu->%llu "
                "flood_requests=%d flood_bursts_during=%d\n",
                CHANGES, static_cast<unsigned long>(dwLongest), static_cast<double>(dwTotal) / CHANGES,
                static_cast<unsigned long>(warm.nHandles), static_cast<unsigned long>(after.nHandles),
                static_cast<unsigned long long>(warm.nPrivateBytes / 1024),
                static_cast<unsigned long long>(after.nPrivateBytes / 1024), keeper.Requests(), nFloodBursts);
    EXPECT_GT(nFloodBursts, 0) << "the changes did not happen during a flood";
    EXPECT_LE(after.nHandles, warm.nHandles + HANDLE_SLACK);
    EXPECT_LE(after.nPrivateBytes, warm.nPrivateBytes + MEMORY_SLACK);

    // The worker still receives: a discovery on the test adapter lists every camera.
    if (h.View().m_scanner.GetSelection() != nTestRow)
        SelectAdapterRow(h, nTestRow);
    bool bListed = false;
    for (int nAttempt = 0; nAttempt < 10 && !bListed; ++nAttempt) {
        h.Click(IDC_FIND_CAMERA);
        bListed = CFinderHarness::PumpUntil(
            [&] { return h.Rows(IDC_CAMERA_LIST) >= static_cast<int>(expected.size()); }, 10000);
    }
    EXPECT_TRUE(bListed) << h.Rows(IDC_CAMERA_LIST) << " of " << expected.size() << " cameras listed";
}
