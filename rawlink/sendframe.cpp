// Sending one raw frame: the adapter is opened for it and closed after it,
// and the frame leaves with the adapter's own address as its source.
#include "linkcontext.h"
#include "rawio.h"

#include "trace.h"

#include <cstring>

namespace {

const DWORD SEND_WAIT_MS = 5000;
const int SOURCE_OFFSET = 6;
const ULONG ADDRESS_LENGTH = 6;

}  // namespace

namespace {

// A failure always has a reason to show, even when the system kept none.
bool Failed(DWORD dwError, DWORD* pdwError)
{
    if (pdwError != nullptr)
        *pdwError = dwError != ERROR_SUCCESS ? dwError : ERROR_GEN_FAILURE;
    return false;
}

}  // namespace

bool SendFrame(const char* pszDeviceName, unsigned char* pFrame, int nLength, DWORD* pdwError)
{
    KASSERT(pszDeviceName != nullptr);
    KASSERT(pFrame != nullptr && nLength >= 12);
    if (pdwError != nullptr)
        *pdwError = ERROR_SUCCESS;
    HANDLE hAdapter = W32N_OpenAdapter(pszDeviceName);
    if (hAdapter == INVALID_HANDLE_VALUE) {
        DWORD dwError = W32N_GetLastError();
        KTrace("Driver Could Not Open Adapter; Error 0x%8.8lX\n", dwError);
        return Failed(dwError, pdwError);
    }
    // The address is asked for once, before the send. The request completes
    // before it returns; it waits on an event of its own, or on the send's
    // when its own could not be made. Without the send's event nothing is sent.
    HANDLE hQueryEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    OVERLAPPED overlapped;
    std::memset(&overlapped, 0, sizeof(overlapped));
    overlapped.hEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (overlapped.hEvent == nullptr) {
        DWORD dwError = W32N_GetLastError();
        KTrace("Could Not Create Event; Error 0x%8.8lX\n", dwError);
        if (hQueryEvent != nullptr)
            CloseHandle(hQueryEvent);
        W32N_CloseAdapter(hAdapter);
        return Failed(dwError, pdwError);
    }
    OVERLAPPED query;
    std::memset(&query, 0, sizeof(query));
    query.hEvent = hQueryEvent != nullptr ? hQueryEvent : overlapped.hEvent;
    // Six zero bytes go out when the adapter does not tell its address.
    UCHAR address[ADDRESS_LENGTH];
    std::memset(address, 0, sizeof(address));
    ULONG nAddressLength = ADDRESS_LENGTH;
    QueryInformation(hAdapter, OID_802_3_CURRENT_ADDRESS, address, &nAddressLength, &query);
    if (hQueryEvent != nullptr)
        CloseHandle(hQueryEvent);
    std::memcpy(pFrame + SOURCE_OFFSET, address, ADDRESS_LENGTH);

    // The outcome is told to the caller: a frame that did not leave must
    // never be taken for one that did.
    DWORD dwResult = ERROR_SUCCESS;
    DWORD dwSent = 0;
    if (W32N_PacketSend(hAdapter, pFrame, static_cast<DWORD>(nLength), &dwSent, &overlapped)) {
        KTrace("SENT (Immediate)\n");
    } else {
        DWORD dwError = W32N_GetLastError();
        if (dwError == ERROR_IO_PENDING) {
            DWORD dwWait = WaitForSingleObjectEx(overlapped.hEvent, SEND_WAIT_MS, TRUE);
            if (dwWait == WAIT_OBJECT_0 || dwWait == WAIT_IO_COMPLETION) {
                KTrace("SENT\n");
                // A driver that completes the send with a failure status says
                // so in the OVERLAPPED; one that leaves it pending only
                // signalled the event, which counts as sent.
                DWORD dwCount = 0;
                if (!GetOverlappedResult(hAdapter, &overlapped, &dwCount, FALSE)) {
                    DWORD dwStatus = GetLastError();
                    if (dwStatus != ERROR_IO_INCOMPLETE) {
                        KTrace("Send Completed With Error %lu\n", dwStatus);
                        dwResult = dwStatus != ERROR_SUCCESS ? dwStatus : ERROR_GEN_FAILURE;
                    }
                }
            } else if (dwWait == WAIT_TIMEOUT) {
                KTrace("SEND Timeout\n");
                dwResult = WAIT_TIMEOUT;
            } else if (dwWait == WAIT_FAILED) {
                DWORD dwWaitError = GetLastError();
                KTrace("Send FAILED; Error: %d\n", static_cast<int>(dwWaitError));
                dwResult = dwWaitError != ERROR_SUCCESS ? dwWaitError : ERROR_GEN_FAILURE;
            } else {
                KTrace("Wait Result: %d\n", static_cast<int>(dwWait));
                dwResult = ERROR_GEN_FAILURE;
            }
        } else {
            KTrace("W32N_PacketSend Failed; Error: 0x%8.8lX\n", dwError);
            dwResult = dwError != ERROR_SUCCESS ? dwError : ERROR_GEN_FAILURE;
        }
    }
    CloseHandle(overlapped.hEvent);
    W32N_CloseAdapter(hAdapter);
    if (dwResult != ERROR_SUCCESS)
        return Failed(dwResult, pdwError);
    return true;
}
