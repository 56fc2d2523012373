#include "uistallmeter.h"

#include "benchclock.h"

namespace {
// Thread message of the watchdog; wParam carries the time it was posted (in
// microseconds, low 32 bits).
const UINT WM_BENCH_PING = WM_APP + 0x3A1;
const DWORD PING_INTERVAL_MS = 5;
// The pump's idle wait; it bounds the gap an idle pump reports.
const DWORD IDLE_WAIT_MS = 2;
}  // namespace

CUiStallMeter::CUiStallMeter()
    : m_dwUiThread(0), m_hThread(nullptr), m_bStop(false), m_nMaxGapUs(0), m_nMaxPingUs(0), m_nPings(0)
{
}

CUiStallMeter::~CUiStallMeter()
{
    Stop();
}

void CUiStallMeter::Start()
{
    m_dwUiThread = ::GetCurrentThreadId();
    // The thread's queue must exist before the first ping is posted to it.
    MSG msg;
    ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    m_bStop = false;
    m_hThread = ::CreateThread(nullptr, 0, WatchdogProc, this, 0, nullptr);
}

void CUiStallMeter::Stop()
{
    if (m_hThread == nullptr)
        return;
    m_bStop = true;
    ::WaitForSingleObject(m_hThread, INFINITE);
    ::CloseHandle(m_hThread);
    m_hThread = nullptr;
}

DWORD WINAPI CUiStallMeter::WatchdogProc(LPVOID pParam)
{
    CUiStallMeter* pThis = static_cast<CUiStallMeter*>(pParam);
    while (!pThis->m_bStop) {
        ::PostThreadMessageA(pThis->m_dwUiThread, WM_BENCH_PING,
                             static_cast<WPARAM>(static_cast<uint32_t>(BenchNowUs())), 0);
        ::Sleep(PING_INTERVAL_MS);
    }
    return 0;
}

void CUiStallMeter::Reset()
{
    m_nMaxGapUs = 0;
    m_nMaxPingUs = 0;
    m_nPings = 0;
}

bool CUiStallMeter::Pump(const std::function<bool()>& done, DWORD dwTimeoutMs)
{
    const int64_t nEnd = BenchNowUs() + static_cast<int64_t>(dwTimeoutMs) * 1000;
    int64_t nLast = BenchNowUs();
    for (;;) {
        MSG msg;
        if (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.hwnd == nullptr && msg.message == WM_BENCH_PING) {
                uint32_t nLatency = static_cast<uint32_t>(BenchNowUs()) - static_cast<uint32_t>(msg.wParam);
                if (nLatency < 0x80000000u && static_cast<int64_t>(nLatency) > m_nMaxPingUs)
                    m_nMaxPingUs = nLatency;
                ++m_nPings;
            } else {
                ::TranslateMessage(&msg);
                ::DispatchMessageA(&msg);
            }
        } else {
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, IDLE_WAIT_MS, QS_ALLINPUT);
        }
        // The time since the previous pass: the message just handled (or
        // the idle wait) and the pump's own work.
        int64_t nNow = BenchNowUs();
        if (nNow - nLast > m_nMaxGapUs)
            m_nMaxGapUs = nNow - nLast;
        bool bDone = done();
        nLast = BenchNowUs();
        if (bDone)
            return true;
        if (nLast > nEnd)
            return false;
    }
}
