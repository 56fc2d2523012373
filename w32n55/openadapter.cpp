/*
 * Opens an adapter by combining two sources: the system's adapter list gives description, MAC
 * address and MTU, and the capture library gives the sending handle around which the capture
 * session is built. Requests then go through Request to Query or Set, which answer from the values
 * stored at opening, from the session's packet filter or from a fresh look at the system's list.
 * Close shuts the session down, while the identity handle lasts until the object is destroyed.
 */
#include "openadapter.h"

#include "pcapapi.h"
#include "systemadapters.h"
#include "trace.h"

#include <cstring>

namespace {

const ULONG ETHERNET_HEADER_SIZE = 14;
const ULONG DEFAULT_MTU = 1500;
// Room for a VLAN tag, so that a frame over the largest size is seen as such.
const ULONG SNAP_SLACK = 4;
// The handle opened with the adapter only sends; receiving opens its own.
const int SEND_HANDLE_BUFFER_BYTES = 256 * 1024;

const ULONG SUPPORTED_FILTERS = NDIS_PACKET_TYPE_DIRECTED | NDIS_PACKET_TYPE_MULTICAST |
                                NDIS_PACKET_TYPE_ALL_MULTICAST | NDIS_PACKET_TYPE_BROADCAST |
                                NDIS_PACKET_TYPE_PROMISCUOUS | NDIS_PACKET_TYPE_ALL_LOCAL;

// When the buffer is missing or too small, nothing is copied and BytesNeeded tells the caller what
// to bring. The status for that case is a parameter because text and fixed-size values report it
// differently.
NDIS_STATUS AnswerBytes(DRIVER_REQUEST* pRequest, const void* pData, ULONG nLength, NDIS_STATUS shortStatus)
{
    if (pRequest->InformationBuffer == nullptr || pRequest->InformationBufferLength < nLength) {
        pRequest->BytesNeeded = nLength;
        return shortStatus;
    }
    std::memcpy(pRequest->InformationBuffer, pData, nLength);
    pRequest->BytesTransferred = nLength;
    return NDIS_STATUS_SUCCESS;
}

NDIS_STATUS AnswerUlong(DRIVER_REQUEST* pRequest, ULONG nValue)
{
    return AnswerBytes(pRequest, &nValue, sizeof(nValue), NDIS_STATUS_INVALID_LENGTH);
}

}  // namespace

std::shared_ptr<COpenAdapter> COpenAdapter::Open(const char* pszDeviceName, HANDLE* phAdapter)
{
    DWORD dwError = ERROR_SUCCESS;
    const CPcapApi* pApi = LoadPcapApi(&dwError);
    if (pApi == nullptr) {
        SetLastError(dwError);
        return nullptr;
    }
    // The constructor is private, so std::make_shared could not call it.
    std::shared_ptr<COpenAdapter> pAdapter(new COpenAdapter());
    pAdapter->m_strDeviceName = pszDeviceName;
    pAdapter->m_strDescription = pszDeviceName;
    ULONG nMtu = DEFAULT_MTU;
    CSystemAdapters system;
    // A failed load or an unlisted adapter does not stop the opening: the device name then stands
    // in for the description, the MTU is 1500 and there is no MAC address.
    const SYSTEM_ADAPTER* pSystem = system.Load() ? system.Find(pszDeviceName) : nullptr;
    if (pSystem != nullptr) {
        if (!pSystem->strDescription.empty())
            pAdapter->m_strDescription = pSystem->strDescription;
        else if (!pSystem->strFriendlyName.empty())
            pAdapter->m_strDescription = pSystem->strFriendlyName;
        pAdapter->m_bHasMac = pSystem->bHasMac;
        std::memcpy(pAdapter->m_Mac, pSystem->Mac, sizeof(pAdapter->m_Mac));
        // Zero or a huge MTU keeps the default. The upper bound also ensures that the sums below
        // fit the int snap length.
        if (pSystem->nMtu > 0 && pSystem->nMtu < 0x10000000)
            nMtu = pSystem->nMtu;
    }
    // With an MTU of 1500 this is 1514, and the snap length below becomes 1518.
    pAdapter->m_nMaxTotalSize = nMtu + ETHERNET_HEADER_SIZE;

    char szErrors[PCAP_ERRBUF_SIZE];
    int nSnapLength = static_cast<int>(pAdapter->m_nMaxTotalSize + SNAP_SLACK);
    DWORD dwOpenError = ERROR_OPEN_FAILED;
    pcap_t* pSender =
        OpenPcapCapture(pApi, pszDeviceName, nSnapLength, SEND_HANDLE_BUFFER_BYTES, szErrors, &dwOpenError);
    if (pSender == nullptr) {
        KTrace("W32N55: Could not open \"%s\": %s\n", pszDeviceName, szErrors);
        SetLastError(dwOpenError);
        return nullptr;
    }
    pAdapter->m_pCapture = std::make_shared<CCaptureSession>(pApi, pSender, pszDeviceName, nSnapLength,
                                                             pAdapter->m_bHasMac ? pAdapter->m_Mac : nullptr);
    // The event is made for its handle value, which the system keeps unique in the process until
    // the destructor closes it.
    pAdapter->m_hIdentity = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (pAdapter->m_hIdentity == nullptr) {
        // Saved first, because Shutdown may change the thread's last error.
        dwError = GetLastError();
        pAdapter->m_pCapture->Shutdown();
        SetLastError(dwError);
        return nullptr;
    }
    *phAdapter = pAdapter->m_hIdentity;
    return pAdapter;
}

