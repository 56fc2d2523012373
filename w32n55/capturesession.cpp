#include "capturesession.h"

#include "trace.h"

#include <cstring>

namespace {

// Completion codes of the OVERLAPPED contract (NTSTATUS values).
const ULONG_PTR READ_PENDING = 0x00000103;    // STATUS_PENDING
const ULONG_PTR READ_SUCCESS = 0x00000000;
const ULONG_PTR READ_CANCELLED = 0xC0000120;  // STATUS_CANCELLED
const ULONG_PTR READ_NETWORK_ERROR = 0xC00000C4;  // STATUS_UNEXPECTED_NETWORK_ERROR
const ULONG_PTR READ_BUFFER_OVERFLOW = 0xC0000023; // STATUS_BUFFER_TOO_SMALL

// Frames that find no posted read wait here; the kernel buffer behind it
// holds more. A reader slower than the wire has these to make up for it.
const size_t RING_BYTES = 8 * 1024 * 1024;
const int CAPTURE_KERNEL_BUFFER_BYTES = 32 * 1024 * 1024;

const ULONG SPACE_WAIT_MS = 100;
const DWORD SHUTDOWN_WAIT_MS = 5000;

class CLockGuard {
public:
    explicit CLockGuard(CRITICAL_SECTION* pLock) : m_pLock(pLock) { EnterCriticalSection(m_pLock); }
    ~CLockGuard() { LeaveCriticalSection(m_pLock); }
    CLockGuard(const CLockGuard&) = delete;
    CLockGuard& operator=(const CLockGuard&) = delete;

private:
    CRITICAL_SECTION* m_pLock;
};

HANDLE EventOf(const OVERLAPPED* pOverlapped)
{
    // The low bit only tells a completion port to stay out.
    return reinterpret_cast<HANDLE>(reinterpret_cast<ULONG_PTR>(pOverlapped->hEvent) & ~static_cast<ULONG_PTR>(1));
}

}  // namespace

CCaptureSession::CCaptureSession(const CPcapApi* pApi, pcap_t* pSender, const char* pszDevice, int nSnapLength,
                                 const unsigned char* pMac)
    : m_pApi(pApi),
      m_pSender(pSender),
      m_strDevice(pszDevice),
      m_nSnapLength(nSnapLength),
      m_bHasMac(pMac != nullptr),
      m_nFilter(0),
      m_ring(RING_BYTES)
{
    std::memset(m_Mac, 0, sizeof(m_Mac));
    if (pMac != nullptr)
        std::memcpy(m_Mac, pMac, sizeof(m_Mac));
    // Short waits between the capture thread and the reader: spin first.
    InitializeCriticalSectionAndSpinCount(&m_lock, 4000);
    InitializeCriticalSection(&m_sendLock);
    m_hSpace = CreateEventA(nullptr, FALSE, FALSE, nullptr);
}

CCaptureSession::~CCaptureSession()
{
    if (m_hThread != nullptr)
        CloseHandle(m_hThread);
    if (m_hSpace != nullptr)
        CloseHandle(m_hSpace);
    if (m_pCapture != nullptr)
        m_pApi->close(m_pCapture);
    m_pApi->close(m_pSender);
    DeleteCriticalSection(&m_sendLock);
    DeleteCriticalSection(&m_lock);
}

HANDLE CCaptureSession::SignalledEvent(const DRIVER_READ* pRead)
{
    HANDLE hEvent;
    std::memcpy(&hEvent, pRead->Reserved, sizeof(hEvent));
    return hEvent;
}

void CCaptureSession::SetSignalledEvent(DRIVER_READ* pRead, HANDLE hEvent)
{
    std::memcpy(pRead->Reserved, &hEvent, sizeof(hEvent));
}

void CCaptureSession::Complete(const POSTED_READ& read, ULONG_PTR nStatus, const unsigned char* pFrame,
                               unsigned nLength, bool bAtOnce)
{
    // The record says exactly what happened to this read: a frame and its
    // length, or the failure and no bytes; never what an earlier frame left.
    if (pFrame != nullptr && nLength <= read.pRead->Capacity) {
        std::memcpy(DriverReadFrame(read.pRead), pFrame, nLength);
        read.pRead->Status = 0;
        read.pRead->BytesReceived = nLength;
    } else {
        if (nStatus == READ_SUCCESS)
            nStatus = READ_BUFFER_OVERFLOW;  // callers never hand a frame larger than the read
        pFrame = nullptr;
        nLength = 0;
        read.pRead->Status = static_cast<ULONG>(nStatus);
        read.pRead->BytesReceived = 0;
    }
    HANDLE hEvent = EventOf(read.pOverlapped);
    // A read posted again and completed at once keeps the event that its
    // last completion signalled, and nobody has reset it since: signalling
    // it again would only cost a trip to the Wine server for every frame.
    bool bSignal = hEvent != nullptr && !(bAtOnce && SignalledEvent(read.pRead) == hEvent);
    SetSignalledEvent(read.pRead, hEvent);
    read.pOverlapped->InternalHigh = pFrame != nullptr ? nLength : 0;
    // The status goes last: once it is no longer pending the caller may look.
    InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(&read.pOverlapped->Internal),
                               reinterpret_cast<PVOID>(nStatus));
    if (bSignal)
        SetEvent(hEvent);
}

