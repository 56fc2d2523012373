/*
 * Captures and sends frames on one network interface through wpcap.dll, whose functions are looked
 * up at run time. Open loads the library on first use, finds the device by part of its name or
 * description, and configures and activates a handle. Next and Send use that handle without
 * checking it, so they need an Open that returned true. Close gives up only the handle; the
 * library stays loaded until the object is destroyed.
 */
#include "plaincapture.h"
#include "systemdll.h"

#include <windows.h>

#include <cstring>

namespace {

// The parts of wpcap.dll's interface used here, as the library lays them out
// on Windows.
struct pcap_if_w {
    // The library fills these structures itself, so field order and types must stay as they are.
    pcap_if_w* next;
    char* name;
    char* description;
    void* addresses;
    unsigned int flags;
};
struct pcap_pkthdr_w {
    long tv_sec;
    long tv_usec;
    unsigned int caplen;
    unsigned int len;
};
const int PCAP_ERRBUF_SIZE = 256;

// On 32-bit x86 a calling convention other than __cdecl would unbalance the stack.
typedef int(__cdecl* PFN_findalldevs)(pcap_if_w**, char*);
typedef void(__cdecl* PFN_freealldevs)(pcap_if_w*);
typedef void*(__cdecl* PFN_create)(const char*, char*);
typedef int(__cdecl* PFN_set_int)(void*, int);
typedef int(__cdecl* PFN_activate)(void*);
typedef int(__cdecl* PFN_next_ex)(void*, pcap_pkthdr_w**, const unsigned char**);
typedef int(__cdecl* PFN_sendpacket)(void*, const unsigned char*, int);
typedef void(__cdecl* PFN_close)(void*);
typedef char*(__cdecl* PFN_geterr)(void*);

}  // namespace

struct CPlainCapture::Api {
    HMODULE hModule = nullptr;
    PFN_findalldevs findalldevs = nullptr;
    PFN_freealldevs freealldevs = nullptr;
    PFN_create create = nullptr;
    PFN_set_int set_snaplen = nullptr;
    PFN_set_int set_promisc = nullptr;
    PFN_set_int set_timeout = nullptr;
    PFN_set_int set_buffer_size = nullptr;
    PFN_activate activate = nullptr;
    PFN_next_ex next_ex = nullptr;
    PFN_sendpacket sendpacket = nullptr;
    PFN_close close = nullptr;
    PFN_geterr geterr = nullptr;

    template <typename T>
    bool Get(T* pFn, const char* pszName)
    {
        *pFn = reinterpret_cast<T>(reinterpret_cast<void*>(::GetProcAddress(hModule, pszName)));
        return *pFn != nullptr;
    }
    bool Load()
    {
        // From the system only, as the driver library takes it.
        hModule = LoadSystemLibrary("wpcap.dll");
        // The chain stops at the first missing function, so true means that every pointer is set
        // and can be called without a null check.
        return hModule != nullptr && Get(&findalldevs, "pcap_findalldevs") &&
               Get(&freealldevs, "pcap_freealldevs") && Get(&create, "pcap_create") &&
               Get(&set_snaplen, "pcap_set_snaplen") && Get(&set_promisc, "pcap_set_promisc") &&
               Get(&set_timeout, "pcap_set_timeout") && Get(&set_buffer_size, "pcap_set_buffer_size") &&
               Get(&activate, "pcap_activate") && Get(&next_ex, "pcap_next_ex") &&
               Get(&sendpacket, "pcap_sendpacket") && Get(&close, "pcap_close") && Get(&geterr, "pcap_geterr");
    }
};

CPlainCapture::CPlainCapture() : m_pApi(new Api), m_pHandle(nullptr) {}

CPlainCapture::~CPlainCapture()
{
    // The handle must be closed first, because close points into the library freed next.
    Close();
    if (m_pApi->hModule != nullptr)
        ::FreeLibrary(m_pApi->hModule);
    delete m_pApi;
}

bool CPlainCapture::Open(const char* pszInterface, std::string* pError)
{
    if (m_pApi->hModule == nullptr && !m_pApi->Load()) {
        *pError = "wpcap.dll or one of its functions is missing";
        return false;
    }
    char szError[PCAP_ERRBUF_SIZE] = {};
    pcap_if_w* pDevices = nullptr;
    if (m_pApi->findalldevs(&pDevices, szError) != 0) {
        *pError = szError;
        return false;
    }
    std::string name;
    for (pcap_if_w* p = pDevices; p != nullptr; p = p->next) {
        // Any part of the text matches, with case, and the first hit in list order wins.
        if ((p->name != nullptr && std::strstr(p->name, pszInterface) != nullptr) ||
            (p->description != nullptr && std::strstr(p->description, pszInterface) != nullptr)) {
            // The copy outlives the list, which is freed before the name is used.
            name = p->name;
            break;
        }
    }
    m_pApi->freealldevs(pDevices);
    if (name.empty()) {
        *pError = std::string("no capture device for ") + pszInterface;
        return false;
    }
    m_pHandle = m_pApi->create(name.c_str(), szError);
    if (m_pHandle == nullptr) {
        *pError = szError;
        return false;
    }
    // These settings take effect only between create and activate. 2048 bytes hold a full
    // 1514-byte Ethernet frame.
    m_pApi->set_snaplen(m_pHandle, 2048);
    m_pApi->set_promisc(m_pHandle, 1);
    m_pApi->set_timeout(m_pHandle, 1);
    m_pApi->set_buffer_size(m_pHandle, 8 * 1024 * 1024);
    // Positive results are warnings that leave the handle usable. The error text belongs to the
    // handle, so it is copied before Close.
    if (m_pApi->activate(m_pHandle) < 0) {
        *pError = m_pApi->geterr(m_pHandle);
        Close();
        return false;
    }
    return true;
}

void CPlainCapture::Close()
{
    if (m_pHandle != nullptr) {
        m_pApi->close(m_pHandle);
        m_pHandle = nullptr;
    }
}

int CPlainCapture::Next(const unsigned char** ppFrame, int* pLength)
{
    pcap_pkthdr_w* pHeader = nullptr;
    // A timeout gives 0 and leaves *pLength alone. The frame stays in the library's buffer, valid
    // only until the next read or Close.
    int nResult = m_pApi->next_ex(m_pHandle, &pHeader, ppFrame);
    if (nResult == 1)
        *pLength = static_cast<int>(pHeader->caplen);
    return nResult < 0 ? -1 : nResult;
}

bool CPlainCapture::Send(const unsigned char* pFrame, int nLength)
{
    return m_pApi->sendpacket(m_pHandle, pFrame, nLength) == 0;
}
