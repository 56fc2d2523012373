// The link on Windows: the raw-packet driver library W32N55.dll, used
// directly. Each open link has all of its own state: the adapter's handle,
// its posted reads and the thread that waits for them, and the queue that
// hands the protocol's frames to the command's thread. Nothing is shared
// between links or kept for the process, so listing the adapters never
// touches an open link, and no link waits for another.
#include <windows.h>

#include "link.h"
#include "systemdetails.h"

#include "arpframes.h"
#include "cameraframes.h"
#include "console.h"
#include "trace.h"
#include "w32ndriver.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Reads kept posted, so that a burst of replies finds them waiting.
const int POSTED_READS = 32;
// A frame buffer for adapters that do not tell their largest frame.
const ULONG DEFAULT_FRAME_CAPACITY = 1514;
// Beyond this a driver's answer is not believed.
const ULONG MAX_FRAME_CAPACITY = 64 * 1024;
// Longest single wait for the command's thread, so that a stop is seen promptly.
const int WAIT_SLICE_MS = 100;
const DWORD SEND_WAIT_MS = 5000;
// Frames kept while the command is busy elsewhere; beyond this the oldest go.
const size_t MAX_QUEUED_FRAMES = 200000;
const int SOURCE_OFFSET = 6;

// The system's text for a Win32 error, on one line, with its number.
std::string SystemReason(DWORD dwError)
{
    char szText[512] = {};
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, dwError, 0,
                             szText, sizeof(szText), nullptr);
    std::string text(szText, n < sizeof(szText) ? n : 0);
    for (char& c : text) {
        if (c == '\r' || c == '\n' || c == '\t')
            c = ' ';
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    if (text.empty())
        text = "system error";
    return text + " (error " + std::to_string(dwError) + ")";
}

DWORD DriverError(DWORD dwFallback)
{
    DWORD dwError = W32N_GetLastError();
    return dwError != 0 ? dwError : dwFallback;
}

NDIS_STATUS Request(HANDLE hAdapter, ULONG nType, ULONG nOid, void* pBuffer, ULONG nLength, ULONG* pnDone)
{
    DRIVER_REQUEST request;
    std::memset(&request, 0, sizeof(request));
    request.RequestType = nType;
    request.Oid = nOid;
    request.InformationBuffer = pBuffer;
    request.InformationBufferLength = nLength;
    NDIS_STATUS status = W32N_MakeNdisRequest(hAdapter, &request, nullptr, TRUE);
    if (pnDone != nullptr)
        *pnDone = request.BytesTransferred;
    return status;
}

// An enumerated adapter's string by the driver's two-call exchange; empty
// when it has none.
typedef DWORD(WINAPI* ADAPTER_STRING_QUERY)(HANDLE hAdapterInfo, LPSTR pszBuffer, DWORD* pdwSize);

std::string AdapterString(ADAPTER_STRING_QUERY pfnQuery, HANDLE hAdapterInfo)
{
    DWORD dwSize = 0;
    DWORD dwResult = pfnQuery(hAdapterInfo, nullptr, &dwSize);
    if ((dwResult != ERROR_SUCCESS && dwResult != ERROR_INSUFFICIENT_BUFFER) || dwSize == 0)
        return std::string();
    std::vector<char> buffer(dwSize);
    DWORD dwAllocated = dwSize;
    if (pfnQuery(hAdapterInfo, buffer.data(), &dwSize) != ERROR_SUCCESS)
        return std::string();
    size_t nLimit = dwSize < dwAllocated ? dwSize : dwAllocated;
    const void* pEnd = std::memchr(buffer.data(), '\0', nLimit);
    size_t nLength = pEnd != nullptr ? static_cast<size_t>(static_cast<const char*>(pEnd) - buffer.data()) : nLimit;
    return std::string(buffer.data(), nLength);
}

struct PostedRead {
    OVERLAPPED overlapped;   // manual-reset event
    DWORD dwBytes;
    DRIVER_READ* pRecord;    // the frame buffer follows it
};

