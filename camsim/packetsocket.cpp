#include "packetsocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#ifndef PACKET_IGNORE_OUTGOING
#define PACKET_IGNORE_OUTGOING 23
#endif

namespace {

// Bursts of thousands of replies go out while requests may still arrive.
const int SOCKET_BUFFER_BYTES = 16 * 1024 * 1024;
// Asking for a stop costs a system call: not before every frame of a burst.
const size_t STOP_CHECK_INTERVAL = 64;

long long NowNs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

std::string ErrorText(const char* pszWhat)
{
    return std::string(pszWhat) + ": " + std::strerror(errno);
}

}  // namespace

CPacketSocket::~CPacketSocket()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool CPacketSocket::Open(const std::string& iface, std::string* pError)
{
    unsigned int ifindex = if_nametoindex(iface.c_str());
    if (ifindex == 0) {
        *pError = ErrorText(("interface " + iface).c_str());
        return false;
    }
    // Protocol 0 receives nothing until bind, so no frame of another
    // interface slips in before the socket is bound.
    m_fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        *pError = ErrorText("socket(AF_PACKET)");
        return false;
    }
    sockaddr_ll address;
    std::memset(&address, 0, sizeof(address));
    address.sll_family = AF_PACKET;
    address.sll_protocol = htons(ETH_P_ALL);
    address.sll_ifindex = static_cast<int>(ifindex);
    if (bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        *pError = ErrorText("bind");
        return false;
    }
    packet_mreq membership;
    std::memset(&membership, 0, sizeof(membership));
    membership.mr_ifindex = static_cast<int>(ifindex);
    membership.mr_type = PACKET_MR_PROMISC;
    if (setsockopt(m_fd, SOL_PACKET, PACKET_ADD_MEMBERSHIP, &membership, sizeof(membership)) != 0) {
        *pError = ErrorText("promiscuous mode");
        return false;
    }
    // Our own bursts are not looped back to us; older kernels lack the
    // option, and Receive drops outgoing frames anyway.
    int one = 1;
    setsockopt(m_fd, SOL_PACKET, PACKET_IGNORE_OUTGOING, &one, sizeof(one));
    int size = SOCKET_BUFFER_BYTES;
    if (setsockopt(m_fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof(size)) != 0)
        setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
    if (setsockopt(m_fd, SOL_SOCKET, SO_SNDBUFFORCE, &size, sizeof(size)) != 0)
        setsockopt(m_fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
    return true;
}

int CPacketSocket::Receive(unsigned char* pBuffer, int nCapacity, int* pLength)
{
    for (;;) {
        sockaddr_ll from;
        socklen_t fromLength = sizeof(from);
        ssize_t n = recvfrom(m_fd, pBuffer, static_cast<size_t>(nCapacity), MSG_DONTWAIT | MSG_TRUNC,
                             reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return 0;
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (from.sll_pkttype == PACKET_OUTGOING)
            continue;
        *pLength = static_cast<int>(n);
        if (m_tap)
            m_tap(pBuffer, *pLength < nCapacity ? *pLength : nCapacity, *pLength);
        return 1;
    }
}

bool CPacketSocket::Send(const unsigned char* pFrame, int nLength)
{
    // A device queue that stays full for seconds is a fault, not a pause.
    const int MAX_FULL_WAITS = 500;
    for (int nWaits = 0; nWaits <= MAX_FULL_WAITS;) {
        ssize_t n = send(m_fd, pFrame, static_cast<size_t>(nLength), 0);
        if (n == nLength) {
            if (m_tap)
                m_tap(pFrame, nLength, nLength);
            return true;
        }
        if (n < 0 && (errno == ENOBUFS || errno == EAGAIN)) {
            // The device queue is full for a moment: wait until it drains.
            pollfd waiter = {m_fd, POLLOUT, 0};
            poll(&waiter, 1, 10);
            ++nWaits;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return false;
    }
    return false;
}

BurstStats SendBurst(CPacketSocket& socket, const std::vector<std::vector<unsigned char>>& frames, int nGapUs,
                     const std::function<bool()>& bStop)
{
    BurstStats stats;
    long long start = NowNs();
    for (size_t i = 0; i < frames.size(); ++i) {
        // Spaced-out frames are slow anyway: ask before each of them.
        if ((nGapUs > 0 || i % STOP_CHECK_INTERVAL == 0) && bStop && bStop()) {
            stats.bInterrupted = true;
            break;
        }
        if (nGapUs > 0 && i > 0) {
            long long due = start + static_cast<long long>(i) * nGapUs * 1000LL;
            timespec until = {static_cast<time_t>(due / 1000000000LL), static_cast<long>(due % 1000000000LL)};
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
            }
        }
        const std::vector<unsigned char>& frame = frames[i];
        if (socket.Send(frame.data(), static_cast<int>(frame.size()))) {
            ++stats.nFrames;
            stats.nBytes += static_cast<long long>(frame.size());
        } else {
            ++stats.nFailed;
        }
    }
    stats.nDurationNs = NowNs() - start;
    return stats;
}
