// Measures how long the user-interface thread stays away from its message
// queue. The thread pumps its messages through Pump(); two figures come out:
//  - the longest gap between two iterations of the pump (one message's
//    handling, or an idle wait, which is at most a few milliseconds);
//  - the longest latency of a message posted by a watchdog thread every few
//    milliseconds, which is what user input would wait for.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>

class CUiStallMeter {
public:
    CUiStallMeter();
    ~CUiStallMeter();

    // Starts the watchdog; call on the thread that pumps.
    void Start();
    void Stop();

    // Starts a new measurement window.
    void Reset();

    // Pumps this thread's messages until done() holds or dwTimeoutMs passes;
    // done() is asked after every message. False on time-out.
    bool Pump(const std::function<bool()>& done, DWORD dwTimeoutMs);

    int64_t MaxGapUs() const { return m_nMaxGapUs; }
    int64_t MaxPingLatencyUs() const { return m_nMaxPingUs; }
    int PingsSeen() const { return m_nPings; }

private:
    static DWORD WINAPI WatchdogProc(LPVOID pParam);

    DWORD m_dwUiThread;
    HANDLE m_hThread;
    std::atomic<bool> m_bStop;
    int64_t m_nMaxGapUs;
    int64_t m_nMaxPingUs;
    int m_nPings;
};
