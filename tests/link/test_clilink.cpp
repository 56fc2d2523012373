// The command line's Windows link against the driver double: adapters from
// the driver's enumeration, a state of its own per open link, and every
// failure named with the adapter and the system's reason.
#include "link.h"
#include "linkharness.h"
#include "linktesthooks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>

namespace {

const char* const DEVICE = "\\Device\\FAKE_{0001}";
const char* const LABEL = "Fake adapter";
// The send test expects these bytes as the source address without scripting one, so they have to
// match the double's default.
const unsigned char FAKE_MAC[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
// What the driver double completes a read with when the device stops.
const ULONG STATUS_DEVICE_NOT_READY = 0xC00000A3;

AdapterInfo FakeAdapter(const char* pszLabel = LABEL, const char* pszDevice = DEVICE)
{
    AdapterInfo adapter;
    adapter.name = pszLabel;
    adapter.device = pszDevice;
    return adapter;
}

// The length is compared first; otherwise the subtraction would wrap around for a text shorter
// than the ending. An empty ending matches any text.
bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class CliLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_fake.Reset();
        ClearEventFailures();
        ClearTrace();
    }
    // A countdown that was not used up would otherwise make event creation fail in a later test.
    void TearDown() override { ClearEventFailures(); }

    std::unique_ptr<ILink> Open(const AdapterInfo& adapter = FakeAdapter())
    {
        std::string error;
        std::unique_ptr<ILink> link = OpenLink(adapter, &error);
        // Only records the failure, since a fatal assertion cannot be used in a function that
        // returns a value. Tests therefore check the pointer again before they use it.
        EXPECT_NE(link, nullptr) << error;
        return link;
    }

    // Receives until nWanted frames arrived, the link failed or 20 s passed.
    static bool ReceiveFrames(ILink& link, size_t nWanted, std::vector<FRAME>* pFrames)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (pFrames->size() < nWanted && std::chrono::steady_clock::now() < deadline) {
            // Each call waits at most 200 ms, so the deadline is looked at regularly even when
            // nothing arrives. Running out of time also returns true; the caller's comparison of
            // the frames is what shows that some are missing.
            bool bOk = link.Receive(200, [&](int nLength, const unsigned char* pFrame) {
                pFrames->emplace_back(pFrame, pFrame + nLength);
            });
            if (!bOk)
                return false;
        }
        return true;
    }
};

TEST_F(CliLinkTest, ListsTheDriversAdaptersWithItsLabels)
{
    FAKE_CONFIG* pConfig = g_fake.Config();
    pConfig->nAdapters = 3;
    // A spreadsheet formula, an empty label and a terminal escape sequence: text that output code
    // might be tempted to alter, which the listing must return byte for byte.
    const char* labels[3] = {"Ethernet =cmd|' /c calc'!A1", "", "Third \x1b]0;x\x07"};
    for (int i = 0; i < 3; ++i) {
        // The label goes in as an argument, never as the format, so a percent sign in it would
        // stay as it is.
        std::snprintf(pConfig->szLabel[i], FAKE_MAX_TEXT, "%s", labels[i]);
        std::snprintf(pConfig->szDeviceName[i], FAKE_MAX_TEXT, "\\Device\\NPF_{%04d}", i);
    }
    pConfig->bLabelFails[1] = TRUE;
    std::string error;
    std::vector<AdapterInfo> adapters = ListAdapters(&error);
    ASSERT_EQ(adapters.size(), 3u);
    EXPECT_EQ(error, "");
    // Names go out as they are; the command's output escapes them.
    EXPECT_EQ(adapters[0].name, labels[0]);
    EXPECT_EQ(adapters[1].name, "\\Device\\NPF_{0001}");  // no label: the device name
    EXPECT_EQ(adapters[2].name, labels[2]);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(adapters[i].device, pConfig->szDeviceName[i]);
    // Nothing opened, every handle given back.
    EXPECT_EQ(g_fake.Log()->nOpens, 0);
    // One enumeration serves the whole listing, and no adapter has to be opened for it.
    EXPECT_EQ(g_fake.Log()->nListOpens, 1);
    EXPECT_EQ(g_fake.Log()->nListCloses, 1);
    EXPECT_EQ(g_fake.Log()->nAdapterHandles, g_fake.Log()->nAdapterReleases);
}

