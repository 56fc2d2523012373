// Helpers of the robustness tests: the finder view on the test adapter, the
// simulator's bursts, a keeper that keeps the simulator flooding, and the
// process's handle and memory counts.
#pragma once

#include "finderharness.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

// Selects the adapter on the test segment, as the user does; -1 when there is none.
int SelectTestAdapter(CFinderHarness& h);
// Selects adapter row nRow through the combo box's notification.
void SelectAdapterRow(CFinderHarness& h, int nRow);

// Keeps the simulator sending bursts, each carrying its flood of unrelated
// frames: whenever the previous burst is over, another discovery request
// goes out on the test adapter. Requests are sent from a thread of its own,
// independently of any receive run.
class CFloodKeeper {
public:
    explicit CFloodKeeper(const std::string& deviceName);
    ~CFloodKeeper();
    void Start();
    void Stop();
    int Requests() const { return m_nRequests; }

private:
    static DWORD WINAPI ThreadProc(LPVOID pParam);
    std::string m_deviceName;
    HANDLE m_hThread;
    std::atomic<bool> m_bStop;
    std::atomic<int> m_nRequests;
};

struct ProcessCounts {
    DWORD nHandles = 0;
    uint64_t nPrivateBytes = 0;
};
ProcessCounts CurrentProcessCounts();

// Frame-log lines of the view.
int FrameLogLines(CFinderHarness& h);

// Collects, in full, every trace line the process writes while it lives, as
// a debugger receives them (Wine's debug channel cuts long lines short).
// OutputDebugStringA raises an exception that a debugger is given; a
// vectored handler sees it first and lets it go on.
class CTraceCollector {
public:
    CTraceCollector();
    ~CTraceCollector();
    std::string Text() const;

private:
    static LONG CALLBACK OnException(EXCEPTION_POINTERS* pInfo);
    void* m_pHandler;
};
