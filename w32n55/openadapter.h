// An adapter opened by device name: answers the NDIS requests the link makes
// from the capture library and the system's adapter list, sends frames, and
// owns the capture that completes posted reads.
#pragma once

#include "capturesession.h"
#include "handletable.h"
#include "w32ndriver.h"

#include <memory>
#include <string>

class COpenAdapter : public CDriverObject {
public:
    static const KIND OBJECT_KIND = OPEN_ADAPTER;

    // The open adapter and its handle (a Win32 handle of its own), or null
    // with the thread's last error set.
    static std::shared_ptr<COpenAdapter> Open(const char* pszDeviceName, HANDLE* phAdapter);
    ~COpenAdapter() override;

    NDIS_STATUS Request(DRIVER_REQUEST* pRequest);
    CCaptureSession& Capture() { return *m_pCapture; }
    void Close();

private:
    COpenAdapter() : CDriverObject(OBJECT_KIND) {}
    NDIS_STATUS Query(DRIVER_REQUEST* pRequest);
    NDIS_STATUS Set(DRIVER_REQUEST* pRequest);
    bool IsConnected() const;

    std::string m_strDeviceName;
    std::string m_strDescription;
    unsigned char m_Mac[6] = {};
    bool m_bHasMac = false;
    ULONG m_nMaxTotalSize = 0;
    HANDLE m_hIdentity = nullptr;
    std::shared_ptr<CCaptureSession> m_pCapture;
};
