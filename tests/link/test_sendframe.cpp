// Sending one frame against the driver double.
#include "linkharness.h"
#include "linktesthooks.h"
#include "rawio.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

const char* const DEVICE = "\\Device\\FAKE_{0001}";
// The address the double reports for its adapter, which a sent frame must carry as its source.
const unsigned char FAKE_MAC[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};

// Each test sets how the double should behave, calls Send once per case, and then compares the
// frame, the log, the trace and the error with what that case allows. SendFrame works on m_frame
// in place, so the untouched copy in m_original is what shows whether, and where, the frame was
// changed.
class SendFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_fake.Reset();
        ClearEventFailures();
        ClearTrace();
        m_frame = MakeTestFrame(3, 155);
        // Bytes 6 to 11 of an Ethernet frame are its source address. The filler differs from both
        // FAKE_MAC and zeros, so an address that was not written shows up.
        std::memset(&m_frame[6], 0xEE, 6);
        m_original = m_frame;
    }
    void TearDown() override { ClearEventFailures(); }

    void Send()
    {
        // A value that no test expects, so a path that forgets to set the error is caught, even
        // when the send succeeds.
        m_dwError = 0xDEADBEEF;
        m_bSent = SendFrame(DEVICE, m_frame.data(), static_cast<int>(m_frame.size()), &m_dwError);
    }
    // What the caller is told: sent, or not with the system's reason.
    void ExpectOutcome(bool bSent, DWORD dwError)
    {
        EXPECT_EQ(m_bSent, bSent);
        EXPECT_EQ(m_dwError, dwError);
    }
    // Only the six source bytes may differ from the original, both in the caller's buffer and in
    // what the driver received. An ASSERT here leaves this helper but not the test that called it.
    void ExpectSentWithSource(const unsigned char* pSource)
    {
        FRAME expected = m_original;
        std::memcpy(&expected[6], pSource, 6);
        EXPECT_EQ(m_frame, expected);
        ASSERT_EQ(g_fake.Log()->nSends, 1);
        ASSERT_EQ(g_fake.Log()->dwLastSentLength, 155u);
        EXPECT_EQ(0, std::memcmp(g_fake.Log()->lastSent, expected.data(), 155));
    }
    // One open and one close since the last Reset, whatever became of the send; a test that sends
    // repeatedly has to reset before each round.
    void ExpectClosed()
    {
        EXPECT_EQ(g_fake.Log()->nOpens, 1);
        EXPECT_EQ(g_fake.Log()->nCloses, 1);
    }

    FRAME m_frame;
    FRAME m_original;
    bool m_bSent = false;
    DWORD m_dwError = 0;
};

TEST_F(SendFrameTest, SentAtOnceWithTheAdaptersAddress)
{
    Send();
    ExpectSentWithSource(FAKE_MAC);
    EXPECT_EQ(TraceLines(), std::vector<std::string>{"SENT (Immediate)\n"});
    ExpectClosed();
    ExpectOutcome(true, ERROR_SUCCESS);
}

TEST_F(SendFrameTest, AdapterThatDoesNotOpen)
{
    g_fake.Config()->dwOpenError = ERROR_ACCESS_DENIED;
    Send();
    EXPECT_EQ(m_frame, m_original);
    EXPECT_EQ(g_fake.Log()->nSends, 0);
    EXPECT_EQ(TraceLines(), std::vector<std::string>{"Driver Could Not Open Adapter; Error 0x00000005\n"});
    ExpectOutcome(false, ERROR_ACCESS_DENIED);
}

// The frame keeps its filler, so the address is written into it only after the send's event
// exists. The adapter is open by then and must still be closed.
TEST_F(SendFrameTest, EventThatCannotBeMade)
{
    // The address query's own event works; the send's does not.
    FailEventCreation(1, 1);
    Send();
    EXPECT_EQ(m_frame, m_original);
    EXPECT_EQ(g_fake.Log()->nSends, 0);
    EXPECT_EQ(TraceLines(), std::vector<std::string>{"Could Not Create Event; Error 0x00000008\n"});
    ExpectClosed();
    ExpectOutcome(false, ERROR_NOT_ENOUGH_MEMORY);
}

TEST_F(SendFrameTest, AddressQueryWithoutItsEventStillGetsTheAddress)
{
    FailEventCreation(0, 1);
    Send();
    ExpectSentWithSource(FAKE_MAC);
    ExpectClosed();
}

