// The wire test's side of the conversation with link-peer.py: the segment
// from the environment, command frames, and the peer's answers.
#pragma once

#include "linkharness.h"

#include <windows.h>

#include <deque>
#include <string>
#include <vector>

const unsigned char PEER_PING = 0x70;
const unsigned char PEER_BURST = 0x71;
const unsigned char PEER_FILTER_PROBE = 0x72;

struct WIRE_SEGMENT {
    std::string iface;         // this side's interface
    unsigned char mac[6];      // its address
    unsigned char peerMac[6];  // the peer's
};

// False when the environment does not describe a segment.
bool LoadWireSegment(WIRE_SEGMENT* pSegment);

FRAME MakeCommand(const WIRE_SEGMENT& segment, unsigned char nOpcode, unsigned nCount, unsigned char nMode,
                  unsigned nTag);
bool IsPing(const FRAME& frame);

struct PEER_ANSWER {
    unsigned nSeq;
    unsigned nCount;
    unsigned char seenSource[6];
    unsigned nSeenLength;
    unsigned nTag;
};

bool ParseAnswer(const FRAME& frame, PEER_ANSWER* pAnswer);
// The peer's answers with this tag, in arrival order.
std::vector<FRAME> AnswersTagged(const std::vector<FRAME>& frames, unsigned nTag);
// The length the peer gives answer nSeq of a burst, and whether every byte
// behind its header is what the peer wrote.
size_t BurstLength(unsigned char nMode, unsigned nSeq);
bool AnswerBodyIsWhole(const FRAME& frame, unsigned nSeq);

// Reads posted straight on the driver under a handle of their own, polled
// in posting order by the test thread and posted again after each frame.
class CDirectReader {
public:
    CDirectReader(const std::string& device, int nReads);
    ~CDirectReader();
    CDirectReader(const CDirectReader&) = delete;
    CDirectReader& operator=(const CDirectReader&) = delete;

    HANDLE Handle() const { return m_hAdapter; }
    NDIS_STATUS SetFilter(ULONG nFilter);
    // Takes every completed read in posting order; false after a failed one.
    bool Pump();
    const std::vector<FRAME>& Frames() const { return m_frames; }
    // Waits until the oldest read completes.
    void WaitForHead(DWORD nMilliseconds);

private:
    struct READ {
        OVERLAPPED overlapped;
        DWORD dwBytes;
        std::vector<unsigned char> block;
        DRIVER_READ* Record() { return reinterpret_cast<DRIVER_READ*>(block.data()); }
    };
    void Post(READ* pRead);

    HANDLE m_hAdapter;
    std::deque<READ*> m_reads;
    std::vector<FRAME> m_frames;
};
