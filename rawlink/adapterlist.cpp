#include "adapterlist.h"

#include "rawio.h"
#include "w32ndriver.h"
#include "waits.h"

#include "trace.h"

#include <cstdlib>
#include <cstring>

namespace {

const int STOP_ACK_ROUNDS = 100;
const DWORD STOP_ACK_SLEEP_MS = 10;
// How long StartThread gives a worker that StopThread gave up on.
const DWORD ABANDONED_WORKER_WAIT_MS = 1000;

typedef DWORD(WINAPI* ADAPTER_STRING_QUERY)(HANDLE hAdapterInfo, LPSTR pszBuffer, DWORD* pdwSize);

// Asks the driver for one of an enumerated adapter's strings by the two-call
// exchange. Returns the text's length (0: nothing obtained); a text longer
// than the row holds is cut to ADAPTER_STRING_SIZE - 1 characters, with
// *pbCut set.
size_t FetchAdapterString(ADAPTER_STRING_QUERY pfnQuery, HANDLE hAdapterInfo, char* pszRow, bool* pbCut)
{
    *pbCut = false;
    DWORD dwSize = 0;
    DWORD dwResult = pfnQuery(hAdapterInfo, nullptr, &dwSize);
    if ((dwResult != ERROR_SUCCESS && dwResult != ERROR_INSUFFICIENT_BUFFER) || dwSize == 0)
        return 0;
    DWORD dwAllocated = dwSize;
    char* pszTemp = static_cast<char*>(std::malloc(dwAllocated));
    if (pszTemp == nullptr)
        return 0;
    size_t nLength = 0;
    dwResult = pfnQuery(hAdapterInfo, pszTemp, &dwSize);
    if (dwResult == ERROR_SUCCESS && dwSize > 0) {
        // The text ends at its terminator or at what the buffer holds,
        // whichever comes first.
        size_t nLimit = dwSize < dwAllocated ? dwSize : dwAllocated;
        const void* pEnd = std::memchr(pszTemp, '\0', nLimit);
        nLength = pEnd != nullptr ? static_cast<size_t>(static_cast<const char*>(pEnd) - pszTemp) : nLimit;
        if (nLength > static_cast<size_t>(ADAPTER_STRING_SIZE - 1)) {
            nLength = ADAPTER_STRING_SIZE - 1;
            *pbCut = true;
        }
        std::memcpy(pszRow, pszTemp, nLength);
        pszRow[nLength] = '\0';
    }
    std::free(pszTemp);
    return nLength;
}

}  // namespace

AdapterEntry::AdapterEntry()
    : pszDisplayName(new char[ADAPTER_STRING_SIZE]()), pszDeviceName(new char[ADAPTER_STRING_SIZE]())
{
}

AdapterEntry::~AdapterEntry()
{
    delete[] pszDisplayName;
    delete[] pszDeviceName;
}

CAdapterList::CAdapterList()
    : m_nCount(0),
      m_nSelected(0),
      m_hThread(nullptr),
      m_dwThreadId(0),
      m_nStopPending(0),
      m_pListener(nullptr),
      m_nWorkerAdapter(-1),
      m_hAbandonedThread(nullptr),
      m_dwListError(0)
{
    m_entries.emplace_back();
    EnumerateAdapters();
}

CAdapterList::~CAdapterList()
{
    StopThread();
    WaitForAbandonedWorker();
}

void CAdapterList::EnumerateAdapters()
{
    HANDLE hList = W32N_OpenAdapterList();
    if (hList == INVALID_HANDLE_VALUE) {
        m_dwListError = W32N_GetLastError();
        if (m_dwListError == 0)
            m_dwListError = ERROR_GEN_FAILURE;
        return;
    }
    int i = 0;
    HANDLE hAdapter = W32N_GetFirstAdapter(hList);
    while (hAdapter != INVALID_HANDLE_VALUE) {
        if (static_cast<size_t>(i) == m_entries.size())
            m_entries.emplace_back();
        AdapterEntry& entry = m_entries[static_cast<size_t>(i)];
        // A long label is cut: the user still recognises it.
        bool bLabelCut = false;
        bool bNameCut = false;
        FetchAdapterString(W32N_GetAdapterLabel, hAdapter, entry.pszDisplayName, &bLabelCut);
        FetchAdapterString(W32N_GetAdapterDeviceName, hAdapter, entry.pszDeviceName, &bNameCut);
        if (bNameCut) {
            // A cut device name would name another device, or none.
            KTrace("Adapter %d: Device Name Too Long\n", i);
            entry.pszDeviceName[0] = '\0';
        }
        ++i;
        W32N_ReleaseAdapter(hAdapter);
        hAdapter = W32N_GetNextAdapter(hList);
    }
    W32N_CloseAdapterList(hList);
    m_nCount = i;
}

int CAdapterList::GetCount() const
{
    return m_nCount;
}

