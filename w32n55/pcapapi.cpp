/*
 * Loads the packet-capture library once per process and opens captures through the function
 * pointers found in it. LoadPcapApi runs LoadOnce on its first call and afterwards hands out the
 * same table or the same stored error. OpenPcapCapture takes that table and picks the
 * create-and-activate route or the older single call, depending on which optional functions were
 * found.
 */
#include "pcapapi.h"

#include "systemdll.h"
#include "trace.h"

#include <cstdio>
#include <cstring>

namespace {

// LoadOnce alone writes the three variables below, under this guard. Once InitOnceExecuteOnce has
// returned, they can be read without a lock.
INIT_ONCE s_loadOnce = INIT_ONCE_STATIC_INIT;
CPcapApi s_api;
bool s_bLoaded = false;
DWORD s_dwLoadError = ERROR_SUCCESS;

template <typename T>
bool Resolve(HMODULE hModule, const char* pszName, T& pfn, bool bRequired)
{
    pfn = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(hModule, pszName)));
    // A missing optional function leaves a null pointer and still counts as resolved, so users of
    // the table must test those pointers.
    if (pfn == nullptr && bRequired) {
        KTrace("W32N55: wpcap.dll has no %s\n", pszName);
        return false;
    }
    return true;
}

// Npcap keeps its library in System32\Npcap, with the Packet.dll it imports
// beside it; in its WinPcap compatible mode (and under Wine) the library is
// in System32 itself. Never by name alone: that would search the program's
// folder first, where anyone may have left a wpcap.dll.
HMODULE LoadPcapModule(DWORD* pdwError)
{
    char szPath[MAX_PATH];
    // When the file is absent or fails to load, the search goes on to System32 itself, and only
    // that second attempt's error is reported.
    if (SystemFilePath(NPCAP_WPCAP_PATH, szPath) && GetFileAttributesA(szPath) != INVALID_FILE_ATTRIBUTES) {
        // Its imports from its own folder first, then from System32 only.
        HMODULE hModule =
            LoadLibraryExA(szPath, nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
        // This error means a loader that does not know the search flags, so the load is repeated
        // with the older flag, which also searches the DLL's own folder for its imports.
        if (hModule == nullptr && GetLastError() == ERROR_INVALID_PARAMETER)
            hModule = LoadLibraryExA(szPath, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        if (hModule != nullptr)
            return hModule;
    }
    HMODULE hModule = LoadSystemLibrary(SYSTEM_WPCAP_PATH);
    if (hModule == nullptr)
        *pdwError = GetLastError();
    return hModule;
}

// Returns TRUE even on failure, which marks the initialisation as done. A missing library is
// therefore not looked for again until the process restarts; FALSE would make the next call try
// again.
BOOL CALLBACK LoadOnce(PINIT_ONCE, PVOID, PVOID*)
{
    DWORD dwError = ERROR_SUCCESS;
    HMODULE hModule = LoadPcapModule(&dwError);
    if (hModule == nullptr) {
        s_dwLoadError = dwError != ERROR_SUCCESS ? dwError : ERROR_MOD_NOT_FOUND;
        KTrace("W32N55: No packet capture library (wpcap.dll); Error %lu\n", s_dwLoadError);
        return TRUE;
    }
    CPcapApi api = {};
    // Evaluation stops at the first missing function, so the trace names just that one.
    bool bComplete = Resolve(hModule, "pcap_findalldevs", api.findalldevs, true) &&
                     Resolve(hModule, "pcap_freealldevs", api.freealldevs, true) &&
                     Resolve(hModule, "pcap_open_live", api.open_live, true) &&
                     Resolve(hModule, "pcap_next_ex", api.next_ex, true) &&
                     Resolve(hModule, "pcap_sendpacket", api.sendpacket, true) &&
                     Resolve(hModule, "pcap_breakloop", api.breakloop, true) &&
                     Resolve(hModule, "pcap_close", api.close, true) &&
                     Resolve(hModule, "pcap_geterr", api.geterr, true);
    if (!bComplete) {
        s_dwLoadError = ERROR_PROC_NOT_FOUND;
        // Only the failure path frees the module. On success it stays loaded, because the pointers
        // in the table lead into it.
        FreeLibrary(hModule);
        return TRUE;
    }
    Resolve(hModule, "pcap_create", api.create, false);
    Resolve(hModule, "pcap_set_snaplen", api.set_snaplen, false);
    Resolve(hModule, "pcap_set_promisc", api.set_promisc, false);
    Resolve(hModule, "pcap_set_timeout", api.set_timeout, false);
    Resolve(hModule, "pcap_set_buffer_size", api.set_buffer_size, false);
    Resolve(hModule, "pcap_set_immediate_mode", api.set_immediate_mode, false);
    Resolve(hModule, "pcap_activate", api.activate, false);
    Resolve(hModule, "pcap_setbuff", api.setbuff, false);
    // Published only when complete, so a failed load leaves s_api empty.
    s_api = api;
    s_bLoaded = true;
    return TRUE;
}

// Without immediate mode, frames wait in the kernel for at most this long.
const int CAPTURE_TIMEOUT_MS = 10;

}  // namespace

const CPcapApi* LoadPcapApi(DWORD* pdwError)
{
    InitOnceExecuteOnce(&s_loadOnce, LoadOnce, nullptr, nullptr);
    if (!s_bLoaded) {
        if (pdwError != nullptr)
            *pdwError = s_dwLoadError;
        // Set on each call, because the last error belongs to a thread and the load may have
        // failed on another one.
        SetLastError(s_dwLoadError);
        return nullptr;
    }
    return &s_api;
}

namespace {

// The packet-capture library's activation failures as the Win32 errors whose
// texts tell a user the same.
DWORD ActivationError(int nResult)
{
    switch (nResult) {
    case PCAP_ERROR_NO_SUCH_DEVICE:
        return ERROR_DEV_NOT_EXIST;
    case PCAP_ERROR_PERM_DENIED:
    case PCAP_ERROR_PROMISC_PERM_DENIED:
        return ERROR_ACCESS_DENIED;
    case PCAP_ERROR_IFACE_NOT_UP:
        return ERROR_NOT_READY;
    default:
        return ERROR_OPEN_FAILED;
    }
}

}  // namespace

pcap_t* OpenPcapCapture(const CPcapApi* pApi, const char* pszDevice, int nSnapLength, int nBufferBytes,
                        char (&szErrors)[PCAP_ERRBUF_SIZE], DWORD* pdwError)
{
    szErrors[0] = '\0';
    if (pdwError != nullptr)
        *pdwError = ERROR_OPEN_FAILED;
    // Immediate mode is left out of this test: without it the two-step route still works, with the
    // read timeout limiting the delay.
    bool bTwoStep = pApi->create != nullptr && pApi->activate != nullptr && pApi->set_snaplen != nullptr &&
                    pApi->set_promisc != nullptr && pApi->set_timeout != nullptr &&
                    pApi->set_buffer_size != nullptr;
    if (bTwoStep) {
        pcap_t* p = pApi->create(pszDevice, szErrors);
        if (p == nullptr)
            return nullptr;
        // These settings must precede activate, as libpcap refuses them on an active handle.
        pApi->set_snaplen(p, nSnapLength);
        pApi->set_promisc(p, 1);
        pApi->set_timeout(p, CAPTURE_TIMEOUT_MS);
        pApi->set_buffer_size(p, nBufferBytes);
        if (pApi->set_immediate_mode != nullptr)
            pApi->set_immediate_mode(p, 1);
        int nResult = pApi->activate(p);
        // Only negative results are failures. Positive ones are libpcap warnings, and the handle
        // is usable.
        if (nResult < 0) {
            // The text belongs to the handle, so it is copied out before close releases it.
            std::snprintf(szErrors, PCAP_ERRBUF_SIZE, "%s", pApi->geterr(p));
            if (pdwError != nullptr)
                *pdwError = ActivationError(nResult);
            pApi->close(p);
            return nullptr;
        }
        return p;
    }
    // The older call takes no buffer size, so that is set afterwards where the library offers it.
    // A failure here keeps the ERROR_OPEN_FAILED stored at the top.
    pcap_t* p = pApi->open_live(pszDevice, nSnapLength, 1, CAPTURE_TIMEOUT_MS, szErrors);
    if (p != nullptr && pApi->setbuff != nullptr)
        pApi->setbuff(p, nBufferBytes);
    return p;
}
