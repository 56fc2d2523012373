// The real driver library on a private segment: the adapter table, the
// driver's answers, frames on the wire and back, packet filters, and stops.
#include "adapterlist.h"
#include "linkharness.h"
#include "linktesthooks.h"
#include "rawio.h"
#include "wirepeer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// A worker that runs the receive loop on the selected adapter, as the
// scanner's does.
class CWireList : public CAdapterList {
public:
    // The worker has to be gone before this object is taken apart: Run is overridden here and
    // writes m_nResult, and both are out of reach once the base class destructor runs.
    ~CWireList() override
    {
        StopThread();
        WaitForAbandonedWorker();
    }
    // Stays at -1 until the receive loop has returned, so a test can tell a finished run from one
    // that never ended. Written by the worker and read by the test's thread.
    volatile LONG m_nResult = -1;

protected:
    // Runs on the worker thread and uses the selected row without a check, so SetSelection must
    // come before StartThread, as in StartReceiving.
    void Run() override
    {
        m_nResult = m_receiveLoop.Run(GetSelectedItem()->pszDeviceName, CFrameSink::Callback, nullptr);
        m_nStopPending = 0;
    }
};

// Takes the first row whose display name contains the interface name, or -1 when there is none.
int FindRow(CAdapterList& list, const std::string& iface)
{
    for (int i = 0; i < list.GetCount(); ++i) {
        if (std::strstr(list.GetItem(i)->pszDisplayName, iface.c_str()) != nullptr)
            return i;
    }
    return -1;
}

class Wire : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a
        // filled m_segment.
        ASSERT_TRUE(LoadWireSegment(&m_segment)) << "run by link-wire.sh on a private segment";
        CFrameSink::Reset();
        ClearTrace();
    }

    // The device name of this side's adapter.
    std::string Device()
    {
        // The list is local to this call, so the name is copied into a string before the list goes
        // away. An empty string means the adapter was not found.
        CAdapterList list;
        int nRow = FindRow(list, m_segment.iface);
        return nRow >= 0 ? list.GetItem(nRow)->pszDeviceName : std::string();
    }

    // The frame is taken by reference and not const because sending writes the source address into
    // it.
    void Send(FRAME& frame) { SendFrame(m_device.c_str(), frame.data(), static_cast<int>(frame.size())); }

    // Starts the worker and waits until its loop sees frames: our own pings
    // come back to it from the wire.
    void StartReceiving()
    {
        m_device = Device();
        ASSERT_FALSE(m_device.empty());
        m_pList.reset(new CWireList());
        // The selection is made on the new list itself; the list that Device used is already gone.
        m_pList->SetSelection(FindRow(*m_pList, m_segment.iface));
        m_pList->StartThread();
        auto seenPing = [] {
            for (const FRAME& frame : CFrameSink::Frames()) {
                if (IsPing(frame))
                    return true;
            }
            return false;
        };
        // A ping sent before the worker has opened its adapter is not seen, so one is sent per
        // round until one shows up. Forty rounds of 500 ms bound the wait at about 20 seconds.
        bool bLive = false;
        for (int i = 0; i < 40 && !bLive; ++i) {
            FRAME ping = MakeCommand(m_segment, PEER_PING, 0, 0, 0);
            Send(ping);
            bLive = WaitUntil(seenPing, 500);
        }
        ASSERT_TRUE(bLive) << "the receive loop never saw a frame";
    }

    // Checks the burst by position: answer i must carry sequence number i, so a lost, doubled or
    // swapped frame shows at the first place where the two differ. Length and body are then
    // recomputed from the mode and i. The caller must have waited for the answers, as nothing here
    // waits.
    void ExpectBurst(unsigned nTag, unsigned nCount, unsigned char nMode)
    {
        std::vector<FRAME> answers = AnswersTagged(CFrameSink::Frames(), nTag);
        ASSERT_EQ(answers.size(), nCount);
        for (unsigned i = 0; i < nCount; ++i) {
            PEER_ANSWER answer;
            ASSERT_TRUE(ParseAnswer(answers[i], &answer));
            ASSERT_EQ(answer.nSeq, i) << "in order";
            ASSERT_EQ(answers[i].size(), BurstLength(nMode, i)) << "frame " << i << " whole";
            ASSERT_TRUE(AnswerBodyIsWhole(answers[i], i)) << "frame " << i << " unchanged";
        }
    }

    WIRE_SEGMENT m_segment;
    std::string m_device;
    std::unique_ptr<CWireList> m_pList;
};