COpenAdapter::~COpenAdapter()
{
    // The session is null when Open failed before creating it. After Close this is a second
    // Shutdown, so Shutdown must bear being repeated.
    if (m_pCapture != nullptr)
        m_pCapture->Shutdown();
    if (m_hIdentity != nullptr)
        CloseHandle(m_hIdentity);
}

void COpenAdapter::Close()
{
    m_pCapture->Shutdown();
}

bool COpenAdapter::IsConnected() const
{
    // Loaded anew for each query, so the answer follows the link's present state and not the one
    // at opening.
    CSystemAdapters system;
    const SYSTEM_ADAPTER* pSystem = system.Load() ? system.Find(m_strDeviceName.c_str()) : nullptr;
    // An adapter the system does not describe is taken as up: it opened.
    return pSystem == nullptr || pSystem->bUp;
}

NDIS_STATUS COpenAdapter::Request(DRIVER_REQUEST* pRequest)
{
    // Cleared before dispatch, so a refused request reports 0 for both unless its handler sets
    // BytesNeeded.
    pRequest->BytesTransferred = 0;
    pRequest->BytesNeeded = 0;
    if (pRequest->RequestType == DRIVER_REQUEST_QUERY)
        return Query(pRequest);
    if (pRequest->RequestType == DRIVER_REQUEST_SET)
        return Set(pRequest);
    return NDIS_STATUS_NOT_SUPPORTED;
}

NDIS_STATUS COpenAdapter::Query(DRIVER_REQUEST* pRequest)
{
    switch (pRequest->Oid) {
    case OID_GEN_VENDOR_DESCRIPTION:
        // The length counts the terminating null, so the caller receives a complete C string.
        return AnswerBytes(pRequest, m_strDescription.c_str(), static_cast<ULONG>(m_strDescription.size() + 1),
                           NDIS_STATUS_BUFFER_TOO_SHORT);
    case OID_GEN_MAXIMUM_TOTAL_SIZE:
        return AnswerUlong(pRequest, m_nMaxTotalSize);
    case OID_GEN_MEDIA_IN_USE:
        return AnswerUlong(pRequest, NdisMedium802_3);
    case OID_GEN_MEDIA_CONNECT_STATUS:
        return AnswerUlong(pRequest, IsConnected() ? NdisMediaStateConnected : NdisMediaStateDisconnected);
    case OID_GEN_CURRENT_PACKET_FILTER:
        return AnswerUlong(pRequest, m_pCapture->GetPacketFilter());
    case OID_802_3_CURRENT_ADDRESS:
        if (!m_bHasMac)
            return NDIS_STATUS_NOT_SUPPORTED;
        return AnswerBytes(pRequest, m_Mac, sizeof(m_Mac), NDIS_STATUS_INVALID_LENGTH);
    default:
        return NDIS_STATUS_NOT_SUPPORTED;
    }
}

NDIS_STATUS COpenAdapter::Set(DRIVER_REQUEST* pRequest)
{
    if (pRequest->Oid != OID_GEN_CURRENT_PACKET_FILTER)
        return NDIS_STATUS_NOT_SUPPORTED;
    // Length is tested before the pointer, so a caller passing no buffer and length 0 still learns
    // the size needed.
    if (pRequest->InformationBufferLength < sizeof(ULONG)) {
        pRequest->BytesNeeded = sizeof(ULONG);
        return NDIS_STATUS_INVALID_LENGTH;
    }
    if (pRequest->InformationBuffer == nullptr)
        return NDIS_STATUS_INVALID_DATA;
    ULONG nFilter;
    // Copied bytewise, since the caller's buffer need not be aligned for a ULONG.
    std::memcpy(&nFilter, pRequest->InformationBuffer, sizeof(nFilter));
    // One unsupported bit refuses the whole filter and leaves the current one in place: 0x0B
    // (directed, multicast, broadcast) passes, 0x1B does not because of 0x10.
    if ((nFilter & ~SUPPORTED_FILTERS) != 0)
        return NDIS_STATUS_NOT_SUPPORTED;
    if (!m_pCapture->SetPacketFilter(nFilter))
        return NDIS_STATUS_FAILURE;
    pRequest->BytesTransferred = sizeof(ULONG);
    return NDIS_STATUS_SUCCESS;
}