class CDriverLink : public ILink {
public:
    explicit CDriverLink(const AdapterInfo& adapter) : m_name(adapter.name), m_device(adapter.device)
    {
        if (adapter.hasMac)
            std::memcpy(m_mac, adapter.mac, sizeof(m_mac));
    }

    ~CDriverLink() override
    {
        if (m_worker.joinable()) {
            SetEvent(m_hStop);
            m_worker.join();
        }
        for (PostedRead& read : m_reads) {
            // Withdrawn first: the driver no longer touches the memory.
            if (m_hAdapter != INVALID_HANDLE_VALUE && read.pRecord != nullptr)
                W32N_PacketReadCancel(m_hAdapter, read.pRecord);
            if (read.overlapped.hEvent != nullptr)
                CloseHandle(read.overlapped.hEvent);
            std::free(read.pRecord);
        }
        if (m_hAdapter != INVALID_HANDLE_VALUE)
            W32N_CloseAdapter(m_hAdapter);
        if (m_hStop != nullptr)
            CloseHandle(m_hStop);
        if (m_hSendEvent != nullptr)
            CloseHandle(m_hSendEvent);
    }

    // Opens the adapter and starts receiving; false with the reason in
    // *pError (the caller names the adapter).
    bool Open(std::string* pError)
    {
        m_hAdapter = W32N_OpenAdapter(m_device.c_str());
        if (m_hAdapter == INVALID_HANDLE_VALUE) {
            *pError = SystemReason(DriverError(ERROR_OPEN_FAILED));
            return false;
        }
        // The source address the frames carry, as the adapter tells it now.
        unsigned char mac[6] = {};
        ULONG nDone = 0;
        if (Request(m_hAdapter, DRIVER_REQUEST_QUERY, OID_802_3_CURRENT_ADDRESS, mac, sizeof(mac), &nDone) ==
                NDIS_STATUS_SUCCESS &&
            nDone == sizeof(mac))
            std::memcpy(m_mac, mac, sizeof(m_mac));
        ULONG nCapacity = 0;
        if (Request(m_hAdapter, DRIVER_REQUEST_QUERY, OID_GEN_MAXIMUM_TOTAL_SIZE, &nCapacity, sizeof(nCapacity),
                    nullptr) != NDIS_STATUS_SUCCESS ||
            nCapacity == 0 || nCapacity > MAX_FRAME_CAPACITY)
            nCapacity = DEFAULT_FRAME_CAPACITY;

        m_hStop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (m_hStop != nullptr)
            m_hSendEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (m_hSendEvent == nullptr) {
            *pError = SystemReason(GetLastError() != 0 ? GetLastError() : static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
            return false;
        }
        m_reads.resize(POSTED_READS);
        for (PostedRead& read : m_reads) {
            std::memset(&read.overlapped, 0, sizeof(read.overlapped));
            read.dwBytes = 0;
            read.pRecord = static_cast<DRIVER_READ*>(std::calloc(1, sizeof(DRIVER_READ) + nCapacity));
            read.overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
            if (read.pRecord == nullptr || read.overlapped.hEvent == nullptr) {
                *pError = SystemReason(ERROR_NOT_ENOUGH_MEMORY);
                return false;
            }
            read.pRecord->Capacity = nCapacity;
        }
        for (PostedRead& read : m_reads)
            Post(read);
        // Every station's frames: set requests go to the cameras and their
        // replies to us, and some answer to another station's address.
        static const ULONG FILTERS[] = {
            NDIS_PACKET_TYPE_PROMISCUOUS | NDIS_PACKET_TYPE_DIRECTED,
            NDIS_PACKET_TYPE_ALL_LOCAL,
            NDIS_PACKET_TYPE_DIRECTED | NDIS_PACKET_TYPE_BROADCAST,
        };
        NDIS_STATUS status = NDIS_STATUS_FAILURE;
        ULONG nFilterSet = 0;
        for (ULONG nFilter : FILTERS) {
            ULONG nValue = nFilter;
            status = Request(m_hAdapter, DRIVER_REQUEST_SET, OID_GEN_CURRENT_PACKET_FILTER, &nValue, sizeof(nValue),
                             nullptr);
            if (status == NDIS_STATUS_SUCCESS) {
                nFilterSet = nFilter;
                break;
            }
        }
        if (status != NDIS_STATUS_SUCCESS) {
            *pError = "cannot receive: " + SystemReason(DriverError(ERROR_NOT_SUPPORTED));
            return false;
        }
        m_worker = std::thread([this]() { ReceiveRun(); });
        KTrace("Link: %s opened, %d reads of %lu bytes posted, filter 0x%lX\n", m_device.c_str(), POSTED_READS,
               nCapacity, nFilterSet);
        return true;
    }

    bool Send(unsigned char* pFrame, int nLength) override
    {
        std::memcpy(pFrame + SOURCE_OFFSET, m_mac, sizeof(m_mac));
        OVERLAPPED overlapped;
        std::memset(&overlapped, 0, sizeof(overlapped));
        overlapped.hEvent = m_hSendEvent;
        ResetEvent(m_hSendEvent);
        DWORD dwSent = 0;
        // The frame's length only: its bytes may carry a password or a key.
        if (W32N_PacketSend(m_hAdapter, pFrame, static_cast<DWORD>(nLength), &dwSent, &overlapped)) {
            KTrace("Link: sent %d bytes\n", nLength);
            return true;
        }
        DWORD dwError = DriverError(ERROR_GEN_FAILURE);
        if (dwError == ERROR_IO_PENDING) {
            DWORD dwWait = WaitForSingleObject(m_hSendEvent, SEND_WAIT_MS);
            if (dwWait == WAIT_OBJECT_0 && GetOverlappedResult(m_hAdapter, &overlapped, &dwSent, FALSE)) {
                KTrace("Link: sent %d bytes\n", nLength);
                return true;
            }
            dwError = dwWait == WAIT_TIMEOUT ? static_cast<DWORD>(ERROR_TIMEOUT) : GetLastError();
            if (dwError == 0)
                dwError = ERROR_GEN_FAILURE;
        }
        NoteFailure("cannot send", dwError);
        return false;
    }

    bool Receive(int nTimeoutMs, const FrameHandler& handler) override
    {
        std::deque<std::vector<unsigned char>> frames;
        DWORD dwFailure = 0;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
            while (m_frames.empty() && m_dwReceiveError == 0 && !StopRequested() &&
                   std::chrono::steady_clock::now() < deadline) {
                auto slice = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_SLICE_MS);
                m_ready.wait_until(lock, slice < deadline ? slice : deadline);
            }
            frames.swap(m_frames);
            dwFailure = m_dwReceiveError;
        }
        // What arrived before a failure is still handed over; address
        // resolution frames only to their own handler.
        for (const auto& frame : frames) {
            if (IsArpFrame(static_cast<int>(frame.size()), frame.data())) {
                if (m_arpHandler)
                    m_arpHandler(static_cast<int>(frame.size()), frame.data());
            } else {
                handler(static_cast<int>(frame.size()), frame.data());
            }
        }
        if (dwFailure != 0) {
            NoteFailure("cannot receive", dwFailure);
            return false;
        }
        return true;
    }

    bool SetArpHandler(const FrameHandler& handler) override
    {
        m_arpHandler = handler;
        m_bKeepArp = static_cast<bool>(handler);
        return true;
    }

    std::string LastError() const override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lastError;
    }