TEST_F(CliLinkTest, NoAdapterSaysWhatToInstall)
{
    struct Case {
        const char* pszWhat;
        BOOL bListFails;
        int nAdapters;
    } cases[] = {
        {"the list cannot be opened", TRUE, 1},
        {"the list is empty", FALSE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        g_fake.Reset();
        // In the failing case the double still has one adapter, so the empty result comes from the
        // failed open and not from an empty list.
        g_fake.Config()->bListFails = c.bListFails;
        g_fake.Config()->nAdapters = c.nAdapters;
        std::string error;
        EXPECT_TRUE(ListAdapters(&error).empty());
        // Both causes give the same message, since the user can do the same thing about either.
        EXPECT_EQ(error, "no network adapter found (is the packet driver, Npcap, installed?)");
    }
}

TEST_F(CliLinkTest, AnOpenThatFailsNamesTheSystemsReasonAndLeavesNothingOpen)
{
    // The link opens a handle to send on, then its receive loop opens one
    // of its own: what was opened is closed again. (A receive loop that
    // cannot make all its reads runs with those it made: the receive loop's
    // own tests show it.)
    struct Case {
        const char* pszWhat;
        DWORD dwOpenError;
        int nRefusedFilters;
        int nEventsBeforeFailure;  // -1: events work
        const char* pszStart;
        const char* pszEnd;
        // Serves as the expected number of opens as well: 0 when the first open is refused, 1 when
        // only the sending handle was opened, 2 when the receive loop had opened its own too.
        int nCloses;
    } cases[] = {
        {"adapter not ours to open", ERROR_ACCESS_DENIED, 0, -1, "", "(error 5)", 0},
        {"adapter gone", ERROR_DEV_NOT_EXIST, 0, -1, "", "(error 55)", 0},
        {"no packet filter taken", 0, 3, -1, "cannot receive: ", ")", 2},
        {"no event for sending", 0, 0, 0, "", "(error 8)", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        g_fake.Reset();
        ClearEventFailures();
        g_fake.Config()->dwOpenError = c.dwOpenError;
        // The receive loop's filters for an Ethernet medium, in its order.
        const ULONG refused[3] = {NDIS_PACKET_TYPE_PROMISCUOUS | NDIS_PACKET_TYPE_DIRECTED,
                                  NDIS_PACKET_TYPE_ALL_LOCAL, NDIS_PACKET_TYPE_DIRECTED};
        // With all three refused the loop has no filter left to fall back on, so the link cannot
        // open. Refusing fewer would let it go on to the next one.
        for (int i = 0; i < c.nRefusedFilters; ++i)
            g_fake.Config()->nRefusedFilters[i] = refused[i];
        g_fake.Config()->nRefusedFilterCount = c.nRefusedFilters;
        // With 0 successes the very next event creation fails. The hook sets
        // ERROR_NOT_ENOUGH_MEMORY, which is the error 8 the message must end with.
        if (c.nEventsBeforeFailure >= 0)
            FailEventCreation(c.nEventsBeforeFailure, 1);
        std::string error;
        std::unique_ptr<ILink> link = OpenLink(FakeAdapter(), &error);
        // Lifted before the checks, so that a failure left over cannot reach events created later.
        ClearEventFailures();
        EXPECT_EQ(link, nullptr);
        EXPECT_EQ(error.compare(0, std::strlen(c.pszStart), c.pszStart), 0) << error;
        EXPECT_TRUE(EndsWith(error, c.pszEnd)) << error;
        EXPECT_EQ(g_fake.Log()->nCloses, c.nCloses);
        EXPECT_EQ(g_fake.Log()->nOpens, c.nCloses);
        // No read may stay posted once the open has failed, because its buffers would go away with
        // the link.
        EXPECT_EQ(g_fake.Pending(), 0);
    }
}

TEST_F(CliLinkTest, SendStampsTheAdaptersAddressAndTellsEachOutcome)
{
    struct Case {
        const char* pszWhat;
        FAKE_SEND_MODE mode;
        DWORD dwSendError;
        bool bSent;
        const char* pszErrorEnd;
    } cases[] = {
        {"sent at once", FAKE_SEND_IMMEDIATE, 0, true, ""},
        {"sent after a wait", FAKE_SEND_PENDING, 0, true, ""},
        {"adapter down", FAKE_SEND_FAILS, ERROR_NOT_READY, false, "(error 21)"},
        {"network gone", FAKE_SEND_FAILS, ERROR_NETWORK_UNREACHABLE, false, "(error 1231)"},
        {"send never completes", FAKE_SEND_PENDING_LOST, 0, false, "(error 1460)"},
    };
    // The lost send reports no error of its own: its event is never signalled, so the link has to
    // give up by itself and report 1460, the system's timeout error.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        g_fake.Reset();
        g_fake.Config()->sendMode = c.mode;
        g_fake.Config()->dwSendError = c.dwSendError;
        std::unique_ptr<ILink> link = Open();
        ASSERT_NE(link, nullptr);
        FRAME frame = MakeTestFrame(9, 155);
        FRAME expected = frame;
        // Bytes 6 to 11 are the Ethernet source address. The link overwrites whatever the caller
        // put there and leaves the other bytes alone.
        std::memcpy(&expected[6], FAKE_MAC, 6);
        EXPECT_EQ(link->Send(frame.data(), static_cast<int>(frame.size())), c.bSent);
        // The double records the frame for failed sends too, so the stamped address is checked for
        // every outcome, and the count shows that a failure is not retried.
        ASSERT_EQ(g_fake.Log()->nSends, 1);
        EXPECT_EQ(g_fake.Log()->dwLastSentLength, 155u);
        EXPECT_EQ(0, std::memcmp(g_fake.Log()->lastSent, expected.data(), 155));
        if (c.bSent) {
            EXPECT_EQ(link->LastError(), "");
        } else {
            std::string error = link->LastError();
            EXPECT_EQ(error.compare(0, std::strlen("Fake adapter: cannot send: "), "Fake adapter: cannot send: "), 0)
                << error;
            EXPECT_TRUE(EndsWith(error, c.pszErrorEnd)) << error;
            // System message texts usually end in a line break, which must not get into the
            // one-line error.
            EXPECT_EQ(error.find('\n'), std::string::npos);
        }
    }
}

TEST_F(CliLinkTest, ReceivesTheProtocolsFramesInOrderAndNothingElse)
{
    std::unique_ptr<ILink> link = Open();
    ASSERT_NE(link, nullptr);
    ASSERT_TRUE(WaitUntil([]() { return g_fake.Pending() == 32; }, 20000));
    FRAME other = MakeTestFrame(50, 60);
    // Type 0x0800 is IPv4; the frames of MakeTestFrame carry 0x232A, the type the link lets
    // through.
    other[12] = 0x08;
    other[13] = 0x00;
    // More frames than reads: each read is posted again after its frame.
    std::vector<FRAME> sent;
    for (unsigned i = 0; i < 100; ++i) {
        // Puts a foreign frame before frames 3, 13 and so on up to 93: ten extra, so 110
        // deliveries go through 32 reads.
        if (i % 10 == 3)
            g_fake.Deliver(other.data(), static_cast<DWORD>(other.size()), 0, 0);
        // Lengths run from 60 to 159 and the fill differs per frame, so a lost, repeated, swapped
        // or cut frame makes the comparison fail.
        sent.push_back(MakeTestFrame(i, 60 + i));
        g_fake.Deliver(sent.back().data(), static_cast<DWORD>(sent.back().size()), 0, 0);
    }
    std::vector<FRAME> received;
    EXPECT_TRUE(ReceiveFrames(*link, sent.size(), &received));
    EXPECT_EQ(received, sent);
    EXPECT_EQ(link->LastError(), "");
}

TEST_F(CliLinkTest, AFailedReadFailsTheLinkAfterWhatCameBefore)
{
    struct Case {
        const char* pszWhat;
        ULONG nReadStatus;
        ULONG nIoStatus;
        const char* pszErrorEnd;
    } cases[] = {
        {"the device stopped", 0, STATUS_DEVICE_NOT_READY, "(error 21)"},
        {"the device stopped, its read record failed too", 0xC00000A3, STATUS_DEVICE_NOT_READY, "(error 21)"},
    };
    // The status in the OVERLAPPED decides: with it set, the link fails the same way whether or
    // not the read record carries a failure as well. 0xC00000A3 becomes error 21, device not
    // ready.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        g_fake.Reset();
        std::unique_ptr<ILink> link = Open();
        ASSERT_NE(link, nullptr);
        FRAME first = MakeTestFrame(1, 155);
        FRAME second = MakeTestFrame(2, 155);
        g_fake.Deliver(first.data(), static_cast<DWORD>(first.size()), 0, 0);
        g_fake.Deliver(second.data(), static_cast<DWORD>(second.size()), 0, 0);
        // The failed read carries a copy of the first frame, so handing it on by mistake would
        // show up as a third frame.
        g_fake.Deliver(first.data(), static_cast<DWORD>(first.size()), c.nReadStatus, c.nIoStatus);
        std::vector<FRAME> received;
        // Only two good frames exist, so asking for three keeps receiving until the link fails.
        // False here means that Receive reported the failure, not that the time ran out.
        EXPECT_FALSE(ReceiveFrames(*link, 3, &received));
        // Frames that came in before the failure are still handed out, in order.
        EXPECT_EQ(received, (std::vector<FRAME>{first, second}));
        std::string error = link->LastError();
        EXPECT_EQ(error.compare(0, std::strlen("Fake adapter: cannot receive: "), "Fake adapter: cannot receive: "),
                  0)
            << error;
        EXPECT_TRUE(EndsWith(error, c.pszErrorEnd)) << error;
        // It stays failed.
        EXPECT_FALSE(link->Receive(0, [](int, const unsigned char*) {}));
    }
}

