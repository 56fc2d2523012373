// The link natively on Linux: the packet-capture library with a kernel
// filter on the protocol's EtherType and address resolution's, so other
// traffic never reaches us.
#include "link.h"
#include "interfacelist.h"

#include "console.h"

#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <pcap/pcap.h>
#include <poll.h>
#include <sys/socket.h>

namespace {

const int SNAP_LENGTH = 2048;
const int KERNEL_BUFFER = 8 * 1024 * 1024;
const char* const PROTOCOL_FILTER = "ether proto 0x232a or arp";
// Longest single wait, so that a stop request is seen promptly.
const int WAIT_SLICE_MS = 100;

class CPcapLink : public ILink {
public:
    CPcapLink(pcap_t* pHandle, const unsigned char* pMac, const std::string& name)
        : m_pHandle(pHandle), m_name(name)
    {
        std::memcpy(m_mac, pMac, sizeof(m_mac));
    }
    ~CPcapLink() override { pcap_close(m_pHandle); }

    bool Send(unsigned char* pFrame, int nLength) override
    {
        std::memcpy(pFrame + 6, m_mac, sizeof(m_mac));
        if (pcap_sendpacket(m_pHandle, pFrame, nLength) == 0)
            return true;
        NoteFailure("cannot send");
        return false;
    }

    std::string LastError() const override { return m_lastError; }

    bool Receive(int nTimeoutMs, const FrameHandler& handler) override
    {
        int nLeft = nTimeoutMs < 0 ? 0 : nTimeoutMs;
        for (;;) {
            Dispatch dispatch = {&handler, &m_arpHandler};
            int got = pcap_dispatch(m_pHandle, -1, &CPcapLink::OnPacket, reinterpret_cast<u_char*>(&dispatch));
            if (got < 0) {
                NoteFailure("cannot receive");
                return false;
            }
            if (got > 0 || nLeft <= 0 || StopRequested())
                return true;
            int nSlice = nLeft < WAIT_SLICE_MS ? nLeft : WAIT_SLICE_MS;
            pollfd waiter = {pcap_get_selectable_fd(m_pHandle), POLLIN, 0};
            if (poll(&waiter, 1, nSlice) > 0 && (waiter.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
                // The library's non-blocking read passes over an interface
                // taken down (or gone) under it and reports nothing; the
                // socket says so with its pending error. Frames that came
                // in before are still taken.
                NoteSocketFailure(waiter.fd);
                pcap_dispatch(m_pHandle, -1, &CPcapLink::OnPacket, reinterpret_cast<u_char*>(&dispatch));
                return false;
            }
            nLeft -= nSlice;
        }
    }

    bool SetArpHandler(const FrameHandler& handler) override
    {
        m_arpHandler = handler;
        return true;
    }

private:
    struct Dispatch {
        const FrameHandler* pProtocol;
        const FrameHandler* pArp;
    };

    // The filter passes both kinds; each goes to its own handler, and address
    // resolution frames nobody asked for are dropped.
    static void OnPacket(u_char* pUser, const pcap_pkthdr* pHeader, const u_char* pBytes)
    {
        const Dispatch& dispatch = *reinterpret_cast<const Dispatch*>(pUser);
        int nLength = static_cast<int>(pHeader->caplen);
        if (nLength < 14)
            return;
        if (pBytes[12] == 0x08 && pBytes[13] == 0x06) {
            if (*dispatch.pArp)
                (*dispatch.pArp)(nLength, pBytes);
            return;
        }
        if (pBytes[12] == 0x23 && pBytes[13] == 0x2A)
            (*dispatch.pProtocol)(nLength, pBytes);
    }

    void NoteSocketFailure(int fd)
    {
        int nError = 0;
        socklen_t nSize = sizeof(nError);
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &nError, &nSize) != 0 || nError == 0)
            nError = ENETDOWN;
        m_lastError = m_name + ": cannot receive: " + std::strerror(nError);
    }

