// The link on Windows: a thin adapter over the raw link the window uses.
// Adapters are the rows of the window's adapter table; receiving is a
// receive loop (CReceiveLoop) of the link's own on a thread of the link's
// own, whose callback queues the protocol's frames for the command's thread;
// sending uses a handle of the link's own. Nothing is shared between links
// or kept for the process, so listing the adapters never touches an open
// link, and no link waits for another.
#include <windows.h>

#include "link.h"
#include "systemdetails.h"

#include "adapterlist.h"
#include "rawio.h"

#include "arpframes.h"
#include "cameraframes.h"
#include "console.h"
#include "trace.h"
#include "w32ndriver.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// How long an open waits for the receive loop to post its reads.
const int OPEN_WAIT_MS = 20000;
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

class CDriverLink : public ILink {
public:
    explicit CDriverLink(const AdapterInfo& adapter) : m_name(adapter.name), m_device(adapter.device)
    {
        if (adapter.hasMac)
            std::memcpy(m_mac, adapter.mac, sizeof(m_mac));
    }

    ~CDriverLink() override
    {
        if (m_receiver.joinable()) {
            // The run sees the stop at once (its wake event) and withdraws
            // every read before it returns.
            m_loop.AskToStop();
            m_receiver.join();
        }
        if (m_hAdapter != INVALID_HANDLE_VALUE)
            W32N_CloseAdapter(m_hAdapter);
        if (m_hSendEvent != nullptr)
            CloseHandle(m_hSendEvent);
    }

    // Opens the adapter for sending, then starts the receive loop on it and
    // waits until its reads are posted; false with the reason in *pError
    // (the caller names the adapter).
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
        m_hSendEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (m_hSendEvent == nullptr) {
            *pError = SystemReason(GetLastError() != 0 ? GetLastError() : static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
            return false;
        }

        // Receiving is the window's receive loop, run by a thread of this
        // link's own: the same reads, packet filter and failure rules.
        m_loop.Announce();
        m_receiver = std::thread([this]() { m_loop.Run(m_device.c_str(), OnFrame, this); });
        DWORD dwError = 0;
        ReceiveState state = RECEIVE_STARTING;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(OPEN_WAIT_MS);
        while ((state = m_loop.GetState(&dwError)) == RECEIVE_STARTING && std::chrono::steady_clock::now() < deadline)
            Sleep(1);
        if (state == RECEIVE_READY) {
            KTrace("Link: %s opened\n", m_device.c_str());
            return true;
        }
        if (state == RECEIVE_STARTING)
            dwError = ERROR_TIMEOUT;
        // The adapter opened for sending but takes no packet filter: it
        // cannot hear the cameras.
        *pError = dwError == ERROR_NOT_SUPPORTED ? "cannot receive: " + SystemReason(DriverError(dwError))
                                                 : SystemReason(dwError != 0 ? dwError : ERROR_GEN_FAILURE);
        return false;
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
            while (m_frames.empty() && (dwFailure = RunFailure()) == 0 && !StopRequested() &&
                   std::chrono::steady_clock::now() < deadline) {
                auto slice = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_SLICE_MS);
                m_ready.wait_until(lock, slice < deadline ? slice : deadline);
            }
            frames.swap(m_frames);
            if (dwFailure == 0)
                dwFailure = RunFailure();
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
    // The receive loop's callback, on the link's receiving thread: the
    // protocol's frames (and address resolution's, when wanted) are queued
    // for the command's thread.
    static bool OnFrame(void* pContext, int nLength, unsigned char* pFrame)
    {
        CDriverLink* pThis = static_cast<CDriverLink*>(pContext);
        // Ends the receive loop's "Read %d: " trace line.
        KTrace("\n");
        if (IsProtocolFrame(nLength, pFrame) || (pThis->m_bKeepArp && IsArpFrame(nLength, pFrame))) {
            {
                std::lock_guard<std::mutex> lock(pThis->m_mutex);
                if (pThis->m_frames.size() >= MAX_QUEUED_FRAMES)
                    pThis->m_frames.pop_front();
                pThis->m_frames.emplace_back(pFrame, pFrame + nLength);
            }
            pThis->m_ready.notify_one();
        }
        return true;
    }

    // Why the receive run can hear nothing any more (it ended, or lost every
    // read), or 0 while it receives. The link is then failed for good.
    DWORD RunFailure() const
    {
        DWORD dwError = 0;
        ReceiveState state = m_loop.GetState(&dwError);
        if (state == RECEIVE_READY || state == RECEIVE_STARTING)
            return 0;
        return dwError != 0 ? dwError : static_cast<DWORD>(ERROR_GEN_FAILURE);
    }

    void NoteFailure(const char* pszWhat, DWORD dwError)
    {
        std::string text = m_name + ": " + pszWhat + ": " + SystemReason(dwError);
        KTrace("Link: %s\n", text.c_str());
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lastError = text;
    }

    std::string m_name;
    // Set by the command's thread, read by the receiving thread.
    std::atomic<bool> m_bKeepArp{false};
    FrameHandler m_arpHandler;
    std::string m_device;
    unsigned char m_mac[6] = {0, 0, 0, 0, 0, 0};
    HANDLE m_hAdapter = INVALID_HANDLE_VALUE;  // for sending
    HANDLE m_hSendEvent = nullptr;
    CReceiveLoop m_loop;
    std::thread m_receiver;

    mutable std::mutex m_mutex;   // the queue and the failure text
    std::condition_variable m_ready;
    std::deque<std::vector<unsigned char>> m_frames;
    std::string m_lastError;
};

}  // namespace

std::vector<AdapterInfo> ListAdapters(std::string* pError)
{
    std::vector<AdapterInfo> adapters;
    // The window's adapter table, built from the driver's enumeration: the
    // same rows, labels and device names as its adapter box.
    CAdapterList table;
    for (int i = 0; i < table.GetCount(); ++i) {
        const AdapterEntry* pEntry = table.GetItem(i);
        AdapterInfo adapter;
        adapter.device = pEntry->pszDeviceName;
        adapter.name = pEntry->pszDisplayName;
        if (adapter.device.empty())
            continue;
        if (adapter.name.empty())
            adapter.name = adapter.device;
        adapters.push_back(adapter);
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
