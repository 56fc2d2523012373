// The cameras' side of the protocol: takes each received frame, changes the
// addressed camera's state and produces the frames to send back. No I/O of
// its own, so the whole behaviour is testable with frames built in memory.
#pragma once

#include "extraframes.h"
#include "replyframes.h"
#include "setquirks.h"
#include "simsegment.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

struct SimBehaviour {
    bool bDuplicates = false;  // every reply sent twice in a row
    bool bMalformed = false;   // malformed frames added to discovery and access-point bursts
    int nFlood = 0;            // unrelated frames mixed into each such burst
    SetQuirks quirks;          // restarts and cameras that do not take sets fully
    std::vector<SimArpHost> arpHosts;
};

enum FrameOutcome {
    OUTCOME_IGNORED,         // not for us, unknown, or too short
    OUTCOME_OWN_FRAME,       // sent from one of the played cameras' addresses
    OUTCOME_DISCOVERY,       // answered with a burst of discovery replies
    OUTCOME_ACCESS_POINTS,   // answered with a burst of access-point lists
    OUTCOME_SET_NETWORK,     // a camera's network settings changed
    OUTCOME_SET_WIRELESS,    // a camera's wireless settings changed
    OUTCOME_ARP_ANSWERED,    // another host answered an address resolution request
};

struct FrameResult {
    FrameOutcome outcome = OUTCOME_IGNORED;
    std::vector<Frame> replies;  // in sending order
    int nCamera = -1;            // the camera a set request changed
    std::string note;            // why, for the log
};

class CCameraSimulator {
public:
    CCameraSimulator(const SimSegment& segment, const SimBehaviour& behaviour);

    void HandleFrame(int nLength, const unsigned char* pFrame, FrameResult* pResult);

    const SimSegment& GetSegment() const { return m_segment; }
    // One more host answering address resolution requests.
    void AddArpHost(const SimArpHost& host) { m_behaviour.arpHosts.push_back(host); }
    // Set requests applied so far.
    int GetAppliedSets() const { return m_nAppliedSets; }
    // Index of the camera with this MAC address, -1 if none.
    int FindCamera(const unsigned char* pMac) const;
    // The clock the restart delay is measured on (milliseconds; default:
    // the monotonic clock), so that tests can move time themselves.
    void SetClock(std::function<long long()> clock) { m_clock = std::move(clock); }

private:
    void AnswerArp(int nLength, const unsigned char* pFrame, FrameResult* pResult) const;
    void AnswerDiscovery(const unsigned char* pRequester, FrameResult* pResult) const;
    void AnswerAccessPointScan(const unsigned char* pRequester, FrameResult* pResult) const;
    void ApplySetNetwork(int nLength, const unsigned char* pFrame, FrameResult* pResult);
    void ApplySetWireless(int nLength, const unsigned char* pFrame, FrameResult* pResult);
    // Valid replies, doubled, malformed and flood frames added as configured.
    void FinishBurst(BurstKind kind, const std::vector<Frame>& valid, const unsigned char* pRequester,
                     FrameResult* pResult) const;
    void AddReply(const Frame& frame, std::vector<Frame>* pFrames) const;
    // The camera a set request addresses, or -1 (with the reason in the result).
    int AddressedCamera(int nLength, const unsigned char* pFrame, int nMinLength, FrameResult* pResult) const;

    SimSegment m_segment;
    SimBehaviour m_behaviour;
    std::unordered_map<uint64_t, int> m_cameraIndex;
    int m_nAppliedSets;
    std::function<long long()> m_clock;
    // Per camera: silent (restarting) until this time of m_clock.
    std::vector<long long> m_silentUntil;
    bool IsRestarting(int nCamera) const;
};