bool CCaptureSession::EnsureThread()
{
    // Called with m_lock held.
    if (m_hThread != nullptr)
        return true;
    if (m_pCapture == nullptr) {
        char szErrors[PCAP_ERRBUF_SIZE];
        m_pCapture = OpenPcapCapture(m_pApi, m_strDevice.c_str(), m_nSnapLength, CAPTURE_KERNEL_BUFFER_BYTES,
                                     szErrors);
        if (m_pCapture == nullptr) {
            KTrace("W32N55: Could not capture on \"%s\": %s\n", m_strDevice.c_str(), szErrors);
            m_bFailed = true;
            return false;
        }
    }
    // The thread keeps the session alive for as long as it runs.
    auto* pSelf = new std::shared_ptr<CCaptureSession>(shared_from_this());
    m_hThread = CreateThread(nullptr, 0, CaptureThread, pSelf, 0, nullptr);
    if (m_hThread == nullptr) {
        delete pSelf;
        return false;
    }
    // Taking frames out of the kernel buffer comes before handing them on:
    // under load the buffer, not the wire, should absorb the difference.
    SetThreadPriority(m_hThread, THREAD_PRIORITY_HIGHEST);
    return true;
}

DWORD WINAPI CCaptureSession::CaptureThread(LPVOID pParam)
{
    auto* pSelf = static_cast<std::shared_ptr<CCaptureSession>*>(pParam);
    (*pSelf)->CaptureLoop();
    delete pSelf;
    return 0;
}

void CCaptureSession::CaptureLoop()
{
    for (;;) {
        {
            CLockGuard guard(&m_lock);
            if (m_bClosing)
                return;
        }
        pcap_pkthdr* pHeader = nullptr;
        const unsigned char* pData = nullptr;
        int nResult = m_pApi->next_ex(m_pCapture, &pHeader, &pData);
        if (nResult == PCAP_FRAME_READ) {
            Deliver(pData, pHeader->caplen, pHeader->len);
        } else if (nResult < PCAP_TIMED_OUT && nResult != PCAP_ERROR_BREAK) {
            // A break is Shutdown waking us; any other error: the device failed.
            FailReads(m_pApi->geterr(m_pCapture));
            return;
        }
    }
}

