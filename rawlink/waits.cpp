/*
 * Blocks the calling thread on a handle, or only for a time, while it still serves messages that
 * other threads send to its windows. Both public waits share one loop, which waits for the handle
 * or a sent message, serves the message and waits again for the time left.
 */
#include "waits.h"

namespace {

void ServeSentMessages()
{
    MSG msg;
    // Peeking delivers messages sent from other threads; posted ones stay.
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

}  // namespace

bool WaitServingSentMessages(HANDLE hObject, DWORD nMilliseconds)
{
    ULONGLONG nStart = GetTickCount64();
    for (;;) {
        DWORD nLeft = INFINITE;
        if (nMilliseconds != INFINITE) {
            ULONGLONG nElapsed = GetTickCount64() - nStart;
            // Serving messages does not restart the limit: of 100 ms with 30 gone, 70 remain.
            nLeft = nElapsed >= nMilliseconds ? 0 : static_cast<DWORD>(nMilliseconds - nElapsed);
        }
        DWORD nCount = hObject != nullptr ? 1 : 0;
        DWORD nResult = MsgWaitForMultipleObjects(nCount, hObject != nullptr ? &hObject : nullptr, FALSE, nLeft,
                                                  QS_SENDMESSAGE);
        // Without a handle nCount is 0 and WAIT_OBJECT_0 means a sent message, so the count is
        // tested too.
        if (nCount == 1 && nResult == WAIT_OBJECT_0)
            return true;
        if (nResult == WAIT_OBJECT_0 + nCount) {
            ServeSentMessages();
            continue;
        }
        if (nResult == WAIT_TIMEOUT)
            return false;
        // A failed wait: neither a busy loop nor an endless one.
        Sleep(nLeft < 10 ? nLeft : 10);
        return false;
    }
}

void SleepServingSentMessages(DWORD nMilliseconds)
{
    WaitServingSentMessages(nullptr, nMilliseconds);
}
