/*
 * Connects g_fake to the exports of the loaded driver double, builds patterned frames, and runs a
 * receive loop on a second thread whose callback records what it is given. The recorded frames and
 * the two hold events are process-wide and guarded by s_lock, so a test that uses the sink resets
 * it first. Frames travel from the double through the loop into the callback, and tests read
 * copies of them from their own thread.
 */
#include "linkharness.h"

#include "linktesthooks.h"
#include "rawio.h"

#include <mutex>

CFakeDriver g_fake;

namespace {

std::mutex s_lock;
std::vector<FRAME> s_frames;
HANDLE s_hEntered = nullptr;
HANDLE s_hGate = nullptr;

template <typename T>
bool Bind(HMODULE hModule, const char* pszName, T& pfn)
{
    pfn = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(hModule, pszName)));
    return pfn != nullptr;
}

}  // namespace

bool CFakeDriver::Bind()
{
    // Finds a module that is already loaded and takes no reference on it, so there is nothing to
    // free. The first export missing ends the chain and makes the result false.
    HMODULE hModule = GetModuleHandleA("W32N55.dll");
    return hModule != nullptr && ::Bind(hModule, "FakeConfig", Config) && ::Bind(hModule, "FakeLog", Log) &&
           ::Bind(hModule, "FakeReset", Reset) && ::Bind(hModule, "FakeDeliver", Deliver) &&
           ::Bind(hModule, "FakePending", Pending) && ::Bind(hModule, "FakePostsOf", PostsOf) &&
           ::Bind(hModule, "FakeLastCompleted", LastCompleted);
}

// Byte i is the low byte of nSeq * 7 + i: with nSeq 5, byte 14 is 49. From 14 bytes up, the header
// gets a broadcast destination and the type 0x232A, while bytes 6 to 11 keep the pattern. Shorter
// frames are pattern only.
FRAME MakeTestFrame(unsigned nSeq, size_t nLength)
{
    FRAME frame(nLength);
    for (size_t i = 0; i < nLength; ++i)
        frame[i] = static_cast<unsigned char>(nSeq * 7 + i);
    if (nLength >= 14) {
        for (int i = 0; i < 6; ++i)
            frame[i] = 0xFF;
        frame[12] = 0x23;
        frame[13] = 0x2A;
    }
    return frame;
}

void CFrameSink::Reset()
{
    std::lock_guard<std::mutex> guard(s_lock);
    s_frames.clear();
    s_hEntered = nullptr;
    s_hGate = nullptr;
}

std::vector<FRAME> CFrameSink::Frames()
{
    std::lock_guard<std::mutex> guard(s_lock);
    return s_frames;
}

size_t CFrameSink::Count()
{
    std::lock_guard<std::mutex> guard(s_lock);
    return s_frames.size();
}

void CFrameSink::HoldFirstCall(HANDLE hEntered, HANDLE hGate)
{
    std::lock_guard<std::mutex> guard(s_lock);
    s_hEntered = hEntered;
    s_hGate = hGate;
}

bool CFrameSink::Callback(void*, int nLength, unsigned char* pFrame)
{
    HANDLE hEntered = nullptr;
    HANDLE hGate = nullptr;
    {
        std::lock_guard<std::mutex> guard(s_lock);
        s_frames.emplace_back(pFrame, pFrame + nLength);
        // Taking both events out under the lock leaves null behind, so later calls pass straight
        // through. The wait itself comes after the lock is released, so Count and Frames still
        // answer while the callback is held.
        std::swap(hEntered, s_hEntered);
        std::swap(hGate, s_hGate);
    }
    if (hEntered != nullptr)
        SetEvent(hEntered);
    if (hGate != nullptr)
        WaitForSingleObject(hGate, 20000);
    return true;
}

CReceiveThread::CReceiveThread(const std::string& device, CReceiveLoop* pLoop)
    : m_device(device), m_pLoop(pLoop != nullptr ? pLoop : &m_ownLoop)
{
    m_hThread = CreateThread(nullptr, 0, Body, this, 0, nullptr);
}

CReceiveThread::~CReceiveThread()
{
    if (m_hThread == nullptr)
        return;
    // A run that has already returned is not told to stop; this matters for a loop that was passed
    // in and outlives this object.
    if (WaitForSingleObject(m_hThread, 0) != WAIT_OBJECT_0)
        m_pLoop->Stop();
    WaitForSingleObject(m_hThread, 20000);
    CloseHandle(m_hThread);
}

DWORD WINAPI CReceiveThread::Body(LPVOID pParam)
{
    auto* pSelf = static_cast<CReceiveThread*>(pParam);
    // The result stays -1 until Run returns.
    pSelf->m_nResult = pSelf->m_pLoop->Run(pSelf->m_device.c_str(), CFrameSink::Callback, nullptr);
    return 0;
}

bool CReceiveThread::WaitEnded(DWORD nMilliseconds)
{
    return m_hThread != nullptr && WaitForSingleObject(m_hThread, nMilliseconds) == WAIT_OBJECT_0;
}

bool WaitForPostedReads(LONG nReads)
{
    return WaitUntil([&] { return g_fake.Pending() == nReads && g_fake.Log()->nFilters > 0; }, 10000);
}
