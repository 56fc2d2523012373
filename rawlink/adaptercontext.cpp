// Opening an adapter by device name and the NDIS requests made on it.
#include "linkcontext.h"

#include "trace.h"

#include <cstdlib>
#include <cstring>

namespace {

// A description longer than this is taken as a driver fault, not allocated.
const ULONG MAX_DESCRIPTION_BYTES = 64 * 1024;

// Fills the caller's request record and issues it. The record belongs to the caller because the
// driver leaves its byte counts there, which QueryInformation reads once the call returns.
NDIS_STATUS MakeRequest(HANDLE hAdapter, ULONG nType, ULONG nOid, void* pBuffer, ULONG nLength,
                        OVERLAPPED* pOverlapped, DRIVER_REQUEST* pRequest)
{
    std::memset(pRequest, 0, sizeof(*pRequest));
    pRequest->RequestType = nType;
    pRequest->Oid = nOid;
    pRequest->InformationBuffer = pBuffer;
    pRequest->InformationBufferLength = nLength;
    return W32N_MakeNdisRequest(hAdapter, pRequest, pOverlapped, TRUE);
}

}  // namespace

// Gives a context that owns a copy of the name and an event but has no adapter open, or null with
// nothing left allocated. The zeroed block matters: a null description can be freed, and PostReads
// counts up from a ReadCount of 0.
ADAPTER_CONTEXT* AllocAdapterContext(const char* pszName)
{
    ADAPTER_CONTEXT* pContext = static_cast<ADAPTER_CONTEXT*>(std::calloc(1, sizeof(ADAPTER_CONTEXT)));
    if (pContext == nullptr)
        return nullptr;
    size_t nName = std::strlen(pszName) + 1;
    pContext->pszName = static_cast<char*>(std::malloc(nName));
    if (pContext->pszName == nullptr) {
        std::free(pContext);
        return nullptr;
    }
    std::memcpy(pContext->pszName, pszName, nName);
    // Zero would not read as closed: CloseAdapter tests for this value before it hands the handle
    // to the driver.
    pContext->hAdapter = INVALID_HANDLE_VALUE;
    // All NDIS requests on this context share this one event, so they must be made one after
    // another.
    pContext->Overlapped.hEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (pContext->Overlapped.hEvent == nullptr) {
        KTrace("Could Not Create Event\n");
        std::free(pContext->pszName);
        std::free(pContext);
        return nullptr;
    }
    ResetEvent(pContext->Overlapped.hEvent);
    return pContext;
}

// Frees neither the adapter handle nor any posted reads: CloseAdapter deals with the handle, and
// CancelReads must have run first if reads were posted.
void FreeAdapterContext(ADAPTER_CONTEXT* pContext)
{
    std::free(pContext->pszName);
    std::free(pContext->pszDescription);
    if (pContext->Overlapped.hEvent != nullptr)
        CloseHandle(pContext->Overlapped.hEvent);
    std::free(pContext);
}

void CloseAdapter(ADAPTER_CONTEXT* pContext)
{
    if (pContext->hAdapter != INVALID_HANDLE_VALUE) {
        W32N_CloseAdapter(pContext->hAdapter);
        pContext->hAdapter = INVALID_HANDLE_VALUE;
    }
    FreeAdapterContext(pContext);
}

// *pnLength is the buffer's size on entry. On success it becomes the bytes written, on a length
// error the bytes needed, and on any other status it keeps its value.
NDIS_STATUS QueryInformation(HANDLE hAdapter, ULONG nOid, void* pBuffer, ULONG* pnLength, OVERLAPPED* pOverlapped)
{
    DRIVER_REQUEST request;
    NDIS_STATUS status = MakeRequest(hAdapter, DRIVER_REQUEST_QUERY, nOid, pBuffer, *pnLength, pOverlapped, &request);
    if (status == NDIS_STATUS_SUCCESS)
        *pnLength = request.BytesTransferred;
    else if (status == NDIS_STATUS_INVALID_LENGTH || status == NDIS_STATUS_BUFFER_TOO_SHORT)
        *pnLength = request.BytesNeeded;
    return status;
}

NDIS_STATUS QueryAdapterULong(ADAPTER_CONTEXT* pContext, ULONG nOid, ULONG* pnResult)
{
    ULONG nLength = sizeof(ULONG);
    NDIS_STATUS status = QueryInformation(pContext->hAdapter, nOid, pnResult, &nLength, &pContext->Overlapped);
    // A failed query leaves all bits set, which a caller could mistake for a value, so the status
    // has to be checked.
    if (status != NDIS_STATUS_SUCCESS)
        *pnResult = 0xFFFFFFFF;
    return status;
}

