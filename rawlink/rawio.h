// Raw frame send and the receive loop over the raw-packet driver library.
// The receive loop keeps the state of its one run in module-wide variables,
// so one receive run exists at a time in the process.
#pragma once

#include <windows.h>

// Called on the worker thread for every good frame: its whole length and a
// pointer to its first byte (the destination address). The bytes are valid
// only during the call. The result is ignored.
typedef bool (*FRAME_CALLBACK)(int nLength, unsigned char* pFrame);

// Runs on the calling thread until stopped: 1 when it ran its loop, 0 when the
// adapter did not open.
int RunReceiveLoop(const char* pszDeviceName, FRAME_CALLBACK pfnCallback);

// Tells the receive loop that a run is about to start (StartThread does, before
// the worker exists): a stop asked for from now on ends that run, even before
// it has reached its loop.
void AnnounceReceiveLoop();

// Asks the current run to stop and waits up to 100 x 10 ms (serving sent
// messages) for it to finish; returns 1. Callable from any thread, with or
// without a run, but not always at once: a running loop sees the stop within
// its 100 ms wait, and a run that already finished costs nothing; when no run
// has finished since the process started, or since the last
// AnnounceReceiveLoop (a run announced that never started), nothing can end
// the wait, and the call takes the whole second.
int StopReceiveLoop();

// Where the current receive run stands. A sender that must hear the answers
// to its request waits for RECEIVE_READY first: before it, replies that
// arrive find no read and are lost.
enum ReceiveState {
    RECEIVE_IDLE = 0,        // no run since the process started
    RECEIVE_STARTING = 1,    // announced, or opening the adapter and posting reads
    RECEIVE_READY = 2,       // reads posted and the packet filter set: frames are heard
    RECEIVE_OPEN_FAILED = 3, // the adapter could not be opened, or the run cannot
                             // receive on it (no read or packet filter took, or
                             // every read failed); such a run loops until stopped
    RECEIVE_ENDED = 4,       // the run ended: stopped, or a read or wait failed
};

// The current run's state; *pdwError (may be null) gets the Win32 error of
// RECEIVE_OPEN_FAILED, or of a run that ended on a failure, else 0.
ReceiveState GetReceiveState(DWORD* pdwError);

// Sends one frame; bytes 6-11 are overwritten with the adapter's current
// address. True when the frame left; false when it did not (or may not
// have), with the system's reason, never 0, in *pdwError (may be null).
bool SendFrame(const char* pszDeviceName, unsigned char* pFrame, int nLength, DWORD* pdwError = nullptr);