TEST_F(Wire, TheAdapterIsListedWithLabelAndDeviceName)
{
    // Building the list is enough to fill it; no separate call is needed before GetCount.
    CAdapterList list;
    // The segment's side only: loopback is no adapter for raw frames.
    ASSERT_EQ(list.GetCount(), 1);
    int nRow = FindRow(list, m_segment.iface);
    ASSERT_EQ(nRow, 0);
    EXPECT_EQ(std::string(list.GetItem(0)->pszDisplayName), m_segment.iface);
    EXPECT_EQ(std::string(list.GetItem(0)->pszDeviceName).rfind("\\Device\\NPF_{", 0), 0u)
        << list.GetItem(0)->pszDeviceName;
}

TEST_F(Wire, TheDriverAnswersTheRequestsTheLinkMakes)
{
    std::string device = Device();
    HANDLE hAdapter = W32N_OpenAdapter(device.c_str());
    ASSERT_NE(hAdapter, INVALID_HANDLE_VALUE);
    OVERLAPPED overlapped = {};
    // The request is cleared on each call, so BytesTransferred and BytesNeeded below belong to
    // that call and not to an earlier one.
    auto query = [&](ULONG nOid, void* pBuffer, ULONG nLength, DRIVER_REQUEST* pRequest) {
        *pRequest = DRIVER_REQUEST();
        pRequest->RequestType = DRIVER_REQUEST_QUERY;
        pRequest->Oid = nOid;
        pRequest->InformationBuffer = pBuffer;
        pRequest->InformationBufferLength = nLength;
        return W32N_MakeNdisRequest(hAdapter, pRequest, &overlapped, TRUE);
    };
    DRIVER_REQUEST request;
    ULONG nValue = 0;
    EXPECT_EQ(query(OID_GEN_MAXIMUM_TOTAL_SIZE, &nValue, 4, &request), NDIS_STATUS_SUCCESS);
    // A full Ethernet frame without its checksum: 14 bytes of header and 1500 of payload.
    EXPECT_EQ(nValue, 1514u);
    EXPECT_EQ(request.BytesTransferred, 4u);
    EXPECT_EQ(query(OID_GEN_MEDIA_IN_USE, &nValue, 4, &request), NDIS_STATUS_SUCCESS);
    EXPECT_EQ(nValue, NdisMedium802_3);
    EXPECT_EQ(query(OID_GEN_MEDIA_CONNECT_STATUS, &nValue, 4, &request), NDIS_STATUS_SUCCESS);
    EXPECT_EQ(nValue, NdisMediaStateConnected);
    EXPECT_EQ(query(OID_GEN_CURRENT_PACKET_FILTER, &nValue, 4, &request), NDIS_STATUS_SUCCESS);
    EXPECT_EQ(nValue, 0u) << "a new handle delivers nothing";

    unsigned char mac[6] = {};
    // Four bytes cannot hold a six-byte address. The refusal must name the size needed, and a
    // second call with exactly that size must succeed.
    EXPECT_EQ(query(OID_802_3_CURRENT_ADDRESS, mac, 4, &request), NDIS_STATUS_INVALID_LENGTH);
    EXPECT_EQ(request.BytesNeeded, 6u);
    EXPECT_EQ(query(OID_802_3_CURRENT_ADDRESS, mac, 6, &request), NDIS_STATUS_SUCCESS);
    EXPECT_EQ(0, std::memcmp(mac, m_segment.mac, 6));

    // Asks with no buffer just to learn the length. Either status will do, since only BytesNeeded
    // is used afterwards.
    NDIS_STATUS status = query(OID_GEN_VENDOR_DESCRIPTION, nullptr, 0, &request);
    EXPECT_TRUE(status == NDIS_STATUS_BUFFER_TOO_SHORT || status == NDIS_STATUS_INVALID_LENGTH);
    ULONG nNeeded = request.BytesNeeded;
    ASSERT_GT(nNeeded, 1u);
    // One byte more than the driver is told about, so the terminator written at BytesTransferred
    // stays inside the vector even when the whole length is used. The 'x' filling means the end of
    // the text comes from that write and not from a zero already there.
    std::vector<char> text(nNeeded + 1, 'x');
    EXPECT_EQ(query(OID_GEN_VENDOR_DESCRIPTION, text.data(), nNeeded, &request), NDIS_STATUS_SUCCESS);
    text[request.BytesTransferred] = '\0';
    EXPECT_NE(std::string(text.data()).find(m_segment.iface), std::string::npos) << text.data();

    EXPECT_EQ(query(0x00010107, &nValue, 4, &request), NDIS_STATUS_NOT_SUPPORTED) << "not a request we answer";

    DRIVER_REQUEST set = {};
    ULONG nFilter = 0x10;  // source routing: not Ethernet
    set.RequestType = DRIVER_REQUEST_SET;
    set.Oid = OID_GEN_CURRENT_PACKET_FILTER;
    set.InformationBuffer = &nFilter;
    set.InformationBufferLength = 4;
    EXPECT_EQ(W32N_MakeNdisRequest(hAdapter, &set, &overlapped, TRUE), NDIS_STATUS_NOT_SUPPORTED);
    nFilter = 0x21;
    EXPECT_EQ(W32N_MakeNdisRequest(hAdapter, &set, &overlapped, TRUE), NDIS_STATUS_SUCCESS);
    // Reads the filter back through the same handle: the accepted value is in force, and the
    // refused one before it left nothing behind.
    EXPECT_EQ(query(OID_GEN_CURRENT_PACKET_FILTER, &nValue, 4, &request), NDIS_STATUS_SUCCESS);
    EXPECT_EQ(nValue, 0x21u);
    W32N_CloseAdapter(hAdapter);

    // The enumeration's two-call exchange.
    HANDLE hList = W32N_OpenAdapterList();
    ASSERT_NE(hList, INVALID_HANDLE_VALUE);
    HANDLE hInfo = W32N_GetFirstAdapter(hList);
    ASSERT_NE(hInfo, INVALID_HANDLE_VALUE);
    // Size 0 and no buffer must return the length with its terminator, hence size() + 1.
    DWORD dwSize = 0;
    EXPECT_EQ(W32N_GetAdapterDeviceName(hInfo, nullptr, &dwSize), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(dwSize, device.size() + 1);
    std::vector<char> name(dwSize);
    // A separate variable for the call that is one byte short, so dwSize still holds the full
    // length for the call that must succeed.
    DWORD dwShort = dwSize - 1;
    EXPECT_EQ(W32N_GetAdapterDeviceName(hInfo, name.data(), &dwShort), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(W32N_GetAdapterDeviceName(hInfo, name.data(), &dwSize), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(std::string(name.data()), device);
    // The segment has one adapter, so the second step already reaches the end of the list.
    EXPECT_EQ(W32N_GetNextAdapter(hList), INVALID_HANDLE_VALUE);
    W32N_ReleaseAdapter(hInfo);
    W32N_CloseAdapterList(hList);
}

TEST_F(Wire, SentFramesCarryTheAdaptersAddressAndAnswersArriveWholeInOrder)
{
    StartReceiving();
    // Asks for 300 answers in mode 1, whose lengths vary with the sequence number, under tag 1.
    // The tag keeps these answers apart from the ping frames StartReceiving left in the sink.
    FRAME command = MakeCommand(m_segment, PEER_BURST, 300, 1, 1);
    Send(command);
    // MakeCommand leaves bytes 6 to 11 at zero, so the address found here can only have come from
    // the send.
    EXPECT_EQ(0, std::memcmp(&command[6], m_segment.mac, 6)) << "the source address is written into the frame";
    // Equal counts mean that no send was traced in another way than as immediate.
    EXPECT_EQ(CountTrace("SENT (Immediate)\n"), CountTracePrefix("SENT"));
    // Count covers all frames, pings too, so reaching 300 there is only a cheap first test. The
    // tagged count decides.
    ASSERT_TRUE(WaitUntil([] { return CFrameSink::Count() >= 300 && AnswersTagged(CFrameSink::Frames(), 1).size() >= 300; },
                          30000))
        << AnswersTagged(CFrameSink::Frames(), 1).size() << " answers";
    ExpectBurst(1, 300, 1);
    // What the peer saw on the wire: our 155 bytes from this adapter's address.
    PEER_ANSWER answer;
    // Each answer repeats the source address and length the peer saw, which shows what left this
    // side and not merely what was handed to the driver.
    ASSERT_TRUE(ParseAnswer(AnswersTagged(CFrameSink::Frames(), 1)[0], &answer));
    EXPECT_EQ(0, std::memcmp(answer.seenSource, m_segment.mac, 6));
    EXPECT_EQ(answer.nSeenLength, 155u);
}

TEST_F(Wire, ABurstOfThousandsArrivesWholeAndInOrder)
{
    StartReceiving();
    const unsigned COUNT = 5000;
    // Mode 0 gives answers of a fixed 155 bytes, so the time measured depends on the number of
    // frames and not on their sizes.
    FRAME command = MakeCommand(m_segment, PEER_BURST, COUNT, 0, 2);
    ULONGLONG nStart = GetTickCount64();
    Send(command);
    // Counting first: copying every frame at each look would slow the loop.
    ASSERT_TRUE(WaitUntil(
        [&] { return CFrameSink::Count() >= COUNT && AnswersTagged(CFrameSink::Frames(), 2).size() >= COUNT; },
        60000))
        << AnswersTagged(CFrameSink::Frames(), 2).size() << " answers";
    // Taken before ExpectBurst, which copies and compares all the frames and would add to the
    // time.
    ULONGLONG nElapsed = GetTickCount64() - nStart;
    ExpectBurst(2, COUNT, 0);
    // Thirty-two frames per 100 ms poll would take 15 seconds: reads posted
    // again while frames wait complete at once.
    EXPECT_LT(nElapsed, 10000u);
    std::printf("[ measured ] %u frames of 155 bytes through the receive loop in %llu ms\n", COUNT,
                static_cast<unsigned long long>(nElapsed));
}

TEST_F(Wire, StopEndsTheRunWithinItsBound)
{
    StartReceiving();
    ULONGLONG nStart = GetTickCount64();
    m_pList->StopThread();
    ULONGLONG nElapsed = GetTickCount64() - nStart;
    // The loop has returned, and with 1: m_nResult would still be -1 if the worker had been left
    // running.
    EXPECT_EQ(m_pList->m_nResult, 1);
    EXPECT_FALSE(m_pList->HasAbandonedWorker()) << "the loop waits at most 100 ms between polls";
    std::printf("[ measured ] StopThread of a receiving worker: %llu ms\n", static_cast<unsigned long long>(nElapsed));
}

// A burst far faster than its reader: frames wait in the driver's ring and,
// once that is full, in the capture library's kernel buffer; none is lost.
void Flood(const WIRE_SEGMENT& segment, const std::string& device, unsigned nCount, unsigned char nMode,
           unsigned nTag)
{
    // Reads through the driver directly, without the receive loop or its worker, so a lost frame
    // here is lost below them.
    CDirectReader reader(device, 32);
    ASSERT_NE(reader.Handle(), INVALID_HANDLE_VALUE);
    // The filter has to be set before the command goes out: a new handle delivers nothing, and the
    // first answers would be missed.
    ASSERT_EQ(reader.SetFilter(NDIS_PACKET_TYPE_DIRECTED), NDIS_STATUS_SUCCESS);
    FRAME command = MakeCommand(segment, PEER_BURST, nCount, nMode, nTag);
    ULONGLONG nStart = GetTickCount64();
    SendFrame(device.c_str(), command.data(), static_cast<int>(command.size()));
    ULONGLONG nEnd = nStart + 60000;
    // Counts whatever the reader took, so the loop can end at nCount frames that are not all
    // answers; the tagged count below is the real check. After 60 seconds it gives up, and that
    // same check then reports the shortfall.
    while (reader.Frames().size() < nCount && GetTickCount64() < nEnd) {
        ASSERT_TRUE(reader.Pump());
        // Waits on the oldest read only. A read that completes between Pump and this wait has
        // already set its event, so the wait returns at once and no frame is overlooked.
        reader.WaitForHead(100);
    }
    ULONGLONG nElapsed = GetTickCount64() - nStart;
    std::vector<FRAME> answers = AnswersTagged(reader.Frames(), nTag);
    ASSERT_EQ(answers.size(), nCount);
    for (unsigned i = 0; i < nCount; ++i) {
        PEER_ANSWER answer;
        ASSERT_TRUE(ParseAnswer(answers[i], &answer));
        ASSERT_EQ(answer.nSeq, i);
        ASSERT_EQ(answers[i].size(), BurstLength(nMode, i));
    }
    std::printf("[ measured ] %u frames of %u bytes sent and taken through 32 posted reads in %llu ms\n", nCount,
                static_cast<unsigned>(BurstLength(nMode, 0)), static_cast<unsigned long long>(nElapsed));
}

TEST_F(Wire, AFloodThroughTheDriverLosesNothing)
{
    m_device = Device();
    ASSERT_FALSE(m_device.empty());
    // The two floods use different tags, so a late answer to the first is not counted in the
    // second. The first is about 7.75 MB in small frames, the second about 18 MB in full ones.
    Flood(m_segment, m_device, 50000, 0, 4);
    // Large frames fill the driver's ring long before the burst ends.
    Flood(m_segment, m_device, 12000, 2, 5);
}

TEST_F(Wire, PacketFiltersOfSeveralHandlesOnOneAdapter)
{
    m_device = Device();
    ASSERT_FALSE(m_device.empty());
    CDirectReader promiscuous(m_device, 8);
    CDirectReader directed(m_device, 8);
    CDirectReader broadcast(m_device, 8);
    // Gets no SetFilter call, so it keeps the filter of a new handle, which is 0.
    CDirectReader off(m_device, 8);
    ASSERT_NE(promiscuous.Handle(), INVALID_HANDLE_VALUE);
    ASSERT_NE(off.Handle(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(promiscuous.SetFilter(NDIS_PACKET_TYPE_PROMISCUOUS), NDIS_STATUS_SUCCESS);
    EXPECT_EQ(directed.SetFilter(NDIS_PACKET_TYPE_DIRECTED), NDIS_STATUS_SUCCESS);
    EXPECT_EQ(broadcast.SetFilter(NDIS_PACKET_TYPE_BROADCAST), NDIS_STATUS_SUCCESS);

    // A read that is withdrawn before any frame comes must stay untouched.
    std::vector<unsigned char> withdrawn(sizeof(DRIVER_READ) + 1514, 0xAB);
    DRIVER_READ* pWithdrawn = reinterpret_cast<DRIVER_READ*>(withdrawn.data());
    // Clears only the record in front; the frame area behind it keeps its 0xAB bytes, and any
    // write there will show.
    std::memset(pWithdrawn, 0, sizeof(DRIVER_READ));
    pWithdrawn->Capacity = 1514;
    OVERLAPPED overlapped = {};
    overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD dwBytes = 0;
    // A reader with no reads of its own lends just its handle. Its filter lets all frames in, so
    // the read would be filled by the probe if the cancellation had not taken hold.
    CDirectReader late(m_device, 0);
    EXPECT_EQ(late.SetFilter(NDIS_PACKET_TYPE_PROMISCUOUS), NDIS_STATUS_SUCCESS);
    EXPECT_FALSE(W32N_PacketRead(late.Handle(), pWithdrawn, &dwBytes, &overlapped, 0));
    EXPECT_EQ(W32N_GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    // FALSE asks without waiting, so a pending read answers ERROR_IO_INCOMPLETE instead of
    // blocking the test.
    EXPECT_FALSE(GetOverlappedResult(late.Handle(), &overlapped, &dwBytes, FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_INCOMPLETE));
    EXPECT_TRUE(W32N_PacketReadCancel(late.Handle(), pWithdrawn));
    EXPECT_FALSE(GetOverlappedResult(late.Handle(), &overlapped, &dwBytes, FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));

    // Sent only after the filters are set and the read is withdrawn; the results below depend on
    // that order.
    FRAME probe = MakeCommand(m_segment, PEER_FILTER_PROBE, 0, 0, 3);
    Send(probe);
    auto seqs = [](const CDirectReader& reader) {
        std::vector<unsigned> result;
        PEER_ANSWER answer;
        for (const FRAME& frame : AnswersTagged(reader.Frames(), 3)) {
            if (ParseAnswer(frame, &answer))
                result.push_back(answer.nSeq);
        }
        return result;
    };
    // Waits for the least each handle must get, and the exact lists are compared afterwards. The
    // handle with filter 0 is pumped as well, since without that its empty list would prove
    // nothing.
    ASSERT_TRUE(WaitUntil(
        [&] {
            promiscuous.Pump();
            directed.Pump();
            broadcast.Pump();
            off.Pump();
            return seqs(promiscuous).size() >= 5 && seqs(directed).size() >= 2 && !seqs(broadcast).empty();
        },
        20000));
    // Broadcast, another station, a multicast group, then twice this adapter.
    EXPECT_EQ(seqs(promiscuous), (std::vector<unsigned>{0, 1, 2, 3, 4}));
    EXPECT_EQ(seqs(directed), (std::vector<unsigned>{3, 4}));
    EXPECT_EQ(seqs(broadcast), (std::vector<unsigned>{0}));
    EXPECT_TRUE(off.Frames().empty()) << "filter 0 delivers nothing";
    // The promiscuous handle also saw the probe itself leave.
    EXPECT_EQ(promiscuous.Frames().size(), 6u);
    for (size_t i = sizeof(DRIVER_READ); i < withdrawn.size(); ++i)
        ASSERT_EQ(withdrawn[i], 0xAB) << "the withdrawn read was written at " << i;
    CloseHandle(overlapped.hEvent);
}

TEST_F(Wire, ClosingCompletesWaitingReadsAsCancelled)
{
    m_device = Device();
    HANDLE hAdapter = W32N_OpenAdapter(m_device.c_str());
    ASSERT_NE(hAdapter, INVALID_HANDLE_VALUE);
    std::vector<unsigned char> block(sizeof(DRIVER_READ) + 1514, 0);
    reinterpret_cast<DRIVER_READ*>(block.data())->Capacity = 1514;
    OVERLAPPED overlapped = {};
    overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD dwBytes = 0;
    // No filter is set on this handle, so no frame can complete the read and it is still waiting
    // when the adapter closes. The block and the OVERLAPPED have to outlive that close, which
    // writes the outcome.
    W32N_PacketRead(hAdapter, reinterpret_cast<DRIVER_READ*>(block.data()), &dwBytes, &overlapped, 0);
    W32N_CloseAdapter(hAdapter);
    // A wait of 0 ms: the read must be complete by the time W32N_CloseAdapter returns, not some
    // time later.
    EXPECT_EQ(WaitForSingleObject(overlapped.hEvent, 0), WAIT_OBJECT_0);
    EXPECT_FALSE(GetOverlappedResult(hAdapter, &overlapped, &dwBytes, FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    CloseHandle(overlapped.hEvent);
}

// A read's record and OVERLAPPED tell exactly what happened to that read:
// a frame and its length, or a cancellation and no bytes, never what an
// earlier completion of the same record left behind.
TEST_F(Wire, EveryCompletionSaysWhatHappenedToTheRead)
{
    m_device = Device();
    ASSERT_FALSE(m_device.empty());
    CDirectReader reader(m_device, 0);
    ASSERT_NE(reader.Handle(), INVALID_HANDLE_VALUE);
    // Promiscuous, so that the ping sent from this side completes the read as it leaves, without
    // an answer from the peer.
    ASSERT_EQ(reader.SetFilter(NDIS_PACKET_TYPE_PROMISCUOUS), NDIS_STATUS_SUCCESS);

    std::vector<unsigned char> block(sizeof(DRIVER_READ) + 1514, 0);
    DRIVER_READ* pRecord = reinterpret_cast<DRIVER_READ*>(block.data());
    pRecord->Capacity = 1514;
    OVERLAPPED overlapped = {};
    overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD dwBytes = 0;
    W32N_PacketRead(reader.Handle(), pRecord, &dwBytes, &overlapped, 0);
    FRAME ping = MakeCommand(m_segment, PEER_PING, 0, 0, 0);
    Send(ping);
    ASSERT_EQ(WaitForSingleObject(overlapped.hEvent, 10000), WAIT_OBJECT_0) << "a completion signals the event";
    ASSERT_TRUE(GetOverlappedResult(reader.Handle(), &overlapped, &dwBytes, FALSE));
    EXPECT_EQ(pRecord->Status, 0u);
    EXPECT_GT(pRecord->BytesReceived, 0u);
    EXPECT_LE(pRecord->BytesReceived, pRecord->Capacity);
    EXPECT_EQ(dwBytes, pRecord->BytesReceived);

    // Posted again until it waits (frames may still be queued), then
    // withdrawn: the record now says cancelled, with no bytes.
    bool bWaiting = false;
    // A read that succeeds at once uses up one queued frame, so repeating it drains the queue. The
    // last error is looked at only after a read that returned false, as it says nothing after a
    // success.
    for (int i = 0; i < 100 && !bWaiting; ++i)
        bWaiting = !W32N_PacketRead(reader.Handle(), pRecord, &dwBytes, &overlapped, 0) &&
                   W32N_GetLastError() == ERROR_IO_PENDING;
    ASSERT_TRUE(bWaiting);
    // The event was set by the ping's frame, so a timeout here shows that posting the read again
    // has reset it.
    EXPECT_EQ(WaitForSingleObject(overlapped.hEvent, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "reset while waiting";
    ASSERT_TRUE(W32N_PacketReadCancel(reader.Handle(), pRecord));
    EXPECT_EQ(WaitForSingleObject(overlapped.hEvent, 0), WAIT_OBJECT_0) << "a cancellation signals the event too";
    EXPECT_FALSE(GetOverlappedResult(reader.Handle(), &overlapped, &dwBytes, FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    // The same record held status 0 and a length after the ping, so both fields must have been
    // written anew by the cancellation.
    EXPECT_EQ(pRecord->Status, 0xC0000120u) << "STATUS_CANCELLED, not the earlier frame's 0";
    EXPECT_EQ(pRecord->BytesReceived, 0u) << "not the earlier frame's length";
    CloseHandle(overlapped.hEvent);
}

}  // namespace