TEST_F(CliLinkTest, AReadRecordWithAFailureIsDroppedAndTheLinkGoesOn)
{
    // As in the window: the read is neither handed on nor posted again, and
    // the other reads keep receiving.
    std::unique_ptr<ILink> link = Open();
    ASSERT_NE(link, nullptr);
    FRAME first = MakeTestFrame(1, 155);
    FRAME second = MakeTestFrame(2, 155);
    // The failure is in the read record only, while the read itself completed; in the test before
    // this one the OVERLAPPED carried the failure and ended the link.
    g_fake.Deliver(first.data(), static_cast<DWORD>(first.size()), 0xC0000001, 0);
    g_fake.Deliver(second.data(), static_cast<DWORD>(second.size()), 0, 0);
    std::vector<FRAME> received;
    EXPECT_TRUE(ReceiveFrames(*link, 1, &received));
    EXPECT_EQ(received, std::vector<FRAME>{second});
    EXPECT_EQ(link->LastError(), "");
    // One of the 32 reads is gone for good. The read that held the second frame is posted again on
    // the loop's own thread, which may happen after the frame was received, so the count is waited
    // for.
    ASSERT_TRUE(WaitUntil([]() { return g_fake.Pending() == 31; }, 20000)) << g_fake.Pending();
}

TEST_F(CliLinkTest, LinksAndListingsLeaveEachOtherAlone)
{
    FAKE_CONFIG* pConfig = g_fake.Config();
    pConfig->nAdapters = 2;
    std::snprintf(pConfig->szLabel[1], FAKE_MAX_TEXT, "Second");
    std::snprintf(pConfig->szDeviceName[1], FAKE_MAX_TEXT, "\\Device\\FAKE_{0002}");
    std::unique_ptr<ILink> first = Open();
    ASSERT_NE(first, nullptr);
    {
        // A second link at the same time, and a listing, then the second goes.
        std::unique_ptr<ILink> second = Open(FakeAdapter("Second", "\\Device\\FAKE_{0002}"));
        ASSERT_NE(second, nullptr);
        std::string error;
        EXPECT_EQ(ListAdapters(&error).size(), 2u);
        // Each link: a handle to send on and its receive loop's.
        EXPECT_EQ(g_fake.Log()->nOpens, 4);
    }
    // Closing the second link gives back its own two handles and leaves the first link's two open.
    EXPECT_EQ(g_fake.Log()->nCloses, 2);
    // With the second link's reads withdrawn, the 32 still waiting are the first link's, so the
    // next frame can only go to that link.
    ASSERT_TRUE(WaitUntil([]() { return g_fake.Pending() == 32; }, 20000));
    FRAME frame = MakeTestFrame(7, 155);
    g_fake.Deliver(frame.data(), static_cast<DWORD>(frame.size()), 0, 0);
    std::vector<FRAME> received;
    EXPECT_TRUE(ReceiveFrames(*first, 1, &received));
    EXPECT_EQ(received, std::vector<FRAME>{frame});
    // Closing withdraws every read.
    first.reset();
    // Checked right after the link is destroyed and without a wait: its reads must be withdrawn by
    // the time the destructor returns.
    EXPECT_EQ(g_fake.Pending(), 0);
    EXPECT_EQ(g_fake.Log()->nOpens, g_fake.Log()->nCloses);
}

}  // namespace
