// Raw frame send and the receive loop over the raw-packet driver library.
// The receive loop keeps the state of its one run in module-wide variables,
// so one receive run exists at a time in the process.
#pragma once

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

// Whether the current run has posted its reads, so that a request sent now
// has its replies received (a caller that sends right after starting a run
// waits for this); and whether the last run has ended (its adapter did not
// open, or it was stopped).
BOOL IsReceiveLoopReceiving();
BOOL IsReceiveLoopFinished();

// Asks the current run to stop and waits up to 100 x 10 ms for it to finish.
// Callable from any thread, with or without a run; returns 1.
int StopReceiveLoop();

// Sends one frame; bytes 6-11 are overwritten with the adapter's current
// address. The outcome shows only in the trace.
void SendFrame(const char* pszDeviceName, unsigned char* pFrame, int nLength);
