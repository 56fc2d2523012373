// The few functions of the packet-capture library (wpcap.dll: Npcap on
// Windows, Wine's own on Linux) that the driver uses, loaded at run time so
// that the driver builds without any SDK and says plainly when no capture
// library is installed.
#pragma once

#include <windows.h>

#include <cstddef>

const int PCAP_ERRBUF_SIZE = 256;
const unsigned PCAP_IF_LOOPBACK = 0x00000001;

// What pcap_next_ex and pcap_activate answer, as the library numbers them.
const int PCAP_FRAME_READ = 1;                 // pcap_next_ex: a frame
const int PCAP_TIMED_OUT = 0;                  // pcap_next_ex: none before the timeout
const int PCAP_ERROR = -1;
const int PCAP_ERROR_BREAK = -2;               // pcap_breakloop ended the wait
const int PCAP_ERROR_NO_SUCH_DEVICE = -5;
const int PCAP_ERROR_PERM_DENIED = -8;
const int PCAP_ERROR_IFACE_NOT_UP = -9;
const int PCAP_ERROR_PROMISC_PERM_DENIED = -11;

struct pcap;
typedef struct pcap pcap_t;

struct pcap_if {
    pcap_if* next;
    char* name;
    char* description;
    void* addresses;
    unsigned flags;
};

// Windows' struct timeval: two longs, 32 bits on both architectures, so the
// header is the same 16 bytes for the 32-bit and the 64-bit library.
struct pcap_pkthdr {
    long tv_sec;
    long tv_usec;
    unsigned caplen;
    unsigned len;
};
static_assert(sizeof(pcap_pkthdr) == 16 && offsetof(pcap_pkthdr, caplen) == 8 && offsetof(pcap_pkthdr, len) == 12,
              "the capture library's frame header");

struct CPcapApi {
    int(__cdecl* findalldevs)(pcap_if** ppDevices, char* pszErrors);
    void(__cdecl* freealldevs)(pcap_if* pDevices);
    pcap_t*(__cdecl* open_live)(const char* pszDevice, int nSnapLength, int bPromiscuous, int nTimeoutMs,
                                char* pszErrors);
    int(__cdecl* next_ex)(pcap_t* p, pcap_pkthdr** ppHeader, const unsigned char** ppData);
    int(__cdecl* sendpacket)(pcap_t* p, const unsigned char* pFrame, int nLength);
    void(__cdecl* breakloop)(pcap_t* p);
    void(__cdecl* close)(pcap_t* p);
    char*(__cdecl* geterr)(pcap_t* p);

    // Optional: two-step opening with a chosen kernel buffer, and the
    // older way to size the buffer after opening.
    pcap_t*(__cdecl* create)(const char* pszDevice, char* pszErrors);
    int(__cdecl* set_snaplen)(pcap_t* p, int nSnapLength);
    int(__cdecl* set_promisc)(pcap_t* p, int bPromiscuous);
    int(__cdecl* set_timeout)(pcap_t* p, int nTimeoutMs);
    int(__cdecl* set_buffer_size)(pcap_t* p, int nBytes);
    int(__cdecl* set_immediate_mode)(pcap_t* p, int bImmediate);
    int(__cdecl* activate)(pcap_t* p);
    int(__cdecl* setbuff)(pcap_t* p, int nBytes);
};

// The loaded library, or null with the Win32 error that says why (also set
// as the thread's last error). Loaded once; it stays loaded.
const CPcapApi* LoadPcapApi(DWORD* pdwError);

// Opens a capture on a device: promiscuous, the given snap length, a kernel
// buffer of nBufferBytes, frames handed over as soon as possible. Null on
// failure, with the library's message in szErrors and, when pdwError is
// given, the Win32 error that says best why (the device is gone, not up, or
// not ours to open) for the user.
pcap_t* OpenPcapCapture(const CPcapApi* pApi, const char* pszDevice, int nSnapLength, int nBufferBytes,
                        char (&szErrors)[PCAP_ERRBUF_SIZE], DWORD* pdwError = nullptr);
