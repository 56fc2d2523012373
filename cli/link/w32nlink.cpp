// The link on Windows: the window's own driver path. Adapters come from the
// same enumeration as the window's combo box, frames leave through SendFrame
// and arrive through the receive loop on a worker thread, which hands them
// to the command's thread through a queue.
#include <windows.h>

#include "link.h"
#include "systemdetails.h"

#include "adapterlist.h"
#include "cameraframes.h"
#include "console.h"
#include "rawio.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The receive loop's callback carries no context: one link is open at a time.
std::atomic<class CDriverLink*> s_pActiveLink{nullptr};

const int WAIT_SLICE_MS = 100;
// The receive loop opens the adapter and posts its reads within this.
const int READY_WAIT_MS = 20000;
// Frames kept while the command is busy elsewhere; beyond this the oldest go.
const size_t MAX_QUEUED_FRAMES = 200000;

class CDriverLink : public ILink {
public:
    explicit CDriverLink(const std::string& device) : m_device(device)
    {
        s_pActiveLink = this;
        AnnounceReceiveLoop();
        m_worker = std::thread([this]() { RunReceiveLoop(m_device.c_str(), &CDriverLink::OnFrame); });
    }

    // A request sent before the reads are posted would lose its replies;
    // false (with the driver's error) when the run cannot receive.
    bool WaitUntilReceiving(DWORD* pdwError)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(READY_WAIT_MS);
        for (;;) {
            ReceiveState state = GetReceiveState(pdwError);
            if (state == RECEIVE_READY)
                return true;
            if (state == RECEIVE_OPEN_FAILED || state == RECEIVE_ENDED ||
                std::chrono::steady_clock::now() > deadline)
                return false;
            Sleep(2);
        }
    }

    ~CDriverLink() override
    {
        StopReceiveLoop();
        m_worker.join();
        s_pActiveLink = nullptr;
    }

    bool Send(unsigned char* pFrame, int nLength) override
    {
        SendFrame(m_device.c_str(), pFrame, nLength);
        return true;
    }

    bool Receive(int nTimeoutMs, const FrameHandler& handler) override
    {
        std::deque<std::vector<unsigned char>> frames;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
            while (m_frames.empty() && !StopRequested() && std::chrono::steady_clock::now() < deadline) {
                auto slice = std::chrono::steady_clock::now() + std::chrono::milliseconds(WAIT_SLICE_MS);
                m_ready.wait_until(lock, slice < deadline ? slice : deadline);
            }
            frames.swap(m_frames);
        }
        for (const auto& frame : frames)
            handler(static_cast<int>(frame.size()), frame.data());
        return true;
    }

private:
    // Worker thread: keeps only the protocol's frames, and never waits for the reader.
    static bool OnFrame(int nLength, unsigned char* pFrame)
    {
        CDriverLink* pLink = s_pActiveLink;
        if (pLink == nullptr || !IsProtocolFrame(nLength, pFrame))
            return true;
        {
            std::lock_guard<std::mutex> lock(pLink->m_mutex);
            if (pLink->m_frames.size() >= MAX_QUEUED_FRAMES)
                pLink->m_frames.pop_front();
            pLink->m_frames.emplace_back(pFrame, pFrame + nLength);
        }
        pLink->m_ready.notify_one();
        return true;
    }

    std::string m_device;
    std::thread m_worker;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::vector<unsigned char>> m_frames;
};

}  // namespace

std::vector<AdapterInfo> ListAdapters(std::string* pError)
{
    std::vector<AdapterInfo> adapters;
    // The very enumeration the window fills its combo box from.
    CAdapterList list;
    for (int i = 0; i < list.GetCount(); ++i) {
        AdapterEntry* pEntry = list.GetItem(i);
        if (pEntry == nullptr || pEntry->pszDeviceName == nullptr || pEntry->pszDeviceName[0] == '\0')
            continue;
        AdapterInfo adapter;
        adapter.name = pEntry->pszDisplayName != nullptr ? pEntry->pszDisplayName : pEntry->pszDeviceName;
        adapter.device = pEntry->pszDeviceName;
        adapters.push_back(adapter);
    }
    if (adapters.empty())
        *pError = "no network adapter found (is the packet driver, Npcap, installed?)";
    AddSystemDetails(&adapters);
    return adapters;
}

std::unique_ptr<ILink> OpenLink(const AdapterInfo& adapter, std::string* pError)
{
    if (s_pActiveLink != nullptr) {
        *pError = "another link is open";
        return nullptr;
    }
    std::unique_ptr<CDriverLink> link(new CDriverLink(adapter.device));
    DWORD dwError = 0;
    if (!link->WaitUntilReceiving(&dwError)) {
        *pError = "the driver cannot receive on it (error " + std::to_string(dwError) + ")";
        return nullptr;
    }
    return std::unique_ptr<ILink>(link.release());
}
