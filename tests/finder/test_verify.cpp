// After "Apply" and "Submit" the window asks the camera again in the
// background and tells in the status bar what it answered: every value
// taken, other values still, silence within the wait, or a failed link. The
// rounds and the end of the wait are the verifier's timers; the tests fire
// them themselves (a message to the window, as the system would send it),
// so no test waits for the real minute.
#include "finderharness.h"
#include "linkharness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char MAC_TEXT[] = "00:0C:5A:10:20:21";
// Long enough never to fire by itself in a test that fires them.
const DWORD MANUAL_MS = 3600 * 1000;

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

class Verify : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_fake.Reset();
        h.View().m_verifier.SetTimes(MANUAL_MS, MANUAL_MS);
    }
    void TearDown() override { g_fake.Reset(); }

    // One camera, "gate", found and clicked; the name typed anew.
    void FindAndApply(const char* pszName = "Gate")
    {
        h.Click(IDC_FIND_CAMERA);
        h.DeliverCameras({Reply("gate")}, 1);
        h.ClickCamera(0);
        h.SetText(IDC_CAMERA_NAME, pszName);
        h.Click(IDC_APPLY);
        ASSERT_EQ(h.View().m_messages.size(), 1u);
        ASSERT_TRUE(Contains(h.View().Status(), "Verifying " + std::string(MAC_TEXT))) << h.View().Status();
        const FAKE_LOG* pLog = g_fake.Log();
        ASSERT_EQ(pLog->dwLastSentLength, 155u);
        ASSERT_EQ(pLog->lastSent[17] & 0x0F, 0x03) << "a set-network request";
        m_set.assign(pLog->lastSent, pLog->lastSent + 155);
    }
    // The camera's answer once it took every value of the request: the
    // request's fields, byte for byte, in its discovery reply.
    std::vector<unsigned char> Applied() const
    {
        std::vector<unsigned char> f = Reply("");
        std::copy(m_set.begin() + 18, m_set.end(), f.begin() + 18);
        return f;
    }
    static std::vector<unsigned char> Reply(const char* pszName, unsigned char ipLast = 0x21)
    {
        return DiscoveryReplyFrame(1, 0x21, ipLast, 0, 80, pszName);
    }
    // A round of asking again: a discovery request leaves.
    void Round()
    {
        LONG nSends = g_fake.Log()->nSends;
        ::SendMessageA(h.View().m_hWnd, WM_TIMER, VERIFY_ROUND_TIMER, 0);
        EXPECT_EQ(g_fake.Log()->nSends, nSends + 1);
        EXPECT_EQ(g_fake.Log()->lastSent[17], 0x01) << "a discovery request";
    }
    void TimeIsUp() { ::SendMessageA(h.View().m_hWnd, WM_TIMER, VERIFY_DEADLINE_TIMER, 0); }
    bool StatusBecomes(const std::string& part)
    {
        return CFinderHarness::PumpUntil([&] { return Contains(h.View().Status(), part); });
    }

    CFinderHarness h;
    std::vector<unsigned char> m_set;
};

}  // namespace