AdapterEntry* CAdapterList::GetItem(int nIndex)
{
    if (nIndex < 0 || nIndex >= m_nCount)
        return nullptr;
    return &m_entries[static_cast<size_t>(nIndex)];
}

void CAdapterList::SetSelection(int nIndex)
{
    if (nIndex >= 0 && nIndex < m_nCount)
        m_nSelected = nIndex;
}

int CAdapterList::GetSelection() const
{
    return m_nSelected;
}

AdapterEntry* CAdapterList::GetSelectedItem()
{
    return GetItem(m_nSelected);
}

void CAdapterList::SetListener(IScanListener* pListener)
{
    m_pListener = pListener;
}

bool CAdapterList::ReapAbandonedWorker(DWORD nMilliseconds)
{
    if (m_hAbandonedThread == nullptr)
        return true;
    if (!WaitServingSentMessages(m_hAbandonedThread, nMilliseconds))
        return false;
    CloseHandle(m_hAbandonedThread);
    m_hAbandonedThread = nullptr;
    return true;
}

BOOL CAdapterList::StartThread()
{
    // One worker at a time: it runs this object's receive loop.
    if (m_hThread != nullptr) {
        if (WaitForSingleObject(m_hThread, 0) != WAIT_OBJECT_0) {
            KTrace("Worker Still Running; Not Started Again\n");
            return TRUE;
        }
        CloseHandle(m_hThread);
        m_hThread = nullptr;
        m_dwThreadId = 0;
    }
    if (!ReapAbandonedWorker(ABANDONED_WORKER_WAIT_MS)) {
        KTrace("Earlier Worker Still Running; Not Started\n");
        return TRUE;
    }
    m_receiveLoop.Announce();
    m_nWorkerAdapter = m_nSelected;
    m_hThread = CreateThread(nullptr, 0, ThreadProc, this, 0, &m_dwThreadId);
    if (m_hThread == nullptr)
        m_dwThreadId = 0;
    return TRUE;
}

int CAdapterList::EnsureReceiving(DWORD nMilliseconds, DWORD* pdwError)
{
    DWORD dwError = 0;
    ReceiveState state = m_receiveLoop.GetState(&dwError);
    bool bWorkerAlive = m_hThread != nullptr && WaitForSingleObject(m_hThread, 0) == WAIT_TIMEOUT;
    if (!bWorkerAlive || state == RECEIVE_ENDED || state == RECEIVE_OPEN_FAILED || state == RECEIVE_IDLE) {
        KTrace("Worker Not Receiving; Starting It Again\n");
        StopThread();
        StartThread();
    }
    DWORD dwStart = GetTickCount();
    for (;;) {
        state = m_receiveLoop.GetState(&dwError);
        if (state == RECEIVE_READY || state == RECEIVE_OPEN_FAILED)
            break;
        bool bEnded = m_hThread == nullptr || WaitForSingleObject(m_hThread, 0) != WAIT_TIMEOUT;
        if (bEnded && state != RECEIVE_STARTING)
            break;  // the run ended again by itself
        if (GetTickCount() - dwStart >= nMilliseconds)
            break;
        SleepServingSentMessages(5);
    }
    if (pdwError != nullptr)
        *pdwError = dwError;
    return state;
}

int CAdapterList::GetWorkerAdapter() const
{
    return m_nWorkerAdapter.load();
}

DWORD WINAPI CAdapterList::ThreadProc(LPVOID pParam)
{
    if (pParam != nullptr)
        static_cast<CAdapterList*>(pParam)->Run();
    return 0;
}

void CAdapterList::Run() {}

void CAdapterList::StopThread()
{
    m_receiveLoop.Stop();
    if (m_hThread == nullptr)
        return;
    m_nStopPending = -1;
    // The worker acknowledges by clearing the word as its last step; one
    // that has already ended (also one that acknowledged before the word was
    // set) needs no more waiting.
    bool bEnded = false;
    int nRounds = 0;
    do {
        bEnded = WaitServingSentMessages(m_hThread, STOP_ACK_SLEEP_MS);
    } while (!bEnded && m_nStopPending != 0 && ++nRounds < STOP_ACK_ROUNDS);
    if (!bEnded && m_nStopPending != 0) {
        // Not acknowledged: the worker may still be inside Run. Keep its
        // handle, so that nothing starts a second worker or lets the object
        // go before it has ended.
        KASSERT(m_hAbandonedThread == nullptr);
        if (m_hAbandonedThread != nullptr)
            CloseHandle(m_hAbandonedThread);
        m_hAbandonedThread = m_hThread;
    } else {
        CloseHandle(m_hThread);
    }
    m_hThread = nullptr;
    m_dwThreadId = 0;
}

void CAdapterList::WaitForAbandonedWorker()
{
    if (m_hAbandonedThread == nullptr)
        return;
    KTrace("Waiting For The Worker To End\n");
    m_receiveLoop.Stop();
    ReapAbandonedWorker(INFINITE);
}
