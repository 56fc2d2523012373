// The receive loop: 32 reads stay posted on the worker thread's adapter and
// every good frame goes to the run's callback, in posting order.
#include "linkcontext.h"
#include "rawio.h"
#include "waits.h"

#include "trace.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

// One receive run at a time: its state is shared with StopReceiveLoop.
std::atomic<BOOL> bStopReceive{FALSE};
std::atomic<HANDLE> hWakeEvent{nullptr};
FRAME_CALLBACK pfnFrameCallback = nullptr;
ADAPTER_CONTEXT* pCurrentAdapter = nullptr;
std::atomic<BOOL> bLoopFinished{FALSE};
std::atomic<LONG> s_nReceiveState{RECEIVE_IDLE};
std::atomic<DWORD> s_dwReceiveError{0};
// Why the poll ended the current run (worker thread only).
DWORD s_dwPollError = 0;

// Run tickets: a stop ends the run whose ticket it saw, even when that run
// has not reached its loop yet. AnnounceReceiveLoop hands out the ticket of
// the next run; a run that was not announced takes a fresh one itself.
std::atomic<LONG> s_nLastTicket{0};
std::atomic<LONG> s_nAnnouncedTicket{0};
std::atomic<BOOL> s_bTicketWaiting{FALSE};
std::atomic<LONG> s_nStoppedTicket{0};

const DWORD LOOP_WAIT_MS = 100;
const int STOP_WAIT_ROUNDS = 100;
const DWORD STOP_WAIT_SLEEP_MS = 10;

LONG TakeRunTicket()
{
    if (s_bTicketWaiting.exchange(FALSE))
        return s_nAnnouncedTicket;
    LONG nTicket = ++s_nLastTicket;
    s_nAnnouncedTicket = nTicket;
    return nTicket;
}

void SetReceiveState(ReceiveState state, DWORD dwError)
{
    s_dwReceiveError = dwError;
    s_nReceiveState = state;
}

bool StopAskedFor(LONG nTicket)
{
    return s_nStoppedTicket >= nTicket;
}

void PostRead(ADAPTER_CONTEXT* pContext, READ_CONTEXT* pRead)
{
    W32N_PacketRead(pContext->hAdapter, &pRead->ReadRecord, &pRead->BytesReturned, &pRead->Overlapped, 0);
}

void FreeRead(READ_CONTEXT* pRead)
{
    CloseHandle(pRead->Overlapped.hEvent);
    std::free(pRead);
}

// Takes a read that failed out of the poll order for good: withdrawn from the
// driver, freed, and the slots behind it moved up.
void RetireRead(ADAPTER_CONTEXT* pContext, ULONG nSlot)
{
    READ_CONTEXT* pRead = pContext->Reads[nSlot];
    W32N_PacketReadCancel(pContext->hAdapter, &pRead->ReadRecord);
    FreeRead(pRead);
    for (ULONG i = nSlot + 1; i < pContext->ReadCount; ++i)
        pContext->Reads[i - 1] = pContext->Reads[i];
    pContext->Reads[--pContext->ReadCount] = nullptr;
    if (pContext->NextRead >= pContext->ReadCount)
        pContext->NextRead = 0;
}

}  // namespace

BOOL PostReads(ADAPTER_CONTEXT* pContext, ULONG nReads)
{
    // Frame buffer size, computed wide so that no driver value can wrap it.
    unsigned long long nBlock = sizeof(READ_CONTEXT) + static_cast<unsigned long long>(pContext->MaxTotalSize) +
                                READ_BUFFER_SLACK;
    for (ULONG i = 0; i < nReads && pContext->ReadCount < MAX_READS; ++i) {
        if (nBlock > 0x7FFFFFFF)
            break;
        READ_CONTEXT* pRead = static_cast<READ_CONTEXT*>(std::calloc(1, static_cast<size_t>(nBlock)));
        if (pRead == nullptr)
            break;
        pRead->pAdapter = pContext;
        pRead->ReadRecord.Capacity = pContext->MaxTotalSize;
        pRead->Overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (pRead->Overlapped.hEvent == nullptr) {
            std::free(pRead);
            break;
        }
        pContext->Reads[pContext->ReadCount++] = pRead;
    }
    KTrace("Receiving On %d Packets\n", static_cast<int>(pContext->ReadCount));
    for (ULONG i = 0; i < pContext->ReadCount; ++i)
        PostRead(pContext, pContext->Reads[i]);
    return SelectPacketFilter(pContext);
}