BOOL SetPacketFilter(ADAPTER_CONTEXT* pContext, ULONG nFilter)
{
    DRIVER_REQUEST request;
    return MakeRequest(pContext->hAdapter, DRIVER_REQUEST_SET, OID_GEN_CURRENT_PACKET_FILTER, &nFilter,
                       sizeof(nFilter), &pContext->Overlapped, &request) == NDIS_STATUS_SUCCESS;
}

// Asks for the size with an empty buffer, then for the text. Any failure just leaves the
// description null, which OpenAdapter tolerates.
void QueryAdapterDescription(ADAPTER_CONTEXT* pContext)
{
    std::free(pContext->pszDescription);
    pContext->pszDescription = nullptr;
    ULONG nLength = 0;
    NDIS_STATUS status = QueryInformation(pContext->hAdapter, OID_GEN_VENDOR_DESCRIPTION, nullptr, &nLength,
                                          &pContext->Overlapped);
    if (status != NDIS_STATUS_INVALID_LENGTH && status != NDIS_STATUS_BUFFER_TOO_SHORT)
        return;
    if (nLength > MAX_DESCRIPTION_BYTES)
        return;
    // The extra byte holds the terminator: for a needed length of 12, 13 bytes are allocated and
    // the terminator goes at index 12 at most.
    char* pszText = static_cast<char*>(std::malloc(static_cast<size_t>(nLength) + 1));
    if (pszText == nullptr)
        return;
    ULONG nNeeded = nLength;
    status = QueryInformation(pContext->hAdapter, OID_GEN_VENDOR_DESCRIPTION, pszText, &nLength,
                              &pContext->Overlapped);
    // nLength now holds what the second call reported. A value above the first answer would put
    // the terminator outside the block.
    if (status != NDIS_STATUS_SUCCESS || nLength > nNeeded) {
        std::free(pszText);
        return;
    }
    pszText[nLength] = '\0';
    pContext->pszDescription = pszText;
}

ADAPTER_CONTEXT* OpenAdapter(const char* pszName)
{
    ADAPTER_CONTEXT* pContext = AllocAdapterContext(pszName);
    if (pContext == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    pContext->hAdapter = W32N_OpenAdapter(pContext->pszName);
    if (pContext->hAdapter == INVALID_HANDLE_VALUE) {
        // Taken before CloseAdapter, whose own calls could replace the error.
        DWORD dwError = W32N_GetLastError();
        KTrace("Could Not Open Adapter; Error 0x%8.8lX\n", dwError);
        CloseAdapter(pContext);
        // The caller tells the user why.
        SetLastError(dwError != 0 ? dwError : ERROR_OPEN_FAILED);
        return nullptr;
    }
    QueryAdapterDescription(pContext);
    KTrace("Description: \"%s\"\n", pContext->pszDescription != nullptr ? pContext->pszDescription : "Unknown");
    // Unlike the description, this value is required: PostReads sizes every frame buffer from it.
    if (QueryAdapterULong(pContext, OID_GEN_MAXIMUM_TOTAL_SIZE, &pContext->MaxTotalSize) != NDIS_STATUS_SUCCESS) {
        KTrace("Could Not Query Adapter\n");
        CloseAdapter(pContext);
        SetLastError(ERROR_GEN_FAILURE);
        return nullptr;
    }
    KTrace("Maximum Total Size: %d\n", static_cast<int>(pContext->MaxTotalSize));
    // SelectPacketFilter chooses its filters by this medium, so the open fails without it.
    if (QueryAdapterULong(pContext, OID_GEN_MEDIA_IN_USE, &pContext->Medium) != NDIS_STATUS_SUCCESS) {
        KTrace("Could Not Query Adapter\n");
        CloseAdapter(pContext);
        SetLastError(ERROR_GEN_FAILURE);
        return nullptr;
    }
    KTrace("Media In Use: %d\n", static_cast<int>(pContext->Medium));
    return pContext;
}

BOOL SelectPacketFilter(ADAPTER_CONTEXT* pContext)
{
    // Tried in this order until the driver accepts one: if it refuses the first and takes the
    // second, the third is never sent.
    static const ULONG ETHERNET_FILTERS[] = {
        NDIS_PACKET_TYPE_PROMISCUOUS | NDIS_PACKET_TYPE_DIRECTED,
        NDIS_PACKET_TYPE_ALL_LOCAL,
        NDIS_PACKET_TYPE_DIRECTED,
    };
    switch (pContext->Medium) {
    case NdisMedium802_3:
    case NdisMedium802_5:
    case NdisMediumDix:
        for (ULONG nFilter : ETHERNET_FILTERS) {
            if (SetPacketFilter(pContext, nFilter))
                return TRUE;
        }
        return FALSE;
    case NdisMediumLocalTalk:
        return SetPacketFilter(pContext, NDIS_PACKET_TYPE_DIRECTED | NDIS_PACKET_TYPE_BROADCAST);
    // For any other medium no filter is set, and the receive run reports that it cannot receive.
    default:
        return FALSE;
    }
}