    void NoteFailure(const char* pszWhat)
    {
        std::string why = pcap_geterr(m_pHandle) ? pcap_geterr(m_pHandle) : "";
        // The library names its own system call ("send: Network is down"),
        // which would repeat what pszWhat already says.
        for (const char* pszCall : {"send: ", "recv: ", "recvfrom: ", "poll: "}) {
            if (why.compare(0, std::strlen(pszCall), pszCall) == 0) {
                why.erase(0, std::strlen(pszCall));
                break;
            }
        }
        m_lastError = m_name + ": " + pszWhat + ": " + (why.empty() ? "the capture library gave no reason" : why);
    }

    pcap_t* m_pHandle;
    unsigned char m_mac[6];
    std::string m_name;
    std::string m_lastError;
    FrameHandler m_arpHandler;
};

}  // namespace

std::vector<AdapterInfo> ListAdapters(std::string* pError)
{
    ifaddrs* pList = nullptr;
    if (getifaddrs(&pList) != 0) {
        *pError = "cannot list the network interfaces";
        return std::vector<AdapterInfo>();
    }
    std::vector<AdapterInfo> adapters = AdaptersOfInterfaces(pList);
    freeifaddrs(pList);
    return adapters;
}

std::unique_ptr<ILink> OpenLink(const AdapterInfo& adapter, std::string* pError)
{
    char szError[PCAP_ERRBUF_SIZE] = {};
    pcap_t* pHandle = pcap_create(adapter.device.c_str(), szError);
    if (pHandle == nullptr) {
        *pError = adapter.name + ": " + szError;
        return nullptr;
    }
    pcap_set_snaplen(pHandle, SNAP_LENGTH);
    // Set requests go to the cameras' addresses, and their replies to ours;
    // promiscuous mode also hears replies addressed to another station.
    pcap_set_promisc(pHandle, 1);
    pcap_set_immediate_mode(pHandle, 1);
    pcap_set_buffer_size(pHandle, KERNEL_BUFFER);
    int status = pcap_activate(pHandle);
    if (status < 0) {
        // Some failures leave no message, only their code.
        const char* pszWhy = pcap_geterr(pHandle);
        if (pszWhy == nullptr || pszWhy[0] == '\0')
            pszWhy = pcap_statustostr(status);
        // The library may start its message with the device's name: it is
        // said once.
        std::string why = pszWhy;
        if (why.compare(0, adapter.device.size() + 2, adapter.device + ": ") == 0)
            why.erase(0, adapter.device.size() + 2);
        *pError = adapter.name + ": " + why;
        if (status == PCAP_ERROR_IFACE_NOT_UP)
            *pError += " (bring it up first, such as with: ip link set " + adapter.device + " up)";
        if (status == PCAP_ERROR_PERM_DENIED)
            *pError += " (raw capture needs root or the CAP_NET_RAW capability; the Debian package gives it to the "
                       "members of the group kestrova)";
        pcap_close(pHandle);
        return nullptr;
    }
    bpf_program program;
    bool bFiltered = pcap_compile(pHandle, &program, PROTOCOL_FILTER, 1, PCAP_NETMASK_UNKNOWN) == 0;
    if (bFiltered) {
        bFiltered = pcap_setfilter(pHandle, &program) == 0;
        pcap_freecode(&program);
    }
    if (!bFiltered) {
        *pError = adapter.name + ": cannot set the kernel filter: " + pcap_geterr(pHandle);
        pcap_close(pHandle);
        return nullptr;
    }
    // Our own requests are not replies.
    pcap_setdirection(pHandle, PCAP_D_IN);
    if (pcap_setnonblock(pHandle, 1, szError) != 0) {
        *pError = adapter.name + ": " + szError;
        pcap_close(pHandle);
        return nullptr;
    }
    return std::unique_ptr<ILink>(new CPcapLink(pHandle, adapter.mac, adapter.name));
}
