// Helpers of the link tests: the scripted driver double, a receive run on a
// thread of its own, the frames its callback saw, and test frames.
#pragma once

#include "fakedriver.h"
#include "rawio.h"

#include <windows.h>

#include <string>
#include <vector>

extern CFakeDriver g_fake;

typedef std::vector<unsigned char> FRAME;

// A frame of nLength bytes, whose bytes after the header follow from nSeq.
FRAME MakeTestFrame(unsigned nSeq, size_t nLength);

// Collects what the receive loop's callback is given.
class CFrameSink {
public:
    static void Reset();
    static std::vector<FRAME> Frames();
    static size_t Count();
    // The callback's first call signals hEntered and then waits for hGate.
    static void HoldFirstCall(HANDLE hEntered, HANDLE hGate);
    static bool Callback(void* pContext, int nLength, unsigned char* pFrame);
};

// A receive loop's run on a thread of its own, stopped and joined on
// destruction: the thread's own loop, or the one given.
class CReceiveThread {
public:
    explicit CReceiveThread(const std::string& device, CReceiveLoop* pLoop = nullptr);
    ~CReceiveThread();
    CReceiveThread(const CReceiveThread&) = delete;
    CReceiveThread& operator=(const CReceiveThread&) = delete;

    bool WaitEnded(DWORD nMilliseconds);
    int Result() const { return m_nResult; }
    CReceiveLoop& Loop() { return *m_pLoop; }

private:
    static DWORD WINAPI Body(LPVOID pParam);

    std::string m_device;
    CReceiveLoop m_ownLoop;
    CReceiveLoop* m_pLoop;
    HANDLE m_hThread;
    volatile LONG m_nResult = -1;
};

// Waits until every read of a run is posted and the filter chosen.
bool WaitForPostedReads(LONG nReads);