private:
    void Post(PostedRead& read)
    {
        // A read the driver refuses is complete with its failure, which the
        // receiving thread then finds.
        W32N_PacketRead(m_hAdapter, read.pRecord, &read.dwBytes, &read.overlapped, 0);
    }

    void NoteFailure(const char* pszWhat, DWORD dwError)
    {
        std::string text = m_name + ": " + pszWhat + ": " + SystemReason(dwError);
        KTrace("Link: %s\n", text.c_str());
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lastError = text;
    }

    void Fail(DWORD dwError)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_dwReceiveError = dwError != 0 ? dwError : static_cast<DWORD>(ERROR_GEN_FAILURE);
        }
        m_ready.notify_all();
    }

    // The receiving thread: the driver completes reads in posting order, so
    // it waits for the oldest, keeps the protocol's frames and posts the read
    // again. Ends on the stop event, or at the first failed read: the driver
    // fails its reads when the adapter stops delivering frames.
    void ReceiveRun()
    {
        size_t nNext = 0;
        for (;;) {
            PostedRead& read = m_reads[nNext];
            HANDLE handles[2] = {m_hStop, read.overlapped.hEvent};
            DWORD dwWait = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
            if (dwWait == WAIT_OBJECT_0)
                return;
            if (dwWait != WAIT_OBJECT_0 + 1) {
                Fail(GetLastError());
                return;
            }
            DWORD dwBytes = 0;
            if (!GetOverlappedResult(m_hAdapter, &read.overlapped, &dwBytes, FALSE)) {
                DWORD dwError = GetLastError();
                if (dwError == ERROR_IO_INCOMPLETE) {
                    // Signalled before the read was posted again; its
                    // completion signals once more.
                    Sleep(1);
                    continue;
                }
                Fail(dwError);
                return;
            }
            DRIVER_READ* pRecord = read.pRecord;
            if (pRecord->Status != 0 || pRecord->BytesReceived > pRecord->Capacity) {
                Fail(ERROR_INVALID_DATA);
                return;
            }
            int nLength = static_cast<int>(pRecord->BytesReceived);
            const unsigned char* pFrame = DriverReadFrame(pRecord);
            if (IsProtocolFrame(nLength, pFrame) || (m_bKeepArp && IsArpFrame(nLength, pFrame))) {
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    if (m_frames.size() >= MAX_QUEUED_FRAMES)
                        m_frames.pop_front();
                    m_frames.emplace_back(pFrame, pFrame + nLength);
                }
                m_ready.notify_one();
            }
            Post(read);
            nNext = (nNext + 1) % m_reads.size();
        }
    }

    std::string m_name;
    // Set by the command's thread, read by the receiving thread.
    std::atomic<bool> m_bKeepArp{false};
    FrameHandler m_arpHandler;
    std::string m_device;
    unsigned char m_mac[6] = {0, 0, 0, 0, 0, 0};
    HANDLE m_hAdapter = INVALID_HANDLE_VALUE;
    HANDLE m_hStop = nullptr;
    HANDLE m_hSendEvent = nullptr;
    std::vector<PostedRead> m_reads;
    std::thread m_worker;

    mutable std::mutex m_mutex;   // the queue and the failures below
    std::condition_variable m_ready;
    std::deque<std::vector<unsigned char>> m_frames;
    DWORD m_dwReceiveError = 0;
    std::string m_lastError;
};

}  // namespace

