// The receive loop: 32 reads stay posted on the run's adapter and every good
// frame goes to the run's callback, in posting order. Each loop object keeps
// its own run's state.
#include "linkcontext.h"
#include "rawio.h"
#include "waits.h"

#include "trace.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

const DWORD LOOP_WAIT_MS = 100;
const int STOP_WAIT_ROUNDS = 100;
const DWORD STOP_WAIT_SLEEP_MS = 10;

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

CReceiveLoop::CReceiveLoop() = default;

CReceiveLoop::~CReceiveLoop()
{
    HANDLE hWake = m_hWakeEvent.exchange(nullptr);
    if (hWake != nullptr)
        CloseHandle(hWake);
}

LONG CReceiveLoop::TakeRunTicket()
{
    if (m_bTicketWaiting.exchange(FALSE))
        return m_nAnnouncedTicket;
    LONG nTicket = ++m_nLastTicket;
    m_nAnnouncedTicket = nTicket;
    return nTicket;
}

void CReceiveLoop::SetState(ReceiveState state, DWORD dwError)
{
    m_dwError = dwError;
    m_nState = state;
}

BOOL CReceiveLoop::HandleReadComplete(READ_CONTEXT* pRead)
{
    KTrace("HandleReadComplete: Entry...\n");
    if (m_bStopReceive)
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
    m_pfnFrameCallback(m_pCallbackContext, static_cast<int>(pRead->ReadRecord.BytesReceived),
                       DriverReadFrame(&pRead->ReadRecord));
    if (!m_bStopReceive)
        PostRead(pRead->pAdapter, pRead);
    return TRUE;
}

void CReceiveLoop::PollReads(ADAPTER_CONTEXT* pContext)
{
    while (!m_bStopReceive && pContext->ReadCount > 0) {
        READ_CONTEXT* pRead = pContext->Reads[pContext->NextRead];
        if (!GetOverlappedResult(pContext->hAdapter, &pRead->Overlapped, &pRead->BytesReturned, FALSE)) {
            DWORD dwError = GetLastError();
            if (dwError != ERROR_IO_INCOMPLETE) {
                KTrace("Read Failed; Error: 0x%8.8lX\n", dwError);
                m_dwPollError = dwError != 0 ? dwError : ERROR_GEN_FAILURE;
                m_bStopReceive = TRUE;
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

ReceiveState CReceiveLoop::GetState(DWORD* pdwError) const
{
    ReceiveState state = static_cast<ReceiveState>(m_nState.load());
    if (pdwError != nullptr)
        *pdwError = m_dwError;
    return state;
}

void CReceiveLoop::Announce()
{
    SetState(RECEIVE_STARTING, 0);
    m_bLoopFinished = FALSE;
    m_nAnnouncedTicket = ++m_nLastTicket;
    m_bTicketWaiting = TRUE;
}

int CReceiveLoop::Run(const char* pszDeviceName, FRAME_CALLBACK pfnCallback, void* pContext)
{
    KASSERT(pszDeviceName != nullptr);
    KASSERT(pfnCallback != nullptr);
    LONG nTicket = TakeRunTicket();
    m_pfnFrameCallback = pfnCallback;
    m_pCallbackContext = pContext;
    m_bLoopFinished = FALSE;
    SetState(RECEIVE_STARTING, 0);
    m_dwPollError = 0;

    m_pCurrentAdapter = OpenAdapter(pszDeviceName);
    if (m_pCurrentAdapter == nullptr) {
        DWORD dwError = GetLastError();
        SetState(RECEIVE_OPEN_FAILED, dwError != 0 ? dwError : ERROR_OPEN_FAILED);
        m_bLoopFinished = TRUE;
        return 0;
    }
    KTrace("Adapter Opened\n");
    ULONG nConnect = 0;
    if (QueryAdapterULong(m_pCurrentAdapter, OID_GEN_MEDIA_CONNECT_STATUS, &nConnect) == NDIS_STATUS_SUCCESS)
        KTrace("Media Connect Status: %s\n", nConnect == NdisMediaStateConnected ? "Connected" : "Disconnected");

    // Frames are heard once reads wait and the packet filter lets them in;
    // an adapter that takes neither cannot receive at all.
    // Such a run still loops until stopped, but whoever waits for it to
    // receive learns that it never will.
    DWORD dwRunError = 0;
    bool bFiltered = PostReads(m_pCurrentAdapter, MAX_READS) != FALSE;
    if (!bFiltered || m_pCurrentAdapter->ReadCount == 0)
        SetState(RECEIVE_OPEN_FAILED, m_pCurrentAdapter->ReadCount == 0 ? ERROR_NOT_ENOUGH_MEMORY
                                                                              : ERROR_NOT_SUPPORTED);
    else
        SetState(RECEIVE_READY, 0);

    // One wake event serves every run of this loop and is closed only with
    // the loop, so that a stop may signal it at any time without touching a
    // closed handle.
    HANDLE hWake = m_hWakeEvent;
    if (hWake == nullptr) {
        hWake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        m_hWakeEvent = hWake;
    } else {
        ResetEvent(hWake);
    }
    m_bStopReceive = FALSE;
    // A stop asked for since this run was announced still counts.
    if (m_nStoppedTicket >= nTicket)
        m_bStopReceive = TRUE;

    while (!m_bStopReceive) {
        PollReads(m_pCurrentAdapter);
        if (m_bStopReceive)
            break;
        if (m_pCurrentAdapter->ReadCount == 0 && m_nState == RECEIVE_READY) {
            // Every read failed and was retired: nothing can arrive any more.
            KTrace("No Reads Left\n");
            SetState(RECEIVE_OPEN_FAILED, ERROR_UNEXP_NET_ERR);
        }
        DWORD dwWait = WaitForSingleObjectEx(hWake, LOOP_WAIT_MS, TRUE);
        if (dwWait != WAIT_TIMEOUT && dwWait != WAIT_IO_COMPLETION) {
            // The wake event means a stop; anything else is a failed wait.
            if (dwWait == WAIT_FAILED)
                dwRunError = GetLastError() != 0 ? GetLastError() : ERROR_GEN_FAILURE;
            m_bStopReceive = TRUE;
        }
    }
    if (dwRunError == 0 && m_dwPollError != 0)
        dwRunError = m_dwPollError;

    CancelReads(m_pCurrentAdapter);
    CloseAdapter(m_pCurrentAdapter);
    m_pCurrentAdapter = nullptr;
    SetState(RECEIVE_ENDED, dwRunError);
    m_bLoopFinished = TRUE;
    return 1;
}

void CReceiveLoop::AskToStop()
{
    m_nStoppedTicket = m_nAnnouncedTicket.load();
    m_bStopReceive = TRUE;
    HANDLE hWake = m_hWakeEvent;
    if (hWake != nullptr)
        SetEvent(hWake);
}

int CReceiveLoop::Stop()
{
    AskToStop();
    // A loop that was never announced nor run has no run to wait for.
    if (m_nLastTicket == 0)
        return 1;
    for (int i = 0; i < STOP_WAIT_ROUNDS; ++i) {
        if (m_bLoopFinished)
            break;
        SleepServingSentMessages(STOP_WAIT_SLEEP_MS);
    }
    return 1;
}
