// The driver library's entry points, exported by ordinal (w32n55.def).
#include "enumeration.h"
#include "handletable.h"
#include "openadapter.h"
#include "w32ndriver.h"

#include <memory>

namespace {

// Sets the error and yields the failure value in one expression, so an entry point that returns a
// handle can refuse with a single return statement.
HANDLE Refuse(DWORD dwError)
{
    SetLastError(dwError);
    return INVALID_HANDLE_VALUE;
}

// The object's address serves as its handle. It stays unique while the handle is in the table,
// because the table's reference keeps the object alive and its memory cannot be reused.
HANDLE HandleOf(const CDriverObject* pObject)
{
    return const_cast<HANDLE>(static_cast<const void*>(pObject));
}

// Each successful call makes a new info object with its own copy of the names. Its handle
// therefore stays valid after the list is closed, and needs its own W32N_ReleaseAdapter to leave
// the table.
HANDLE NextAdapter(HANDLE hList, bool bFirst)
{
    std::shared_ptr<CAdapterListObject> pList = FindObject<CAdapterListObject>(hList);
    if (pList == nullptr)
        return Refuse(ERROR_INVALID_HANDLE);
    ADAPTER_NAMES names;
    if (!pList->Next(bFirst, &names))
        return Refuse(ERROR_NO_MORE_ITEMS);
    auto pInfo = std::make_shared<CAdapterInfoObject>(names);
    HANDLE hInfo = HandleOf(pInfo.get());
    // The table's reference is what keeps the object alive once pInfo goes out of scope.
    CHandleTable::Instance().Insert(hInfo, pInfo);
    return hInfo;
}

}  // namespace

