// The raw-packet driver library W32N55.dll: its records, the NDIS values the
// link uses, and its entry points. The program imports them by ordinal only;
// the names here are ours. The library and its clients include this one file.
#pragma once

#include <windows.h>

#include <cstddef>

typedef ULONG NDIS_STATUS;

const NDIS_STATUS NDIS_STATUS_SUCCESS = 0x00000000;
const NDIS_STATUS NDIS_STATUS_FAILURE = 0xC0000001;
const NDIS_STATUS NDIS_STATUS_NOT_SUPPORTED = 0xC00000BB;
const NDIS_STATUS NDIS_STATUS_INVALID_LENGTH = 0xC0010014;
const NDIS_STATUS NDIS_STATUS_INVALID_DATA = 0xC0010015;
const NDIS_STATUS NDIS_STATUS_BUFFER_TOO_SHORT = 0xC0010016;

// Object identifiers of the requests the link makes.
const ULONG OID_GEN_MEDIA_IN_USE = 0x00010104;
const ULONG OID_GEN_VENDOR_DESCRIPTION = 0x0001010D;
const ULONG OID_GEN_CURRENT_PACKET_FILTER = 0x0001010E;
const ULONG OID_GEN_MAXIMUM_TOTAL_SIZE = 0x00010111;
const ULONG OID_GEN_MEDIA_CONNECT_STATUS = 0x00010114;
const ULONG OID_802_3_CURRENT_ADDRESS = 0x01010102;

const ULONG NdisMedium802_3 = 0;
const ULONG NdisMedium802_5 = 1;
const ULONG NdisMediumLocalTalk = 4;
const ULONG NdisMediumDix = 5;

const ULONG NdisMediaStateConnected = 0;
const ULONG NdisMediaStateDisconnected = 1;

const ULONG NDIS_PACKET_TYPE_DIRECTED = 0x00000001;
const ULONG NDIS_PACKET_TYPE_MULTICAST = 0x00000002;
const ULONG NDIS_PACKET_TYPE_ALL_MULTICAST = 0x00000004;
const ULONG NDIS_PACKET_TYPE_BROADCAST = 0x00000008;
const ULONG NDIS_PACKET_TYPE_PROMISCUOUS = 0x00000020;
const ULONG NDIS_PACKET_TYPE_ALL_LOCAL = 0x00000080;

const ULONG DRIVER_REQUEST_QUERY = 0;
const ULONG DRIVER_REQUEST_SET = 1;

// One NDIS request. The unnamed areas belong to the library.
struct DRIVER_REQUEST {
    UCHAR Reserved[20];
    ULONG RequestType;       // DRIVER_REQUEST_QUERY or DRIVER_REQUEST_SET
    ULONG Oid;
    PVOID InformationBuffer;
    ULONG InformationBufferLength;
    ULONG BytesTransferred;  // written by a query, read by a set; 0 on entry
    ULONG BytesNeeded;       // 0 on entry
    UCHAR Reserved2[512];
};

// Header of one read; the frame buffer follows it directly. Zero before the
// first post except Capacity, which the caller sets; the reserved bytes are
// the library's. Every completion, good or not, writes Status and
// BytesReceived: a frame gives 0 and its length (never more than Capacity),
// a failed or cancelled read its NTSTATUS and 0.
//
// The OVERLAPPED's Internal and InternalHigh follow the usual contract
// (GetOverlappedResult reads them). Its event: a read that goes pending has
// it reset, and signalled when it completes. A read that completes inside
// W32N_PacketRead (which then returns TRUE) signals it too, except when the
// event is still the one this read's previous completion signalled: then it
// is left as it is, normally still signalled, since signalling it again would
// cost a call into the system for every frame. A caller that resets the event
// itself learns of such a completion from the return value or from
// GetOverlappedResult, not from the event.
struct DRIVER_READ {
    UCHAR Reserved[24];
    ULONG Status;            // 0: a good frame; else why the read ended
    UCHAR Reserved2[16];
    ULONG BytesReceived;     // the whole frame; 0 when Status is not 0
    ULONG Reserved3;
    ULONG Capacity;          // bytes the frame buffer holds
};

