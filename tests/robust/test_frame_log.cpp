// The hidden frame log under bursts: whatever sizes the bursts come in, it
// holds the newest lines, oldest first, one per accepted frame.
#include "robustharness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// A reply numbered in its first two bytes (the destination), which the
// frame log shows; all of them come from one camera, so one row.
std::vector<unsigned char> NumberedReply(int nNumber)
{
    std::vector<unsigned char> frame = DiscoveryReplyFrame(1, 1, 10, 0);
    frame[0] = static_cast<unsigned char>(nNumber >> 8);
    frame[1] = static_cast<unsigned char>(nNumber & 0xFF);
    return frame;
}

std::string LinePrefix(int nNumber)
{
    char sz[16];
    std::snprintf(sz, sizeof(sz), "0155 %02X %02X ", nNumber >> 8, nNumber & 0xFF);
    return sz;
}

std::string LogLine(CFinderHarness& h, int i)
{
    char szLine[256] = {};
    ::SendMessageA(h.Item(IDC_FRAME_LOG), LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(szLine));
    return szLine;
}

}  // namespace

TEST(FrameLog, HoldsTheNewestLinesInOrderWhateverTheBursts)
{
    CFinderHarness h;
    // Only the frames of this test: no worker receives, whatever answers
    // the request that "Find IP Cam" sends.
    h.View().m_scanner.StopThread();
    h.Click(IDC_FIND_CAMERA);
    // Bursts that fill the log, overflow it by a few lines, by more lines
    // than it is cheap to take out one by one, and by more than it holds.
    const int BURSTS[] = {700, 200, 200, 400, 1, 1300, 30};
    int nSent = 0;
    for (int nBurst : BURSTS) {
        for (int i = 0; i < nBurst; ++i)
            h.Deliver(NumberedReply(nSent++));
        int nWanted = nSent < FRAME_LOG_LIMIT ? nSent : FRAME_LOG_LIMIT;
        ASSERT_TRUE(CFinderHarness::PumpUntil(
            [&] { return FrameLogLines(h) == nWanted && LogLine(h, nWanted - 1).rfind(LinePrefix(nSent - 1), 0) == 0; }))
            << "after " << nSent << " frames: " << FrameLogLines(h) << " lines";
        for (int i = 0; i < nWanted; ++i)
            ASSERT_EQ(LogLine(h, i).substr(0, 11), LinePrefix(nSent - nWanted + i))
                << "line " << i << " after " << nSent << " frames";
    }
    EXPECT_EQ(h.Rows(IDC_CAMERA_LIST), 1);
}