extern "C" {

DWORD W32N_API W32N_GetLastError(void)
{
    return GetLastError();
}

HANDLE W32N_API W32N_OpenAdapterList(void)
{
    auto pList = std::make_shared<CAdapterListObject>();
    // Load has already set the last error, so it is left alone here. The list was never inserted
    // and goes away with pList.
    if (!pList->Load())
        return INVALID_HANDLE_VALUE;
    HANDLE hList = HandleOf(pList.get());
    CHandleTable::Instance().Insert(hList, pList);
    return hList;
}

void W32N_API W32N_CloseAdapterList(HANDLE hList)
{
    // The kind is part of the lookup: a handle of an adapter or an info object passed here by
    // mistake stays in the table untouched.
    CHandleTable::Instance().Remove(hList, CDriverObject::ADAPTER_LIST);
}

HANDLE W32N_API W32N_GetFirstAdapter(HANDLE hList)
{
    return NextAdapter(hList, true);
}

HANDLE W32N_API W32N_GetNextAdapter(HANDLE hList)
{
    return NextAdapter(hList, false);
}

void W32N_API W32N_ReleaseAdapter(HANDLE hAdapterInfo)
{
    CHandleTable::Instance().Remove(hAdapterInfo, CDriverObject::ADAPTER_INFO);
}

// Errors come back as the return value, here and in W32N_GetAdapterDeviceName; neither sets the
// thread's last error itself.
DWORD W32N_API W32N_GetAdapterLabel(HANDLE hAdapterInfo, LPSTR pszBuffer, DWORD* pdwSize)
{
    std::shared_ptr<CAdapterInfoObject> pInfo = FindObject<CAdapterInfoObject>(hAdapterInfo);
    if (pInfo == nullptr)
        return ERROR_INVALID_HANDLE;
    return CopyTextOut(pInfo->Names().strLabel, pszBuffer, pdwSize);
}

DWORD W32N_API W32N_GetAdapterDeviceName(HANDLE hAdapterInfo, LPSTR pszBuffer, DWORD* pdwSize)
{
    std::shared_ptr<CAdapterInfoObject> pInfo = FindObject<CAdapterInfoObject>(hAdapterInfo);
    if (pInfo == nullptr)
        return ERROR_INVALID_HANDLE;
    return CopyTextOut(pInfo->Names().strDeviceName, pszBuffer, pdwSize);
}

HANDLE W32N_API W32N_OpenAdapter(LPCSTR pszDeviceName)
{
    // Checked before Open, which builds strings from the name and cannot take null.
    if (pszDeviceName == nullptr)
        return Refuse(ERROR_INVALID_PARAMETER);
    HANDLE hAdapter = nullptr;
    // Unlike the list and info handles, this one is not the object's address but a Win32 handle
    // that Open creates.
    std::shared_ptr<COpenAdapter> pAdapter = COpenAdapter::Open(pszDeviceName, &hAdapter);
    if (pAdapter == nullptr)
        return INVALID_HANDLE_VALUE;
    CHandleTable::Instance().Insert(hAdapter, pAdapter);
    return hAdapter;
}

void W32N_API W32N_CloseAdapter(HANDLE hAdapter)
{
    // Removal comes first, so later lookups fail and, of two threads closing the same handle, only
    // one gets the object. A call already under way holds its own reference: Close shuts the
    // capture down under it, but the object lives until that reference goes.
    std::shared_ptr<CDriverObject> pObject = CHandleTable::Instance().Remove(hAdapter, CDriverObject::OPEN_ADAPTER);
    if (pObject != nullptr)
        std::static_pointer_cast<COpenAdapter>(pObject)->Close();
}

NDIS_STATUS W32N_API W32N_MakeNdisRequest(HANDLE hAdapter, DRIVER_REQUEST* pRequest, OVERLAPPED* pOverlapped,
                                          BOOL bSynchronous)
{
    // Every request completes here, so the OVERLAPPED is not needed.
    (void)pOverlapped;
    (void)bSynchronous;
    std::shared_ptr<COpenAdapter> pAdapter = FindObject<COpenAdapter>(hAdapter);
    if (pAdapter == nullptr) {
        // A bad handle is reported both ways, by last error and status; a null request gives a
        // status only.
        SetLastError(ERROR_INVALID_HANDLE);
        return NDIS_STATUS_FAILURE;
    }
    if (pRequest == nullptr)
        return NDIS_STATUS_INVALID_DATA;
    return pAdapter->Request(pRequest);
}

BOOL W32N_API W32N_PacketRead(HANDLE hAdapter, DRIVER_READ* pRead, DWORD* pdwBytes, OVERLAPPED* pOverlapped,
                              DWORD dwFlags)
{
    (void)dwFlags;
    if (pRead == nullptr || pOverlapped == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The reference is held for the whole call, so a W32N_CloseAdapter on another thread cannot
    // destroy the adapter in the middle of it.
    std::shared_ptr<COpenAdapter> pAdapter = FindObject<COpenAdapter>(hAdapter);
    if (pAdapter == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return pAdapter->Capture().PostRead(pRead, pdwBytes, pOverlapped);
}

BOOL W32N_API W32N_PacketReadCancel(HANDLE hAdapter, DRIVER_READ* pRead)
{
    std::shared_ptr<COpenAdapter> pAdapter = FindObject<COpenAdapter>(hAdapter);
    if (pAdapter == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return pAdapter->Capture().WithdrawRead(pRead);
}

BOOL W32N_API W32N_PacketSend(HANDLE hAdapter, UCHAR* pFrame, DWORD dwLength, DWORD* pdwSent,
                              OVERLAPPED* pOverlapped)
{
    // Sending completes here, so the OVERLAPPED is not needed.
    (void)pOverlapped;
    if (pFrame == nullptr || dwLength == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::shared_ptr<COpenAdapter> pAdapter = FindObject<COpenAdapter>(hAdapter);
    if (pAdapter == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Send reports a Win32 error code, which is turned here into the FALSE and last error that
    // callers expect.
    DWORD dwError = pAdapter->Capture().Send(pFrame, dwLength);
    if (dwError != ERROR_SUCCESS) {
        SetLastError(dwError);
        return FALSE;
    }
    // The count is optional and written on success only. It is the full length, since a frame
    // counts as sent whole or not at all.
    if (pdwSent != nullptr)
        *pdwSent = dwLength;
    return TRUE;
}

}  // extern "C"
