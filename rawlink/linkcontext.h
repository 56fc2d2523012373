// Inside the raw frame I/O: the open adapter's context, the posted reads and
// the helpers that work on them. Each context belongs to one receive run (or
// one test), never to the process.
#pragma once

#include "w32ndriver.h"

#include <windows.h>

const ULONG MAX_READS = 32;
// Each read's frame buffer is this much larger than the largest frame.
const ULONG READ_BUFFER_SLACK = 20;

struct READ_CONTEXT;

struct ADAPTER_CONTEXT {
    char* pszName;
    HANDLE hAdapter;          // INVALID_HANDLE_VALUE when not open
    OVERLAPPED Overlapped;    // for the context's NDIS requests; auto-reset event
    char* pszDescription;
    ULONG Medium;
    ULONG MaxTotalSize;
    ULONG ReadCount;
    READ_CONTEXT* Reads[MAX_READS];  // in posting order
    ULONG NextRead;
};

struct READ_CONTEXT {
    ADAPTER_CONTEXT* pAdapter;
    OVERLAPPED Overlapped;    // manual-reset event
    DWORD BytesReturned;
    DRIVER_READ ReadRecord;   // the frame buffer follows directly
};

ADAPTER_CONTEXT* AllocAdapterContext(const char* pszName);
void FreeAdapterContext(ADAPTER_CONTEXT* pContext);
ADAPTER_CONTEXT* OpenAdapter(const char* pszName);
void CloseAdapter(ADAPTER_CONTEXT* pContext);

NDIS_STATUS QueryInformation(HANDLE hAdapter, ULONG nOid, void* pBuffer, ULONG* pnLength, OVERLAPPED* pOverlapped);
NDIS_STATUS QueryAdapterULong(ADAPTER_CONTEXT* pContext, ULONG nOid, ULONG* pnResult);
void QueryAdapterDescription(ADAPTER_CONTEXT* pContext);
BOOL SetPacketFilter(ADAPTER_CONTEXT* pContext, ULONG nFilter);
BOOL SelectPacketFilter(ADAPTER_CONTEXT* pContext);

// Polling the reads and handing their frames on belong to the run that
// posted them (CReceiveLoop).
BOOL PostReads(ADAPTER_CONTEXT* pContext, ULONG nReads);
void CancelReads(ADAPTER_CONTEXT* pContext);
