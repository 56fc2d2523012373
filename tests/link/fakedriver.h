// A test double of the driver library W32N55.dll, built from the same
// ordinals into the link tests' own directory. The tests script it through
// the state below: which adapters it lists, which calls fail, and which
// frames the posted reads complete with.
#pragma once

#include "w32ndriver.h"

#include <windows.h>

const int FAKE_MAX_ADAPTERS = 16;
const int FAKE_MAX_TEXT = 600;
const int FAKE_MAX_FILTERS = 64;

enum FAKE_SEND_MODE {
    FAKE_SEND_IMMEDIATE,     // sent at once
    FAKE_SEND_PENDING,       // ERROR_IO_PENDING, event signalled at once
    FAKE_SEND_PENDING_LOST,  // ERROR_IO_PENDING, event never signalled
    FAKE_SEND_FAILS,         // fails with dwSendError
    FAKE_SEND_PENDING_FAILS, // ERROR_IO_PENDING, then completed with the status
                             // nSendStatus in the OVERLAPPED
};

struct FAKE_CONFIG {
    // Enumeration.
    BOOL bListFails;
    int nAdapters;
    char szLabel[FAKE_MAX_ADAPTERS][FAKE_MAX_TEXT];
    char szDeviceName[FAKE_MAX_ADAPTERS][FAKE_MAX_TEXT];
    BOOL bLabelFails[FAKE_MAX_ADAPTERS];

    // Opening; hOpenGate, when set, holds every open until signalled, with
    // hOpenEntered signalled on entry.
    DWORD dwOpenError;  // 0: opens
    HANDLE hOpenGate;
    HANDLE hOpenEntered;

    // NDIS requests.
    char szDescription[FAKE_MAX_TEXT];
    BOOL bDescriptionFails;
    NDIS_STATUS maxTotalSizeStatus;
    ULONG nMaxTotalSize;
    NDIS_STATUS mediumStatus;
    ULONG nMedium;
    NDIS_STATUS connectStatus;
    ULONG nConnect;
    BOOL bAddressFails;
    UCHAR Mac[6];
    ULONG nRefusedFilters[8];  // filters the set request refuses
    int nRefusedFilterCount;

    // Sending.
    FAKE_SEND_MODE sendMode;
    DWORD dwSendError;
    ULONG nSendStatus;  // an NTSTATUS

    // The error of a list that fails (bListFails); 0: ERROR_MOD_NOT_FOUND,
    // as when no capture library is installed.
    DWORD dwListError;
};

struct FAKE_LOG {
    LONG nListOpens;
    LONG nListCloses;
    LONG nAdapterHandles;   // taken with 73/74
    LONG nAdapterReleases;
    LONG nOpens;
    LONG nCloses;
    LONG nPosts;
    LONG nWithdrawals;
    LONG nWithdrawnPending;  // withdrawals of reads that were still waiting
    LONG nSends;
    ULONG filters[FAKE_MAX_FILTERS];  // every filter set, accepted or not, in order
    LONG nFilters;
    UCHAR lastSent[2048];
    DWORD dwLastSentLength;
    char szLastOpened[FAKE_MAX_TEXT];      // device name of the last open
    char szLastSentDevice[FAKE_MAX_TEXT];  // device name the last frame went out on
};

// The double's state; tests write the configuration before use.
typedef FAKE_CONFIG*(__cdecl* PFN_FAKE_CONFIG)();
typedef FAKE_LOG*(__cdecl* PFN_FAKE_LOG)();
// Puts the double back to its defaults: one adapter, everything works.
typedef void(__cdecl* PFN_FAKE_RESET)();
// Completes the oldest posted read with a frame (or keeps it for the next
// post). nReadStatus goes into the read record; nIoStatus into the
// OVERLAPPED (nonzero: the read itself failed).
typedef void(__cdecl* PFN_FAKE_DELIVER)(const UCHAR* pFrame, DWORD dwLength, ULONG nReadStatus, ULONG nIoStatus);
// Reads waiting now.
typedef LONG(__cdecl* PFN_FAKE_PENDING)();
// How often a read record was posted, and the record the last delivery
// completed.
typedef LONG(__cdecl* PFN_FAKE_POSTS_OF)(const DRIVER_READ* pRead);
typedef const DRIVER_READ*(__cdecl* PFN_FAKE_LAST_COMPLETED)();

// The double's controls, found in the loaded W32N55.dll by name.
struct CFakeDriver {
    PFN_FAKE_CONFIG Config;
    PFN_FAKE_LOG Log;
    PFN_FAKE_RESET Reset;
    PFN_FAKE_DELIVER Deliver;
    PFN_FAKE_PENDING Pending;
    PFN_FAKE_POSTS_OF PostsOf;
    PFN_FAKE_LAST_COMPLETED LastCompleted;

    // False when the loaded W32N55.dll is not the double.
    bool Bind();
};
