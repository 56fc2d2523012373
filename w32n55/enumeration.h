// The adapter enumeration: a snapshot of the capture library's devices with
// a label a user recognises, taken when the enumeration is opened.
#pragma once

#include "handletable.h"

#include <string>
#include <vector>

struct ADAPTER_NAMES {
    std::string strDeviceName;  // what the capture library opens
    std::string strLabel;       // what the user is shown
};

class CAdapterListObject : public CDriverObject {
public:
    static const KIND OBJECT_KIND = ADAPTER_LIST;

    CAdapterListObject() : CDriverObject(OBJECT_KIND) {}

    // Lists the capture devices, loopback left out. False with the thread's
    // last error set when the capture library is missing or cannot list.
    bool Load();
    // The next adapter of the snapshot; false at its end.
    bool Next(bool bFirst, ADAPTER_NAMES* pNames);

private:
    std::vector<ADAPTER_NAMES> m_adapters;
    size_t m_nNext = 0;
};

class CAdapterInfoObject : public CDriverObject {
public:
    static const KIND OBJECT_KIND = ADAPTER_INFO;

    explicit CAdapterInfoObject(const ADAPTER_NAMES& names) : CDriverObject(OBJECT_KIND), m_names(names) {}

    const ADAPTER_NAMES& Names() const { return m_names; }

private:
    ADAPTER_NAMES m_names;
};

// The label a user recognises: the system's friendly name with its adapter
// description, else the capture library's description, else the device name.
std::string MakeAdapterLabel(const std::string& strFriendlyName, const std::string& strDescription,
                             const char* pszCaptureDescription, const char* pszDeviceName);

// Copies text into a caller's buffer by the two-call protocol: 0 with the
// bytes written (terminator included), or ERROR_INSUFFICIENT_BUFFER with the
// bytes needed.
DWORD CopyTextOut(const std::string& text, LPSTR pszBuffer, DWORD* pdwSize);