bool CCaptureSession::Accepts(const unsigned char* pFrame, unsigned nLength) const
{
    ULONG nFilter = m_nFilter;
    if (nFilter == 0 || nLength < 6)
        return false;
    if ((nFilter & NDIS_PACKET_TYPE_PROMISCUOUS) != 0)
        return true;
    if ((pFrame[0] & 1) == 0) {
        return (nFilter & (NDIS_PACKET_TYPE_DIRECTED | NDIS_PACKET_TYPE_ALL_LOCAL)) != 0 && m_bHasMac &&
               std::memcmp(pFrame, m_Mac, 6) == 0;
    }
    static const unsigned char BROADCAST[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    if (std::memcmp(pFrame, BROADCAST, 6) == 0)
        return (nFilter & (NDIS_PACKET_TYPE_BROADCAST | NDIS_PACKET_TYPE_ALL_LOCAL)) != 0;
    // No multicast list is kept, so only "all multicast" takes group frames.
    return (nFilter & (NDIS_PACKET_TYPE_ALL_MULTICAST | NDIS_PACKET_TYPE_ALL_LOCAL)) != 0;
}

void CCaptureSession::Deliver(const unsigned char* pFrame, unsigned nCaptured, unsigned nLength)
{
    // A frame longer than the snap length cannot be handed on whole. A
    // header claiming more bytes than the snap length lets through is not
    // a captured frame at all (a capture library has been seen to hand back
    // such lengths): it would fit no read and never the ring, and waiting
    // for room for it would stop the capture for good.
    if (nCaptured < nLength || nLength > static_cast<unsigned>(m_nSnapLength))
        return;
    for (;;) {
        if (!Accepts(pFrame, nLength))
            return;
        {
            CLockGuard guard(&m_lock);
            if (m_bClosing)
                return;
            // Frames wait in the ring only while no read is posted, so a
            // posted read always takes the oldest frame.
            if (!m_posted.empty()) {
                POSTED_READ read = m_posted.front();
                if (nLength <= read.pRead->Capacity) {
                    m_posted.pop_front();
                    Complete(read, READ_SUCCESS, pFrame, nLength, false);
                }
                // Otherwise the frame is too large for the read: it goes,
                // the read waits on.
                return;
            }
            if (m_ring.Push(pFrame, nLength))
                return;
            m_bWaitingForSpace = true;
        }
        // The ring is full: wait for the reads to drain it, leaving further
        // frames in the kernel buffer.
        WaitForSingleObject(m_hSpace, SPACE_WAIT_MS);
        CLockGuard guard(&m_lock);
        m_bWaitingForSpace = false;
    }
}

void CCaptureSession::FailReads(const char* pszReason)
{
    KTrace("W32N55: Capture failed: %s\n", pszReason != nullptr ? pszReason : "");
    CLockGuard guard(&m_lock);
    m_bFailed = true;
    while (!m_posted.empty()) {
        Complete(m_posted.front(), READ_NETWORK_ERROR, nullptr, 0, false);
        m_posted.pop_front();
    }
}

BOOL CCaptureSession::PostRead(DRIVER_READ* pRead, DWORD* pdwBytes, OVERLAPPED* pOverlapped)
{
    POSTED_READ read = {pRead, pOverlapped};
    CLockGuard guard(&m_lock);
    if (m_bClosing || m_bFailed || !EnsureThread()) {
        Complete(read, m_bClosing ? READ_CANCELLED : READ_NETWORK_ERROR, nullptr, 0, false);
        SetLastError(m_bClosing ? ERROR_OPERATION_ABORTED : ERROR_UNEXP_NET_ERR);
        return FALSE;
    }
    const unsigned char* pFrame = nullptr;
    unsigned nLength = 0;
    while (m_ring.Front(&pFrame, &nLength)) {
        if (nLength > pRead->Capacity) {
            m_ring.Pop();
            continue;
        }
        Complete(read, READ_SUCCESS, pFrame, nLength, true);
        m_ring.Pop();
        if (m_bWaitingForSpace)
            SetEvent(m_hSpace);
        if (pdwBytes != nullptr)
            *pdwBytes = nLength;
        return TRUE;
    }
    pOverlapped->InternalHigh = 0;
    pOverlapped->Internal = READ_PENDING;
    HANDLE hEvent = EventOf(pOverlapped);
    if (hEvent != nullptr)
        ResetEvent(hEvent);
    SetSignalledEvent(pRead, nullptr);
    m_posted.push_back(read);
    SetLastError(ERROR_IO_PENDING);
    return FALSE;
}

BOOL CCaptureSession::WithdrawRead(DRIVER_READ* pRead)
{
    CLockGuard guard(&m_lock);
    for (auto it = m_posted.begin(); it != m_posted.end(); ++it) {
        if (it->pRead == pRead) {
            POSTED_READ read = *it;
            m_posted.erase(it);
            Complete(read, READ_CANCELLED, nullptr, 0, false);
            return TRUE;
        }
    }
    return FALSE;
}

bool CCaptureSession::SetPacketFilter(ULONG nFilter)
{
    CLockGuard guard(&m_lock);
    if (nFilter == 0) {
        m_nFilter = 0;
        // Frames already taken in are not handed on once the filter is off.
        m_ring.Clear();
        SetEvent(m_hSpace);
        return true;
    }
    if (m_bFailed || !EnsureThread())
        return false;
    m_nFilter = nFilter;
    return true;
}

DWORD CCaptureSession::Send(const unsigned char* pFrame, DWORD dwLength)
{
    CLockGuard guard(&m_sendLock);
    if (m_pApi->sendpacket(m_pSender, pFrame, static_cast<int>(dwLength)) != 0) {
        KTrace("W32N55: Send failed: %s\n", m_pApi->geterr(m_pSender));
        return ERROR_NETWORK_UNREACHABLE;
    }
    return ERROR_SUCCESS;
}

void CCaptureSession::Shutdown()
{
    HANDLE hThread = nullptr;
    {
        CLockGuard guard(&m_lock);
        if (m_bClosing)
            return;
        m_bClosing = true;
        while (!m_posted.empty()) {
            Complete(m_posted.front(), READ_CANCELLED, nullptr, 0, false);
            m_posted.pop_front();
        }
        m_ring.Clear();
        hThread = m_hThread;
    }
    if (hThread == nullptr)
        return;
    SetEvent(m_hSpace);
    m_pApi->breakloop(m_pCapture);
    // The capture thread holds its own reference, so a late end is safe; the
    // wait only makes closing leave no capture behind in the usual case.
    if (WaitForSingleObject(hThread, SHUTDOWN_WAIT_MS) != WAIT_OBJECT_0)
        KTrace("W32N55: Capture thread did not end in time\n");
}
