// Raw frame send and the receive loop over the raw-packet driver library.
// Each receive loop is an object of its own, with all the state of its run;
// nothing of it is kept for the process.
#pragma once

#include <windows.h>

#include <atomic>

// Called on the receiving thread for every good frame: the context the run
// was given, the frame's whole length and a pointer to its first byte (the
// destination address). The bytes are valid only during the call. The result
// is ignored.
typedef bool (*FRAME_CALLBACK)(void* pContext, int nLength, unsigned char* pFrame);

// Where a receive run stands. A sender that must hear the answers to its
// request waits for RECEIVE_READY first: before it, replies that arrive find
// no read and are lost.
enum ReceiveState {
    RECEIVE_IDLE = 0,        // no run since the loop was made
    RECEIVE_STARTING = 1,    // announced, or opening the adapter and posting reads
    RECEIVE_READY = 2,       // reads posted and the packet filter set: frames are heard
    RECEIVE_OPEN_FAILED = 3, // the adapter could not be opened, or the run cannot
                             // receive on it (no read or packet filter took, or
                             // every read failed); such a run loops until stopped
    RECEIVE_ENDED = 4,       // the run ended: stopped, or a read or wait failed
};

struct ADAPTER_CONTEXT;
struct READ_CONTEXT;

// One receive loop: its runs open an adapter, keep 32 reads posted on it,
// poll them in posting order and hand every good frame to the run's
// callback. Everything a run uses (the adapter's handle and reads, the stop
// flag, the wake event, the state) is the loop's own, so loops on several
// adapters, or several loops on one, never meet. One run at a time per loop.
class CReceiveLoop {
public:
    CReceiveLoop();
    // The loop's run must have ended (Stop returned after it finished).
    ~CReceiveLoop();
    CReceiveLoop(const CReceiveLoop&) = delete;
    CReceiveLoop& operator=(const CReceiveLoop&) = delete;

    // Runs on the calling thread until stopped: 1 when it ran its loop, 0
    // when the adapter did not open.
    int Run(const char* pszDeviceName, FRAME_CALLBACK pfnCallback, void* pContext);

    // Tells the loop that a run is about to start (before its thread exists):
    // a stop asked for from now on ends that run, even before it has reached
    // its loop.
    void Announce();

    // Asks the current run to stop and waits up to 100 x 10 ms (serving sent
    // messages) for it to finish; returns 1. Callable from any thread, with
    // or without a run, but not always at once: a running loop sees the stop
    // within its 100 ms wait, and a run that already finished costs nothing,
    // as does a loop that was never announced nor run; after an Announce
    // whose run never started, nothing can end the wait, and the call takes
    // the whole second.
    int Stop();
    // Asks the current run (or the announced one) to stop, without waiting.
    void AskToStop();

    // The current run's state; *pdwError (may be null) gets the Win32 error
    // of RECEIVE_OPEN_FAILED, or of a run that ended on a failure, else 0.
    ReceiveState GetState(DWORD* pdwError) const;

private:
    LONG TakeRunTicket();
    void SetState(ReceiveState state, DWORD dwError);
    void PollReads(ADAPTER_CONTEXT* pContext);
    // FALSE when the read failed and is out of service: it is not posted again.
    BOOL HandleReadComplete(READ_CONTEXT* pRead);

    std::atomic<BOOL> m_bStopReceive{FALSE};
    std::atomic<HANDLE> m_hWakeEvent{nullptr};
    FRAME_CALLBACK m_pfnFrameCallback = nullptr;
    void* m_pCallbackContext = nullptr;
    ADAPTER_CONTEXT* m_pCurrentAdapter = nullptr;
    std::atomic<BOOL> m_bLoopFinished{FALSE};
    std::atomic<LONG> m_nState{RECEIVE_IDLE};
    std::atomic<DWORD> m_dwError{0};
    // Why the poll ended the current run (receiving thread only).
    DWORD m_dwPollError = 0;
    // Run tickets: a stop ends the run whose ticket it saw, even when that
    // run has not reached its loop yet. Announce hands out the ticket of the
    // next run; a run that was not announced takes a fresh one itself.
    std::atomic<LONG> m_nLastTicket{0};
    std::atomic<LONG> m_nAnnouncedTicket{0};
    std::atomic<BOOL> m_bTicketWaiting{FALSE};
    std::atomic<LONG> m_nStoppedTicket{0};
};

// Sends one frame; bytes 6-11 are overwritten with the adapter's current
// address. True when the frame left; false when it did not (or may not
// have), with the system's reason, never 0, in *pdwError (may be null).
bool SendFrame(const char* pszDeviceName, unsigned char* pFrame, int nLength, DWORD* pdwError = nullptr);