// A failed query does not stop the send: the frame goes out with a source of six zero bytes.
TEST_F(SendFrameTest, FailedAddressQueriesLeaveZeros)
{
    g_fake.Config()->bAddressFails = TRUE;
    Send();
    const unsigned char ZEROS[6] = {};
    ExpectSentWithSource(ZEROS);
}

TEST_F(SendFrameTest, SendThatGoesOnIsWaitedFor)
{
    g_fake.Config()->sendMode = FAKE_SEND_PENDING;
    Send();
    ExpectSentWithSource(FAKE_MAC);
    EXPECT_EQ(TraceLines(), std::vector<std::string>{"SENT\n"});
    ExpectClosed();
    ExpectOutcome(true, ERROR_SUCCESS);
}

TEST_F(SendFrameTest, SendThatNeverCompletesTimesOut)
{
    g_fake.Config()->sendMode = FAKE_SEND_PENDING_LOST;
    ULONGLONG nStart = GetTickCount64();
    Send();
    ULONGLONG nElapsed = GetTickCount64() - nStart;
    // The wait is about five seconds. The lower bound leaves 100 ms for timer steps, the upper one
    // three seconds for a loaded machine.
    EXPECT_GE(nElapsed, 4900u);
    EXPECT_LT(nElapsed, 8000u);
    EXPECT_EQ(TraceLines(), std::vector<std::string>{"SEND Timeout\n"});
    ExpectClosed();
    ExpectOutcome(false, static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST_F(SendFrameTest, SendThatFails)
{
    g_fake.Config()->sendMode = FAKE_SEND_FAILS;
    g_fake.Config()->dwSendError = ERROR_GEN_FAILURE;
    Send();
    // ERROR_GEN_FAILURE is 31, or 0x1F.
    EXPECT_EQ(TraceLines(), std::vector<std::string>{"W32N_PacketSend Failed; Error: 0x0000001F\n"});
    ExpectClosed();
    ExpectOutcome(false, ERROR_GEN_FAILURE);
}

// The driver's reason reaches the caller as it is, whichever code it is;
// one that gives none still makes a failure with a reason.
TEST_F(SendFrameTest, SendThatFailsTellsTheDriversReason)
{
    const DWORD REASONS[] = {ERROR_NETWORK_UNREACHABLE, ERROR_NOT_READY, ERROR_ACCESS_DENIED, ERROR_DEV_NOT_EXIST};
    for (DWORD dwReason : REASONS) {
        g_fake.Reset();
        // Reset also clears the send mode, so it is set again in every round.
        g_fake.Config()->sendMode = FAKE_SEND_FAILS;
        g_fake.Config()->dwSendError = dwReason;
        Send();
        ExpectOutcome(false, dwReason);
    }
    g_fake.Reset();
    g_fake.Config()->sendMode = FAKE_SEND_FAILS;
    // The send fails but the last error says success. Passing that on would give the caller a
    // failure with error 0, so ERROR_GEN_FAILURE takes its place.
    g_fake.Config()->dwSendError = ERROR_SUCCESS;
    Send();
    ExpectOutcome(false, ERROR_GEN_FAILURE);
}

// A send that the driver completes later with a failure status is not sent,
// although its event was signalled.
TEST_F(SendFrameTest, SendThatCompletesWithAFailure)
{
    // Each completion status is paired with the Windows error it translates to; the caller gets
    // the translated code, not the raw status.
    struct {
        ULONG nStatus;
        DWORD dwError;
    } cases[] = {{0xC000023Cu, ERROR_NETWORK_UNREACHABLE}, {0xC0000120u, ERROR_OPERATION_ABORTED},
                 {0xC0000184u, ERROR_BAD_COMMAND}};
    for (const auto& c : cases) {
        g_fake.Reset();
        ClearTrace();
        g_fake.Config()->sendMode = FAKE_SEND_PENDING_FAILS;
        g_fake.Config()->nSendStatus = c.nStatus;
        Send();
        ExpectOutcome(false, c.dwError);
        ExpectClosed();
    }
    // Completed with success status: sent.
    g_fake.Reset();
    g_fake.Config()->sendMode = FAKE_SEND_PENDING_FAILS;
    // The same pending path with status 0 shows that the status decides the outcome, not the mode.
    g_fake.Config()->nSendStatus = 0;
    Send();
    ExpectOutcome(true, ERROR_SUCCESS);
}

}  // namespace