// Per round what the camera answers: 'o' its old values, 'n' the values
// sent, '-' nothing; then the wait ends (unless it applied before).
TEST_F(Verify, TheStatusBarTellsWhatTheCameraAnswered)
{
    struct Case {
        const char* pszName;
        const char* pszRounds;
        std::string outcome;
    } cases[] = {
        {"applies", "n", std::string(MAC_TEXT) + " now reports every value sent."},
        {"restarts slowly", "o---n", std::string(MAC_TEXT) + " now reports every value sent."},
        {"ignores the set", "oooo", std::string(MAC_TEXT) + " still reports other values: "},
        {"falls silent", "o---", std::string(MAC_TEXT) + " has not answered within 3600 s"},
        {"never answers", "----", std::string(MAC_TEXT) + " has not answered within 3600 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        g_fake.Reset();
        h.View().m_messages.clear();
        FindAndApply();
        bool bApplied = false;
        for (const char* p = c.pszRounds; *p != '\0' && !bApplied; ++p) {
            Round();
            if (*p == 'o') {
                h.Deliver(Reply("gate"));
            } else if (*p == 'n') {
                h.Deliver(Applied());
                bApplied = true;
            }
            CFinderHarness::PumpPending();
            if (!bApplied) {
                EXPECT_TRUE(Contains(h.View().Status(), "Verifying")) << "no outcome before its time";
            }
        }
        if (!bApplied)
            TimeIsUp();
        ASSERT_TRUE(StatusBecomes(c.outcome)) << h.View().Status();
        if (Contains(c.outcome, "other values")) {
            EXPECT_TRUE(Contains(h.View().Status(), "Camera Name \"gate\" (sent \"Gate\")")) << h.View().Status();
        }
        // The outcome is told once; the list keeps the camera as found.
        LONG nSends = g_fake.Log()->nSends;
        ::SendMessageA(h.View().m_hWnd, WM_TIMER, VERIFY_ROUND_TIMER, 0);
        EXPECT_EQ(g_fake.Log()->nSends, nSends) << "no round after the outcome";
        EXPECT_EQ(h.Rows(IDC_CAMERA_LIST), 1);
        EXPECT_EQ(h.View().m_messages.size(), 1u) << "the confirmation only, no message box";
    }
}

// The camera's answer with a new address is judged, not listed: the list
// shows what "Find IP Cam" found until it is pressed again.
TEST_F(Verify, AnswersToTheVerificationLeaveTheListAlone)
{
    FindAndApply();
    Round();
    h.Deliver(Reply("gate", 0x77));  // another address, old name
    h.Deliver(Applied());
    ASSERT_TRUE(StatusBecomes("now reports every value sent"));
    EXPECT_EQ(h.Rows(IDC_CAMERA_LIST), 1);
    EXPECT_EQ(h.Cell(IDC_CAMERA_LIST, 0, 1), "192.168.7.33");
}

TEST_F(Verify, ALinkThatFailsIsSaidAsSuch)
{
    FindAndApply();
    g_fake.Config()->sendMode = FAKE_SEND_FAILS;
    g_fake.Config()->dwSendError = ERROR_NETWORK_UNREACHABLE;
    ::SendMessageA(h.View().m_hWnd, WM_TIMER, VERIFY_ROUND_TIMER, 0);
    ASSERT_TRUE(StatusBecomes("The outcome for " + std::string(MAC_TEXT) + " is not known: the link failed (Error 1231"))
        << h.View().Status();
    // Nothing more is tried, and nothing is said to have worked.
    LONG nSends = g_fake.Log()->nSends;
    TimeIsUp();
    ::SendMessageA(h.View().m_hWnd, WM_TIMER, VERIFY_ROUND_TIMER, 0);
    CFinderHarness::PumpPending();
    EXPECT_EQ(g_fake.Log()->nSends, nSends);
    EXPECT_TRUE(Contains(h.View().Status(), "the link failed"));
}

// The real timers, short: rounds go out by themselves and the wait ends by
// itself, while the window keeps answering.
TEST_F(Verify, TheRoundsAndTheWaitRunOnTheirOwn)
{
    h.View().m_verifier.SetTimes(1500, 100);
    FindAndApply();
    LONG nSends = g_fake.Log()->nSends;
    ASSERT_TRUE(CFinderHarness::PumpUntil([&] { return g_fake.Log()->nSends >= nSends + 2; }));
    ASSERT_TRUE(StatusBecomes(std::string(MAC_TEXT) + " has not answered within 1.5 s")) << h.View().Status();
}

// A new request or another adapter ends the verification: the status bar
// says "Ready", no more rounds go out, and a late answer tells nothing.
TEST_F(Verify, ANewRequestEndsTheLastVerification)
{
    const int ends[] = {IDC_FIND_CAMERA, IDC_APPLY, IDC_SCAN_AP};
    for (int nEnd : ends) {
        SCOPED_TRACE(nEnd);
        g_fake.Reset();
        h.View().m_messages.clear();
        FindAndApply();
        Round();
        h.View().m_statuses.clear();
        h.Command(nEnd);
        ASSERT_FALSE(h.View().m_statuses.empty());
        EXPECT_EQ(h.View().m_statuses[0], "Ready");
        if (nEnd == IDC_APPLY) {
            // The second Apply's own verification runs now; the first one's
            // late answer must not end it.
            EXPECT_TRUE(Contains(h.View().Status(), "Verifying")) << h.View().Status();
            h.View().m_verifier.End();
        } else {
            EXPECT_EQ(h.View().Status(), "Ready");
        }
        LONG nSends = g_fake.Log()->nSends;
        ::SendMessageA(h.View().m_hWnd, WM_TIMER, VERIFY_ROUND_TIMER, 0);
        TimeIsUp();
        h.Deliver(Applied());
        CFinderHarness::PumpPending();
        EXPECT_EQ(g_fake.Log()->nSends, nSends);
        if (nEnd != IDC_APPLY) {
            EXPECT_FALSE(Contains(h.View().Status(), MAC_TEXT)) << h.View().Status();
        }
    }
}

TEST_F(Verify, AnotherAdapterEndsTheVerification)
{
    FindAndApply();
    ::SendMessageA(h.Item(IDC_ADAPTER_COMBO), CB_SETCURSEL, 0, 0);
    ::SendMessageA(h.View().m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_ADAPTER_COMBO, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(h.Item(IDC_ADAPTER_COMBO)));
    EXPECT_EQ(h.View().Status(), "Ready");
    LONG nSends = g_fake.Log()->nSends;
    ::SendMessageA(h.View().m_hWnd, WM_TIMER, VERIFY_ROUND_TIMER, 0);
    EXPECT_EQ(g_fake.Log()->nSends, nSends);
}

// "Submit": a camera's replies show no wireless settings, so its
// acknowledgement is what is waited for, from that camera only.
TEST_F(Verify, SubmitWaitsForTheCamerasAcknowledgement)
{
    for (bool bAcknowledges : {true, false}) {
        SCOPED_TRACE(bAcknowledges);
        g_fake.Reset();
        h.View().m_messages.clear();
        h.Click(IDC_FIND_CAMERA);
        h.DeliverCameras({DiscoveryReplyFrame(3, 0x21, 10, 1)}, 1);
        h.ClickCamera(0);
        h.Click(IDC_SCAN_AP);
        h.Deliver(AccessPointListFrame({1}, 1, 0));
        ASSERT_TRUE(CFinderHarness::PumpUntil([&] { return h.Rows(IDC_AP_LIST) == 1; }));
        h.ClickAccessPoint(0);
        h.Click(IDC_SUBMIT);
        ASSERT_EQ(h.View().m_messages.size(), 1u);
        EXPECT_TRUE(Contains(h.View().Status(), "Waiting for " + std::string(MAC_TEXT))) << h.View().Status();
        std::vector<unsigned char> ack = SetReplyFrame();
        const unsigned char other[6] = {0x00, 0x0C, 0x5A, 0x10, 0x20, 0x22};
        std::memcpy(&ack[6], other, 6);
        h.Deliver(ack);  // another camera's
        CFinderHarness::PumpPending();
        EXPECT_TRUE(Contains(h.View().Status(), "Waiting for"));
        if (bAcknowledges) {
            ack[11] = 0x21;
            h.Deliver(ack);
            ASSERT_TRUE(StatusBecomes(std::string(MAC_TEXT) + " acknowledged the wireless settings."));
        } else {
            TimeIsUp();
            ASSERT_TRUE(StatusBecomes(std::string(MAC_TEXT) +
                                      " has not acknowledged the wireless settings within 3600 s."));
        }
    }
}

// What the status bar shows of a camera's name: its control characters as
// codes, never a second line.
TEST_F(Verify, ACamerasNameIsShownSafely)
{
    FindAndApply();
    Round();
    h.Deliver(Reply("ga\r\nte\x1b"));
    TimeIsUp();
    ASSERT_TRUE(StatusBecomes("still reports other values")) << h.View().Status();
    EXPECT_TRUE(Contains(h.View().Status(), "Camera Name \"ga\\x0D\\x0Ate\\x1B\" (sent \"Gate\")"))
        << h.View().Status();
}
