// A raw AF_PACKET socket bound to one interface: receives every frame that
// arrives there (the interface is put in promiscuous mode for the socket's
// lifetime, since the cameras' addresses are not the interface's own) and
// sends whole Ethernet frames as given.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

class CPacketSocket {
public:
    CPacketSocket() : m_fd(-1) {}
    ~CPacketSocket();
    CPacketSocket(const CPacketSocket&) = delete;
    CPacketSocket& operator=(const CPacketSocket&) = delete;

    bool Open(const std::string& iface, std::string* pError);
    int GetDescriptor() const { return m_fd; }

    // One received frame without blocking: 1 with *pLength set (the frame's
    // real length; at most nCapacity bytes are stored), 0 when none is waiting,
    // -1 on error. Frames this host sent are skipped.
    int Receive(unsigned char* pBuffer, int nCapacity, int* pLength);
    // Waits while the device queue is full, in 10 ms steps, and gives up
    // (false) after about 5 s of a queue that stays full; false on any other
    // error too.
    bool Send(const unsigned char* pFrame, int nLength);

    // Called with every frame received (captured bytes, real length) and
    // every frame sent; for writing a capture.
    typedef std::function<void(const unsigned char*, int, int)> FrameTap;
    void SetTap(FrameTap tap) { m_tap = std::move(tap); }

private:
    int m_fd;
    FrameTap m_tap;
};

struct BurstStats {
    int nFrames = 0;
    long long nBytes = 0;
    int nFailed = 0;
    long long nDurationNs = 0;  // first send to last send returned
    bool bInterrupted = false;
};

// Sends frames back to back, or nGapUs microseconds apart (measured from the
// start of the burst, so the gaps do not drift). bStop is asked every few
// frames; a true answer ends the burst early.
BurstStats SendBurst(CPacketSocket& socket, const std::vector<std::vector<unsigned char>>& frames, int nGapUs,
                     const std::function<bool()>& bStop);
