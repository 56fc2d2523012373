// Waits of the user-interface thread while it stops the worker. They serve
// messages that other threads send to this thread meanwhile, so that a worker
// inside SendMessage to a window of this thread can finish instead of holding
// up the stop.
#pragma once

#include <windows.h>

// Sleeps about nMilliseconds.
void SleepServingSentMessages(DWORD nMilliseconds);

// Waits until the handle is signalled or nMilliseconds (INFINITE allowed)
// have passed; true when signalled.
bool WaitServingSentMessages(HANDLE hObject, DWORD nMilliseconds);