BOOL HandleReadComplete(READ_CONTEXT* pRead)
{
    KTrace("HandleReadComplete: Entry...\n");
    if (bStopReceive)
        return TRUE;
    if (pRead->ReadRecord.Status != 0) {
        KTrace("Read Error: 0x%4.4lX\n", pRead->ReadRecord.Status);
        return FALSE;
    }
    if (pRead->ReadRecord.BytesReceived > pRead->ReadRecord.Capacity) {
        // More than the buffer holds cannot be a frame in it: nothing of it
        // is handed on, and the read is not trusted again.
        KTrace("Read Error: %lu Bytes In A Read Of %lu\n", pRead->ReadRecord.BytesReceived,
               pRead->ReadRecord.Capacity);
        return FALSE;
    }
    KTrace("Read %d: ", static_cast<int>(pRead->ReadRecord.BytesReceived));
    pfnFrameCallback(static_cast<int>(pRead->ReadRecord.BytesReceived), DriverReadFrame(&pRead->ReadRecord));
    if (!bStopReceive)
        PostRead(pRead->pAdapter, pRead);
    return TRUE;
}

void PollReads(ADAPTER_CONTEXT* pContext)
{
    while (!bStopReceive && pContext->ReadCount > 0) {
        READ_CONTEXT* pRead = pContext->Reads[pContext->NextRead];
        if (!GetOverlappedResult(pContext->hAdapter, &pRead->Overlapped, &pRead->BytesReturned, FALSE)) {
            DWORD dwError = GetLastError();
            if (dwError != ERROR_IO_INCOMPLETE) {
                KTrace("Read Failed; Error: 0x%8.8lX\n", dwError);
                s_dwPollError = dwError != 0 ? dwError : ERROR_GEN_FAILURE;
                bStopReceive = TRUE;
            }
            return;
        }
        if (HandleReadComplete(pRead)) {
            if (++pContext->NextRead >= pContext->ReadCount)
                pContext->NextRead = 0;
        } else {
            // Not posted again: its completion must not be seen twice.
            RetireRead(pContext, pContext->NextRead);
        }
    }
}

void CancelReads(ADAPTER_CONTEXT* pContext)
{
    SetPacketFilter(pContext, 0);
    for (ULONG i = 0; i < pContext->ReadCount; ++i) {
        READ_CONTEXT* pRead = pContext->Reads[i];
        if (pRead == nullptr)
            continue;
        W32N_PacketReadCancel(pContext->hAdapter, &pRead->ReadRecord);
        FreeRead(pRead);
        pContext->Reads[i] = nullptr;
    }
    pContext->ReadCount = 0;
    pContext->NextRead = 0;
}

ReceiveState GetReceiveState(DWORD* pdwError)
{
    ReceiveState state = static_cast<ReceiveState>(s_nReceiveState.load());
    if (pdwError != nullptr)
        *pdwError = s_dwReceiveError;
    return state;
}

void AnnounceReceiveLoop()
{
    SetReceiveState(RECEIVE_STARTING, 0);
    bLoopFinished = FALSE;
    s_nAnnouncedTicket = ++s_nLastTicket;
    s_bTicketWaiting = TRUE;
}

