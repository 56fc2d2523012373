// What the window says after "Apply", told by simulated cameras on a
// private segment: one takes the settings after a restart of a few seconds,
// one acknowledges and keeps its values, one is still restarting when the
// wait ends, and one is set just before the test's link goes down. The
// simulator runs with --restart-ms and --ignore-sets for these (the
// segment of this test program's ctest entry).
#include "finderharness.h"
#include "recordtexts.h"
#include "windowwire.h"
#include "wireharness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The cameras of the segment (--count 4 --seed 5); the second ignores sets.
const unsigned char RESTARTS[6] = {0x02, 0x4b, 0xa3, 0x89, 0xc3, 0x5a};
const unsigned char IGNORES[6] = {0x02, 0x4b, 0x41, 0xc1, 0x3d, 0x0b};
const unsigned char SILENT[6] = {0x02, 0x4b, 0xdf, 0xf8, 0xb6, 0xbc};
const unsigned char LINK_DOWN[6] = {0x02, 0x4b, 0x7e, 0x30, 0x30, 0x6d};

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class VerifyWire : public ::testing::Test {
protected:
    // Finds the cameras on the test's adapter, clicks the one of pMac, gives
    // it a new name and presses "Apply" with the verification's times.
    void ApplyNewName(const unsigned char* pMac, DWORD nTimeoutMs)
    {
        ASSERT_NO_FATAL_FAILURE(SelectTestAdapter(h));
        h.View().m_verifier.SetTimes(nTimeoutMs, 300);
        h.Click(IDC_FIND_CAMERA);
        ASSERT_TRUE(CFinderHarness::PumpUntil([&] { return RowOf(h, pMac) >= 0; }, 30000));
        h.ClickCamera(RowOf(h, pMac));
        h.SetText(IDC_CAMERA_NAME, "Verified name");
        h.Click(IDC_APPLY);
        ASSERT_EQ(h.View().m_messages.size(), 1u);
        ASSERT_TRUE(Contains(h.View().Status(), "Verifying " + FormatMacColons(pMac))) << h.View().Status();
    }
    // The status bar's last text once it no longer says "Verifying".
    std::string Outcome(DWORD nWithinMs)
    {
        CFinderHarness::PumpUntil([&] { return !Contains(h.View().Status(), "Verifying"); }, nWithinMs);
        return h.View().Status();
    }

    CFinderHarness h;
};

}  // namespace

TEST_F(VerifyWire, ACameraThatRestartsAfterTheSetIsVerifiedOnceItAnswers)
{
    ASSERT_NO_FATAL_FAILURE(ApplyNewName(RESTARTS, 30000));
    std::string outcome = Outcome(40000);
    EXPECT_EQ(outcome, FormatMacColons(RESTARTS) + " now reports every value sent.");
    SimSegment after;
    ASSERT_TRUE(WaitForDump(1, &after));
}

TEST_F(VerifyWire, ACameraThatIgnoresTheSetIsNamedWithWhatItStillReports)
{
    ASSERT_NO_FATAL_FAILURE(ApplyNewName(IGNORES, 3000));
    std::string outcome = Outcome(30000);
    EXPECT_EQ(outcome.find(FormatMacColons(IGNORES) + " still reports other values: "), 0u) << outcome;
    EXPECT_TRUE(Contains(outcome, "Camera Name \"VIXO\" (sent \"Verified name\")")) << outcome;
}

TEST_F(VerifyWire, ACameraStillRestartingAtTheEndHasNotAnswered)
{
    // Its restart (3 s) outlasts the wait.
    ASSERT_NO_FATAL_FAILURE(ApplyNewName(SILENT, 1500));
    std::string outcome = Outcome(30000);
    EXPECT_EQ(outcome.find(FormatMacColons(SILENT) + " has not answered within 1.5 s"), 0u) << outcome;
}

TEST_F(VerifyWire, ALinkThatGoesDownIsSaidAsSuch)
{
    CLinkUpAtEnd linkUp;
    ASSERT_NO_FATAL_FAILURE(ApplyNewName(LINK_DOWN, 30000));
    ASSERT_TRUE(SetLink("down"));
    std::string outcome = Outcome(40000);
    EXPECT_EQ(outcome.find("The outcome for " + FormatMacColons(LINK_DOWN) + " is not known: the link failed ("), 0u)
        << outcome;
}