inline UCHAR* DriverReadFrame(DRIVER_READ* pRead)
{
    return reinterpret_cast<UCHAR*>(pRead) + sizeof(DRIVER_READ);
}

#if defined(_M_IX86) || defined(__i386__)
// The 32-bit library exchanges these records byte for byte.
static_assert(sizeof(DRIVER_REQUEST) == 556, "DRIVER_REQUEST layout");
static_assert(offsetof(DRIVER_REQUEST, RequestType) == 20, "DRIVER_REQUEST layout");
static_assert(offsetof(DRIVER_REQUEST, Oid) == 24, "DRIVER_REQUEST layout");
static_assert(offsetof(DRIVER_REQUEST, InformationBuffer) == 28, "DRIVER_REQUEST layout");
static_assert(offsetof(DRIVER_REQUEST, InformationBufferLength) == 32, "DRIVER_REQUEST layout");
static_assert(offsetof(DRIVER_REQUEST, BytesTransferred) == 36, "DRIVER_REQUEST layout");
static_assert(offsetof(DRIVER_REQUEST, BytesNeeded) == 40, "DRIVER_REQUEST layout");
static_assert(sizeof(DRIVER_READ) == 56, "DRIVER_READ layout");
static_assert(offsetof(DRIVER_READ, Status) == 24, "DRIVER_READ layout");
static_assert(offsetof(DRIVER_READ, BytesReceived) == 44, "DRIVER_READ layout");
static_assert(offsetof(DRIVER_READ, Capacity) == 52, "DRIVER_READ layout");
#endif

#ifdef W32N55_BUILDING
#define W32N_API WINAPI
#else
#define W32N_API DECLSPEC_IMPORT WINAPI
#endif

extern "C" {

// Ordinal 8: the Win32 error code of the calling thread's last failure.
DWORD W32N_API W32N_GetLastError(void);

// Ordinal 10: an NDIS request, complete on return.
NDIS_STATUS W32N_API W32N_MakeNdisRequest(HANDLE hAdapter, DRIVER_REQUEST* pRequest, OVERLAPPED* pOverlapped,
                                          BOOL bSynchronous);

// Ordinal 12: posts a read; GetOverlappedResult on the same OVERLAPPED tells
// when the frame is in the record.
BOOL W32N_API W32N_PacketRead(HANDLE hAdapter, DRIVER_READ* pRead, DWORD* pdwBytes, OVERLAPPED* pOverlapped,
                              DWORD dwFlags);

// Ordinal 14: withdraws a posted read; its memory may be freed on return.
BOOL W32N_API W32N_PacketReadCancel(HANDLE hAdapter, DRIVER_READ* pRead);

// Ordinal 15: sends one frame. Nonzero: sent at once; zero with
// ERROR_IO_PENDING: the event is signalled when sent; else it failed.
BOOL W32N_API W32N_PacketSend(HANDLE hAdapter, UCHAR* pFrame, DWORD dwLength, DWORD* pdwSent,
                              OVERLAPPED* pOverlapped);

// Ordinals 17 and 19: open an adapter by device name (INVALID_HANDLE_VALUE on
// failure) and close it.
HANDLE W32N_API W32N_OpenAdapter(LPCSTR pszDeviceName);
void W32N_API W32N_CloseAdapter(HANDLE hAdapter);

// Ordinals 71 to 75: the adapter enumeration.
HANDLE W32N_API W32N_OpenAdapterList(void);
void W32N_API W32N_CloseAdapterList(HANDLE hList);
HANDLE W32N_API W32N_GetFirstAdapter(HANDLE hList);
HANDLE W32N_API W32N_GetNextAdapter(HANDLE hList);
void W32N_API W32N_ReleaseAdapter(HANDLE hAdapterInfo);

// Ordinals 76 and 78: an enumerated adapter's label for the user and its
// device name. *pdwSize in: the buffer's size; out: bytes written (0) or
// bytes needed (ERROR_INSUFFICIENT_BUFFER).
DWORD W32N_API W32N_GetAdapterLabel(HANDLE hAdapterInfo, LPSTR pszBuffer, DWORD* pdwSize);
DWORD W32N_API W32N_GetAdapterDeviceName(HANDLE hAdapterInfo, LPSTR pszBuffer, DWORD* pdwSize);

}  // extern "C"