int RunReceiveLoop(const char* pszDeviceName, FRAME_CALLBACK pfnCallback)
{
    KASSERT(pszDeviceName != nullptr);
    KASSERT(pfnCallback != nullptr);
    LONG nTicket = TakeRunTicket();
    pfnFrameCallback = pfnCallback;
    bLoopFinished = FALSE;
    SetReceiveState(RECEIVE_STARTING, 0);
    s_dwPollError = 0;

    pCurrentAdapter = OpenAdapter(pszDeviceName);
    if (pCurrentAdapter == nullptr) {
        DWORD dwError = GetLastError();
        SetReceiveState(RECEIVE_OPEN_FAILED, dwError != 0 ? dwError : ERROR_OPEN_FAILED);
        bLoopFinished = TRUE;
        return 0;
    }
    KTrace("Adapter Opened\n");
    ULONG nConnect = 0;
    if (QueryAdapterULong(pCurrentAdapter, OID_GEN_MEDIA_CONNECT_STATUS, &nConnect) == NDIS_STATUS_SUCCESS)
        KTrace("Media Connect Status: %s\n", nConnect == NdisMediaStateConnected ? "Connected" : "Disconnected");

    // Frames are heard once reads wait and the packet filter lets them in;
    // an adapter that takes neither cannot receive at all.
    // Such a run still loops until stopped, but whoever waits for it to
    // receive learns that it never will.
    DWORD dwRunError = 0;
    bool bFiltered = PostReads(pCurrentAdapter, MAX_READS) != FALSE;
    if (!bFiltered || pCurrentAdapter->ReadCount == 0)
        SetReceiveState(RECEIVE_OPEN_FAILED, pCurrentAdapter->ReadCount == 0 ? ERROR_NOT_ENOUGH_MEMORY
                                                                              : ERROR_NOT_SUPPORTED);
    else
        SetReceiveState(RECEIVE_READY, 0);

    // One wake event serves every run and is never closed, so that a stop
    // may signal it at any time without touching a closed handle.
    HANDLE hWake = hWakeEvent;
    if (hWake == nullptr) {
        hWake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        hWakeEvent = hWake;
    } else {
        ResetEvent(hWake);
    }
    bStopReceive = FALSE;
    // A stop asked for since this run was announced still counts.
    if (StopAskedFor(nTicket))
        bStopReceive = TRUE;

    while (!bStopReceive) {
        PollReads(pCurrentAdapter);
        if (bStopReceive)
            break;
        if (pCurrentAdapter->ReadCount == 0 && s_nReceiveState == RECEIVE_READY) {
            // Every read failed and was retired: nothing can arrive any more.
            KTrace("No Reads Left\n");
            SetReceiveState(RECEIVE_OPEN_FAILED, ERROR_UNEXP_NET_ERR);
        }
        DWORD dwWait = WaitForSingleObjectEx(hWake, LOOP_WAIT_MS, TRUE);
        if (dwWait != WAIT_TIMEOUT && dwWait != WAIT_IO_COMPLETION) {
            // The wake event means a stop; anything else is a failed wait.
            if (dwWait == WAIT_FAILED)
                dwRunError = GetLastError() != 0 ? GetLastError() : ERROR_GEN_FAILURE;
            bStopReceive = TRUE;
        }
    }
    if (dwRunError == 0 && s_dwPollError != 0)
        dwRunError = s_dwPollError;

    CancelReads(pCurrentAdapter);
    CloseAdapter(pCurrentAdapter);
    pCurrentAdapter = nullptr;
    SetReceiveState(RECEIVE_ENDED, dwRunError);
    bLoopFinished = TRUE;
    return 1;
}

int StopReceiveLoop()
{
    s_nStoppedTicket = s_nAnnouncedTicket.load();
    bStopReceive = TRUE;
    HANDLE hWake = hWakeEvent;
    if (hWake != nullptr)
        SetEvent(hWake);
    for (int i = 0; i < STOP_WAIT_ROUNDS; ++i) {
        if (bLoopFinished)
            break;
        SleepServingSentMessages(STOP_WAIT_SLEEP_MS);
    }
    return 1;
}
