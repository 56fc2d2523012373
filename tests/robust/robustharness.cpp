/*
 * Drives the finder window and the simulator for the robustness tests and measures the process
 * meanwhile. Adapter changes go through the combo box's messages, so the view's own handler does
 * the work. The flood thread paces itself by the simulator's burst log and shares only atomics
 * with the test thread. Process counts come from the system, with substitutes where Wine reports
 * 0. Trace text gathers in one buffer for the whole process, which each new collector clears, so
 * collectors must not overlap.
 */
#include "robustharness.h"

#include "adapterlist.h"
#include "cameraframes.h"
#include "rawio.h"
#include "simlog.h"
#include "wireharness.h"

#include <psapi.h>

#include <cstring>

int SelectTestAdapter(CFinderHarness& h)
{
    int nRow = FindTestAdapter(h.View().m_scanner);
    if (nRow >= 0)
        SelectAdapterRow(h, nRow);
    return nRow;
}

void SelectAdapterRow(CFinderHarness& h, int nRow)
{
    // CB_SETCURSEL does not notify the parent, so the CBN_SELCHANGE that a user's choice causes is
    // sent by hand.
    HWND hCombo = h.Item(IDC_ADAPTER_COMBO);
    ::SendMessageA(hCombo, CB_SETCURSEL, static_cast<WPARAM>(nRow), 0);
    ::SendMessageA(h.View().m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_ADAPTER_COMBO, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(hCombo));
}

CFloodKeeper::CFloodKeeper(const std::string& deviceName)
    : m_deviceName(deviceName), m_hThread(nullptr), m_bStop(false), m_nRequests(0)
{
}

CFloodKeeper::~CFloodKeeper()
{
    Stop();
}

void CFloodKeeper::Start()
{
    m_bStop = false;
    m_hThread = ::CreateThread(nullptr, 0, ThreadProc, this, 0, nullptr);
}

void CFloodKeeper::Stop()
{
    // A null handle means not started or already stopped, so the destructor may follow an explicit
    // Stop().
    if (m_hThread == nullptr)
        return;
    // The thread works on this object, so the wait must end before the object does.
    m_bStop = true;
    ::WaitForSingleObject(m_hThread, INFINITE);
    ::CloseHandle(m_hThread);
    m_hThread = nullptr;
}

DWORD WINAPI CFloodKeeper::ThreadProc(LPVOID pParam)
{
    CFloodKeeper* pThis = static_cast<CFloodKeeper*>(pParam);
    int nBurstsAtStart = SimBurstsLogged();
    while (!pThis->m_bStop) {
        // One burst at a time: a backlog of requests would keep the
        // simulator flooding long after the test.
        if (SimBurstsLogged() - nBurstsAtStart >= pThis->m_nRequests) {
            // With 12 bursts logged at the start, the first request leaves at once (0 >= 0) and
            // the second when the log shows 13 (1 >= 1).
            CDiscoveryPacket packet;
            BuildDiscoveryRequest(packet);
            SendFrame(pThis->m_deviceName.c_str(), packet.GetData(), packet.m_nLength);
            ++pThis->m_nRequests;
        }
        ::Sleep(50);
    }
    return 0;
}

namespace {

// Open handles found by trying every handle value up to a bound: Wine
// answers GetProcessHandleCount with 0, and it hands out the lowest free
// handle values first.
DWORD ProbeOpenHandles()
{
    const ULONG_PTR LAST_HANDLE = 0x10000;
    DWORD nOpen = 0;
    // Handle values are multiples of 4, which makes 16384 probes up to the bound.
    for (ULONG_PTR nValue = 4; nValue <= LAST_HANDLE; nValue += 4) {
        DWORD dwFlags = 0;
        if (::GetHandleInformation(reinterpret_cast<HANDLE>(nValue), &dwFlags))
            ++nOpen;
    }
    return nOpen;
}

}  // namespace

ProcessCounts CurrentProcessCounts()
{
    ProcessCounts counts;
    if (!::GetProcessHandleCount(::GetCurrentProcess(), &counts.nHandles) || counts.nHandles == 0)
        counts.nHandles = ProbeOpenHandles();
    PROCESS_MEMORY_COUNTERS_EX memory;
    std::memset(&memory, 0, sizeof(memory));
    // The size tells the call that the longer EX structure, the one with PrivateUsage, is passed.
    memory.cb = sizeof(memory);
    if (::GetProcessMemoryInfo(::GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                               sizeof(memory))) {
        // Wine leaves PrivateUsage at 0 and reports the committed private
        // bytes as the page-file usage.
        counts.nPrivateBytes = memory.PrivateUsage != 0 ? memory.PrivateUsage : memory.PagefileUsage;
    }
    return counts;
}

int FrameLogLines(CFinderHarness& h)
{
    return static_cast<int>(::SendMessageA(h.Item(IDC_FRAME_LOG), LB_GETCOUNT, 0, 0));
}

namespace {
std::mutex s_traceLock;
std::string s_trace;
}  // namespace

CTraceCollector::CTraceCollector()
{
    std::lock_guard<std::mutex> lock(s_traceLock);
    s_trace.clear();
    m_pHandler = ::AddVectoredExceptionHandler(1, OnException);
}

CTraceCollector::~CTraceCollector()
{
    if (m_pHandler != nullptr)
        ::RemoveVectoredExceptionHandler(m_pHandler);
}

std::string CTraceCollector::Text() const
{
    std::lock_guard<std::mutex> lock(s_traceLock);
    return s_trace;
}

LONG CALLBACK CTraceCollector::OnException(EXCEPTION_POINTERS* pInfo)
{
    const DWORD DBG_PRINT = 0x40010006;  // what OutputDebugStringA raises
    const EXCEPTION_RECORD* pRecord = pInfo->ExceptionRecord;
    // The first parameter is the string's length, the second its address.
    if (pRecord->ExceptionCode == DBG_PRINT && pRecord->NumberParameters >= 2) {
        const char* psz = reinterpret_cast<const char*>(pRecord->ExceptionInformation[1]);
        if (psz != nullptr) {
            std::lock_guard<std::mutex> lock(s_traceLock);
            s_trace += psz;
        }
    }
    return EXCEPTION_CONTINUE_SEARCH;
}
