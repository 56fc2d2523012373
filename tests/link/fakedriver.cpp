// The test double of W32N55.dll: the driver's entry points by ordinal, with
// behaviour and faults scripted by the tests, and a record of what the link
// asked of it.
#include "fakedriver.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The value Windows keeps in OVERLAPPED.Internal while a request is in flight. W32N_PacketRead
// stores it, and HasOverlappedIoCompleted reports false until something else replaces it.
const ULONG_PTR IO_PENDING = 0x103;
const ULONG_PTR IO_CANCELLED = 0xC0000120;
// Bounds the wait in W32N_OpenAdapter, so a gate that is never signalled delays a test by 20
// seconds instead of hanging it.
const DWORD OPEN_GATE_LIMIT_MS = 20000;
HANDLE const LIST_HANDLE = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x5150));
// Adapter handles are plain numbers, this base plus the adapter's index, and no kernel object
// stands behind them. AdapterIndex turns them back into indexes.
const ULONG_PTR ADAPTER_HANDLE_BASE = 0x6160;

struct POSTED {
    DRIVER_READ* pRead;
    OVERLAPPED* pOverlapped;
};

// One scripted outcome of a read. nIoStatus decides whether the request itself succeeds. Only when
// it is 0 do the frame and nReadStatus reach the reader.
struct DELIVERY {
    std::vector<UCHAR> frame;
    ULONG nReadStatus;
    ULONG nIoStatus;
};

// Holds the lock for a scope, so the early returns below release it too.
class CGuard {
public:
    explicit CGuard(CRITICAL_SECTION* p) : m_p(p) { EnterCriticalSection(m_p); }
    ~CGuard() { LeaveCriticalSection(m_p); }

private:
    CRITICAL_SECTION* m_p;
};

// Everything the exports share. At most one of posted and waiting is non-empty: a delivery is
// queued only when no read is posted, and a read is queued only when no delivery waits. Both
// queues are changed under lock, which keeps that true and keeps first-in, first-out order.
struct STATE {
    STATE() { InitializeCriticalSection(&lock); }
    CRITICAL_SECTION lock;
    FAKE_CONFIG config;
    FAKE_LOG log;
    std::set<HANDLE> open;
    std::map<HANDLE, std::string> devices;  // the device name each open handle was opened with
    int nNextAdapter = 0;
    std::deque<POSTED> posted;
    std::deque<DELIVERY> waiting;
    // Counts posts by the address of the read, including those completed at once. Addresses are
    // only compared here, never followed.
    std::map<const DRIVER_READ*, LONG> posts;
    const DRIVER_READ* pLastCompleted = nullptr;
};

STATE& State()
{
    static STATE s_state;
    return s_state;
}

// Finishes one read; both callers hold the lock. A frame longer than the buffer is cut, but
// BytesReceived keeps the full length: 1600 bytes into a Capacity of 1514 copies 1514, sets
// InternalHigh to 1514 and BytesReceived to 1600. With a non-zero nIoStatus the buffer and its
// fields stay as they were.
void Complete(const POSTED& read, const DELIVERY& delivery)
{
    STATE& s = State();
    // Fetched before the status is published, because a reader that polls Internal may reuse the
    // OVERLAPPED as soon as it changes.
    HANDLE hEvent = read.pOverlapped->hEvent;
    if (delivery.nIoStatus == 0) {
        DWORD n = static_cast<DWORD>(delivery.frame.size());
        if (n > read.pRead->Capacity)
            n = read.pRead->Capacity;
        std::memcpy(DriverReadFrame(read.pRead), delivery.frame.data(), n);
        read.pRead->Status = delivery.nReadStatus;
        read.pRead->BytesReceived = static_cast<ULONG>(delivery.frame.size());
        read.pOverlapped->InternalHigh = n;
    }
    // The exchange is a full memory barrier, so a thread that sees the final status also sees the
    // frame and lengths written above. Moving it earlier would expose a half-filled read.
    InterlockedExchangePointer(reinterpret_cast<PVOID volatile*>(&read.pOverlapped->Internal),
                               reinterpret_cast<PVOID>(static_cast<ULONG_PTR>(delivery.nIoStatus)));
    s.pLastCompleted = read.pRead;
    SetEvent(hEvent);
}