std::vector<AdapterInfo> ListAdapters(std::string* pError)
{
    std::vector<AdapterInfo> adapters;
    // The driver's own enumeration, the one the window's adapter box shows,
    // with the same labels.
    HANDLE hList = W32N_OpenAdapterList();
    if (hList != INVALID_HANDLE_VALUE) {
        for (HANDLE hInfo = W32N_GetFirstAdapter(hList); hInfo != INVALID_HANDLE_VALUE;
             hInfo = W32N_GetNextAdapter(hList)) {
            AdapterInfo adapter;
            adapter.device = AdapterString(W32N_GetAdapterDeviceName, hInfo);
            adapter.name = AdapterString(W32N_GetAdapterLabel, hInfo);
            W32N_ReleaseAdapter(hInfo);
            if (adapter.device.empty())
                continue;
            if (adapter.name.empty())
                adapter.name = adapter.device;
            adapters.push_back(adapter);
        }
        W32N_CloseAdapterList(hList);
    }
    if (adapters.empty())
        *pError = "no network adapter found (is the packet driver, Npcap, installed?)";
    AddSystemDetails(&adapters);
    return adapters;
}

std::unique_ptr<ILink> OpenLink(const AdapterInfo& adapter, std::string* pError)
{
    std::unique_ptr<CDriverLink> link(new CDriverLink(adapter));
    if (!link->Open(pError))
        return nullptr;
    return std::unique_ptr<ILink>(link.release());
}
