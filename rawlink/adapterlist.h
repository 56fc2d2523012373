// The machine's network adapters in a table of one row per adapter the
// driver lists (however many: the cameras' segment may be on any of them),
// the selected row, and the one worker thread whose body the derived class
// supplies.
#pragma once

#include "rawio.h"

#include <windows.h>

#include <atomic>
#include <deque>

class IScanListener;

const int ADAPTER_STRING_SIZE = 256;

struct AdapterEntry {
    AdapterEntry();
    ~AdapterEntry();
    AdapterEntry(const AdapterEntry&) = delete;
    AdapterEntry& operator=(const AdapterEntry&) = delete;

    char* pszDisplayName;  // label for the user
    char* pszDeviceName;   // name the adapter is opened and sent on under
};

class CAdapterList {
public:
    CAdapterList();
    virtual ~CAdapterList();

    int GetCount() const;
    // The driver's error when it could not list the adapters at all, 0
    // when it listed them (perhaps none).
    DWORD GetListError() const { return m_dwListError; }
    AdapterEntry* GetItem(int nIndex);
    void SetSelection(int nIndex);
    int GetSelection() const;
    AdapterEntry* GetSelectedItem();
    void SetListener(IScanListener* pListener);

    // Starts the worker. A worker that an earlier StopThread gave up on is
    // first given up to a second to end; while it still runs, no second
    // worker is started.
    BOOL StartThread();
    void StopThread();
    // Waits, however long it takes, for a worker that StopThread gave up on:
    // until then it may still use this object. A derived class calls it in
    // its destructor after StopThread, before its own members go.
    void WaitForAbandonedWorker();
    // True while a worker that StopThread gave up on has not been reaped: the
    // stop timed out instead of being acknowledged.
    bool HasAbandonedWorker() const { return m_hAbandonedThread != nullptr; }

    // Makes sure a worker receives on the selected adapter before a request
    // whose answers matter goes out: a worker that has ended, or whose run
    // cannot receive, is started again, and the call waits (serving sent
    // messages) up to nMilliseconds for its reads to be posted. Returns
    // RECEIVE_READY when frames will be heard; otherwise the state it gave
    // up on, RECEIVE_OPEN_FAILED with the reason in *pdwError.
    int EnsureReceiving(DWORD nMilliseconds, DWORD* pdwError);

    // The row whose adapter the last worker was started on: the adapter that
    // what the worker receives came in on, also while a change of the
    // selection waits for the worker to be restarted. -1 before any start.
    int GetWorkerAdapter() const;

    static DWORD WINAPI ThreadProc(LPVOID pParam);

protected:
    // The worker thread's body. A derived Run must set m_nStopPending to 0 as
    // its last step.
    virtual void Run();

    // One row per listed adapter, and always at least one (empty) row, so
    // that row 0 exists also when there is no adapter. Rows never move once
    // made: their strings may be used for the object's whole life.
    std::deque<AdapterEntry> m_entries;
    LONG m_nCount;
    LONG m_nSelected;
    HANDLE m_hThread;
    DWORD m_dwThreadId;
    std::atomic<LONG> m_nStopPending;
    std::atomic<IScanListener*> m_pListener;
    std::atomic<LONG> m_nWorkerAdapter;
    // The worker's receive loop: the one run that the worker makes on the
    // adapter it was started on, and that StopThread stops.
    CReceiveLoop m_receiveLoop;

private:
    void EnumerateAdapters();
    // Reaps a worker that StopThread gave up on once it has ended; true
    // when none is left.
    bool ReapAbandonedWorker(DWORD nMilliseconds);

    HANDLE m_hAbandonedThread;
    DWORD m_dwListError;
};