bool IsOpen(HANDLE h)
{
    STATE& s = State();
    CGuard guard(&s.lock);
    return s.open.count(h) != 0;
}

// Maps a handle to its index, or -1 when it is outside the configured adapters. With nAdapters 2,
// 0x6161 gives 1 and 0x6162 gives -1. The first test also keeps the result within the config's
// per-adapter arrays.
int AdapterIndex(HANDLE h)
{
    ULONG_PTR n = reinterpret_cast<ULONG_PTR>(h);
    if (n < ADAPTER_HANDLE_BASE || n >= ADAPTER_HANDLE_BASE + FAKE_MAX_ADAPTERS)
        return -1;
    int i = static_cast<int>(n - ADAPTER_HANDLE_BASE);
    return i < State().config.nAdapters ? i : -1;
}

// Sizes include the terminating zero, so "abc" needs 4. A null or short buffer gets nothing but
// the needed size, which lets a caller ask first and call again.
DWORD CopyOut(const char* pszText, LPSTR pszBuffer, DWORD* pdwSize)
{
    DWORD dwNeeded = static_cast<DWORD>(std::strlen(pszText) + 1);
    if (pszBuffer == nullptr || *pdwSize < dwNeeded) {
        *pdwSize = dwNeeded;
        return ERROR_INSUFFICIENT_BUFFER;
    }
    std::memcpy(pszBuffer, pszText, dwNeeded);
    *pdwSize = dwNeeded;
    return ERROR_SUCCESS;
}

// Copies all of the answer or none of it. A 4-byte buffer for the 6-byte address leaves
// BytesNeeded at 6 and returns shortStatus, which the caller picks because the failure code
// differs between requests.
NDIS_STATUS AnswerBytes(DRIVER_REQUEST* p, const void* pData, ULONG n, NDIS_STATUS shortStatus)
{
    if (p->InformationBuffer == nullptr || p->InformationBufferLength < n) {
        p->BytesNeeded = n;
        return shortStatus;
    }
    std::memcpy(p->InformationBuffer, pData, n);
    p->BytesTransferred = n;
    return NDIS_STATUS_SUCCESS;
}

NDIS_STATUS AnswerUlong(DRIVER_REQUEST* p, NDIS_STATUS status, ULONG nValue)
{
    // A scripted failure wins before the buffer is looked at, so BytesNeeded is not set in that
    // case.
    if (status != NDIS_STATUS_SUCCESS)
        return status;
    return AnswerBytes(p, &nValue, sizeof(nValue), NDIS_STATUS_INVALID_LENGTH);
}

// The last filter accepted by a set request, returned by the matching query. It lives outside
// STATE, so FakeReset has to clear it separately.
ULONG s_nFilter = 0;

}  // namespace

extern "C" {

__declspec(dllexport) FAKE_CONFIG* __cdecl FakeConfig()
{
    return &State().config;
}

__declspec(dllexport) FAKE_LOG* __cdecl FakeLog()
{
    return &State().log;
}

// Returns the script, log and read queues to a known start. Adapters still open stay open, and
// posted reads are dropped without being completed, so their events are not signalled from here.
__declspec(dllexport) void __cdecl FakeReset()
{
    STATE& s = State();
    CGuard guard(&s.lock);
    // Zeroed status fields mean NDIS_STATUS_SUCCESS, and zeroed fault flags mean no fault, so a
    // test sets only what it wants to differ.
    std::memset(&s.config, 0, sizeof(s.config));
    std::memset(&s.log, 0, sizeof(s.log));
    s.config.nAdapters = 1;
    std::strcpy(s.config.szLabel[0], "Fake Ethernet Adapter");
    std::strcpy(s.config.szDeviceName[0], "\\Device\\FAKE_{0001}");
    std::strcpy(s.config.szDescription, "Fake Adapter");
    // An Ethernet frame without its checksum: 14 bytes of header and 1500 of payload.
    s.config.nMaxTotalSize = 1514;
    const UCHAR MAC[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
    std::memcpy(s.config.Mac, MAC, 6);
    s.posted.clear();
    s.waiting.clear();
    s.posts.clear();
    s.pLastCompleted = nullptr;
    s_nFilter = 0;
}

// Completes the oldest posted read on the calling thread, or keeps a copy of the frame for the
// next read. The caller's buffer is free again on return either way.
__declspec(dllexport) void __cdecl FakeDeliver(const UCHAR* pFrame, DWORD dwLength, ULONG nReadStatus,
                                               ULONG nIoStatus)
{
    STATE& s = State();
    CGuard guard(&s.lock);
    DELIVERY delivery{std::vector<UCHAR>(pFrame, pFrame + dwLength), nReadStatus, nIoStatus};
    if (s.posted.empty()) {
        s.waiting.push_back(delivery);
        return;
    }
    POSTED read = s.posted.front();
    s.posted.pop_front();
    Complete(read, delivery);
}

__declspec(dllexport) LONG __cdecl FakePending()
{
    STATE& s = State();
    CGuard guard(&s.lock);
    return static_cast<LONG>(s.posted.size());
}

__declspec(dllexport) LONG __cdecl FakePostsOf(const DRIVER_READ* pRead)
{
    STATE& s = State();
    CGuard guard(&s.lock);
    auto it = s.posts.find(pRead);
    return it != s.posts.end() ? it->second : 0;
}

__declspec(dllexport) const DRIVER_READ* __cdecl FakeLastCompleted()
{
    STATE& s = State();
    CGuard guard(&s.lock);
    return s.pLastCompleted;
}

DWORD W32N_API W32N_GetLastError(void)
{
    // Passes on the calling thread's own error value, which is why the failing entry points report
    // through SetLastError.
    return GetLastError();
}

HANDLE W32N_API W32N_OpenAdapterList(void)
{
    STATE& s = State();
    if (s.config.bListFails) {
        SetLastError(s.config.dwListError != 0 ? s.config.dwListError : ERROR_MOD_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // Interlocked because the list and adapter enumeration calls do not take the lock.
    InterlockedIncrement(&s.log.nListOpens);
    return LIST_HANDLE;
}

void W32N_API W32N_CloseAdapterList(HANDLE hList)
{
    if (hList == LIST_HANDLE)
        InterlockedIncrement(&State().log.nListCloses);
}

HANDLE W32N_API W32N_GetFirstAdapter(HANDLE hList)
{
    STATE& s = State();
    if (hList != LIST_HANDLE || s.config.nAdapters <= 0)
        return INVALID_HANDLE_VALUE;
    // The cursor holds the index that W32N_GetNextAdapter hands out next. With three adapters the
    // handles run 0x6160, 0x6161, 0x6162, then INVALID_HANDLE_VALUE. There is one cursor, so a new
    // first call restarts the walk for everyone.
    s.nNextAdapter = 1;
    InterlockedIncrement(&s.log.nAdapterHandles);
    return reinterpret_cast<HANDLE>(ADAPTER_HANDLE_BASE);
}

HANDLE W32N_API W32N_GetNextAdapter(HANDLE hList)
{
    STATE& s = State();
    if (hList != LIST_HANDLE || s.nNextAdapter >= s.config.nAdapters)
        return INVALID_HANDLE_VALUE;
    InterlockedIncrement(&s.log.nAdapterHandles);
    return reinterpret_cast<HANDLE>(ADAPTER_HANDLE_BASE + s.nNextAdapter++);
}

void W32N_API W32N_ReleaseAdapter(HANDLE hAdapterInfo)
{
    if (AdapterIndex(hAdapterInfo) >= 0)
        InterlockedIncrement(&State().log.nAdapterReleases);
}

DWORD W32N_API W32N_GetAdapterLabel(HANDLE hAdapterInfo, LPSTR pszBuffer, DWORD* pdwSize)
{
    int i = AdapterIndex(hAdapterInfo);
    if (i < 0)
        return ERROR_INVALID_HANDLE;
    if (State().config.bLabelFails[i])
        return ERROR_GEN_FAILURE;
    return CopyOut(State().config.szLabel[i], pszBuffer, pdwSize);
}

DWORD W32N_API W32N_GetAdapterDeviceName(HANDLE hAdapterInfo, LPSTR pszBuffer, DWORD* pdwSize)
{
    int i = AdapterIndex(hAdapterInfo);
    if (i < 0)
        return ERROR_INVALID_HANDLE;
    return CopyOut(State().config.szDeviceName[i], pszBuffer, pdwSize);
}

HANDLE W32N_API W32N_OpenAdapter(LPCSTR pszDeviceName)
{
    STATE& s = State();
    // Tells the test that the open has begun, before blocking on the gate. Both happen outside the
    // lock, so other threads can use the driver while this open is held up.
    if (s.config.hOpenEntered != nullptr)
        SetEvent(s.config.hOpenEntered);
    if (s.config.hOpenGate != nullptr)
        WaitForSingleObject(s.config.hOpenGate, OPEN_GATE_LIMIT_MS);
    if (s.config.dwOpenError != 0) {
        SetLastError(s.config.dwOpenError);
        return INVALID_HANDLE_VALUE;
    }
    // A real event serves as the handle, so its value is unique among the handles currently open
    // in the process.
    HANDLE h = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    CGuard guard(&s.lock);
    s.open.insert(h);
    std::string device = pszDeviceName != nullptr ? pszDeviceName : "";
    s.devices[h] = device;
    std::snprintf(s.log.szLastOpened, sizeof(s.log.szLastOpened), "%s", device.c_str());
    ++s.log.nOpens;
    return h;
}

void W32N_API W32N_CloseAdapter(HANDLE hAdapter)
{
    STATE& s = State();
    {
        CGuard guard(&s.lock);
        // A handle that is unknown or already closed is ignored, so nCloses counts real closes
        // only.
        if (s.open.erase(hAdapter) == 0)
            return;
        s.devices.erase(hAdapter);
        ++s.log.nCloses;
    }
    // Closed only after it has left the set. The other way round, a concurrent open could be given
    // the same value and then have its entry erased here.
    CloseHandle(hAdapter);
}

// Answers within the call and never returns a pending status, so the OVERLAPPED is not touched.
NDIS_STATUS W32N_API W32N_MakeNdisRequest(HANDLE hAdapter, DRIVER_REQUEST* p, OVERLAPPED* pOverlapped,
                                          BOOL bSynchronous)
{
    (void)pOverlapped;
    (void)bSynchronous;
    if (!IsOpen(hAdapter))
        return NDIS_STATUS_FAILURE;
    STATE& s = State();
    const FAKE_CONFIG& c = s.config;
    if (p->RequestType == DRIVER_REQUEST_SET) {
        if (p->Oid != OID_GEN_CURRENT_PACKET_FILTER || p->InformationBufferLength < 4)
            return NDIS_STATUS_NOT_SUPPORTED;
        ULONG nFilter;
        std::memcpy(&nFilter, p->InformationBuffer, 4);
        CGuard guard(&s.lock);
        // Recorded before the refusal check, so the log shows refused attempts as well. Once the
        // log is full, further filters still take effect but are not recorded.
        if (s.log.nFilters < FAKE_MAX_FILTERS)
            s.log.filters[s.log.nFilters++] = nFilter;
        for (int i = 0; i < c.nRefusedFilterCount; ++i) {
            if (c.nRefusedFilters[i] == nFilter)
                return NDIS_STATUS_NOT_SUPPORTED;
        }
        s_nFilter = nFilter;
        p->BytesTransferred = 4;
        return NDIS_STATUS_SUCCESS;
    }
    switch (p->Oid) {
    case OID_GEN_VENDOR_DESCRIPTION:
        if (c.bDescriptionFails)
            return NDIS_STATUS_FAILURE;
        // The length leaves out the terminating zero, so the caller must end the string using
        // BytesTransferred.
        return AnswerBytes(p, c.szDescription, static_cast<ULONG>(std::strlen(c.szDescription)),
                           NDIS_STATUS_BUFFER_TOO_SHORT);
    case OID_GEN_MAXIMUM_TOTAL_SIZE:
        return AnswerUlong(p, c.maxTotalSizeStatus, c.nMaxTotalSize);
    case OID_GEN_MEDIA_IN_USE:
        return AnswerUlong(p, c.mediumStatus, c.nMedium);
    case OID_GEN_MEDIA_CONNECT_STATUS:
        return AnswerUlong(p, c.connectStatus, c.nConnect);
    case OID_GEN_CURRENT_PACKET_FILTER:
        return AnswerUlong(p, NDIS_STATUS_SUCCESS, s_nFilter);
    case OID_802_3_CURRENT_ADDRESS:
        if (c.bAddressFails)
            return NDIS_STATUS_FAILURE;
        return AnswerBytes(p, c.Mac, 6, NDIS_STATUS_INVALID_LENGTH);
    default:
        return NDIS_STATUS_NOT_SUPPORTED;
    }
}

// Takes a waiting delivery at once and returns TRUE, or queues the read and returns FALSE with
// ERROR_IO_PENDING. The OVERLAPPED and its event must stay valid until the read completes or is
// cancelled.
BOOL W32N_API W32N_PacketRead(HANDLE hAdapter, DRIVER_READ* pRead, DWORD* pdwBytes, OVERLAPPED* pOverlapped,
                              DWORD dwFlags)
{
    (void)dwFlags;
    (void)pdwBytes;
    if (!IsOpen(hAdapter)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    STATE& s = State();
    CGuard guard(&s.lock);
    ++s.log.nPosts;
    ++s.posts[pRead];
    POSTED read{pRead, pOverlapped};
    if (!s.waiting.empty()) {
        DELIVERY delivery = s.waiting.front();
        s.waiting.pop_front();
        Complete(read, delivery);
        return TRUE;
    }
    // The request is marked pending and its event reset before it joins the queue, under the same
    // lock FakeDeliver takes. A delivery therefore cannot complete it first and have its result
    // overwritten.
    pOverlapped->InternalHigh = 0;
    pOverlapped->Internal = IO_PENDING;
    ResetEvent(pOverlapped->hEvent);
    s.posted.push_back(read);
    SetLastError(ERROR_IO_PENDING);
    return FALSE;
}

// Returns TRUE only if the read was still queued. FALSE means it had already completed or was not
// posted. nWithdrawals counts each call, nWithdrawnPending only those that took a read back.
BOOL W32N_API W32N_PacketReadCancel(HANDLE hAdapter, DRIVER_READ* pRead)
{
    (void)hAdapter;
    STATE& s = State();
    CGuard guard(&s.lock);
    ++s.log.nWithdrawals;
    for (auto it = s.posted.begin(); it != s.posted.end(); ++it) {
        if (it->pRead == pRead) {
            it->pOverlapped->Internal = IO_CANCELLED;
            s.posted.erase(it);
            ++s.log.nWithdrawnPending;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL W32N_API W32N_PacketSend(HANDLE hAdapter, UCHAR* pFrame, DWORD dwLength, DWORD* pdwSent,
                              OVERLAPPED* pOverlapped)
{
    if (!IsOpen(hAdapter)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    STATE& s = State();
    {
        CGuard guard(&s.lock);
        ++s.log.nSends;
        // Only the bytes that fit the log are kept, while dwLastSentLength holds the full length.
        // The record is made before the outcome is chosen, so sends scripted to fail appear in it.
        DWORD n = dwLength < sizeof(s.log.lastSent) ? dwLength : sizeof(s.log.lastSent);
        std::memcpy(s.log.lastSent, pFrame, n);
        s.log.dwLastSentLength = dwLength;
        std::snprintf(s.log.szLastSentDevice, sizeof(s.log.szLastSentDevice), "%s", s.devices[hAdapter].c_str());
    }
    switch (s.config.sendMode) {
    case FAKE_SEND_IMMEDIATE:
        *pdwSent = dwLength;
        return TRUE;
    case FAKE_SEND_PENDING:
        // The event is signalled before the call returns, so a caller that waits on it continues
        // at once.
        SetEvent(pOverlapped->hEvent);
        SetLastError(ERROR_IO_PENDING);
        return FALSE;
    // The event is left alone, so a caller waiting for this send sees no completion from here and
    // depends on its own time limit.
    case FAKE_SEND_PENDING_LOST:
        SetLastError(ERROR_IO_PENDING);
        return FALSE;
    case FAKE_SEND_PENDING_FAILS:
        // As a driver completes a request: the status, then the event.
        pOverlapped->InternalHigh = 0;
        pOverlapped->Internal = s.config.nSendStatus;
        SetEvent(pOverlapped->hEvent);
        SetLastError(ERROR_IO_PENDING);
        return FALSE;
    default:
        SetLastError(s.config.dwSendError);
        return FALSE;
    }
}

}  // extern "C"
