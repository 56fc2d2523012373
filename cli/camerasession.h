// The protocol engine of the command line: sends the requests on a link and
// collects the replies, without threads: every wait is a receive with a
// deadline on the caller's thread.
#pragma once

#include "link.h"
#include "macaddress.h"
#include "records.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

// The engine: its names stay out of the global namespace, which the
// commands, the console and the protocol share.
namespace kestrova::cli {

typedef std::chrono::steady_clock Clock;
// The engine's clock: the time now; empty, the steady clock. A test hands
// the engine one that moves on only when its link has waited, so that the
// engine's time-outs run out without real time passing.
typedef std::function<Clock::time_point()> ClockSource;
Clock::time_point NowBy(const ClockSource& clock);

// A camera's MAC address packed into one key (cameras are planned and
// watched by MAC): the protocol's MacKey.
inline uint64_t CameraMacKey(const unsigned char* pMac) { return MacKey(pMac); }

struct DiscoverOptions {
    int nWaitMs = 3000;      // the longest the replies are collected
    int nExpected = 0;       // stop as soon as this many cameras answered (0: wait)
    int nQuietMs = 0;        // stop after this long without a reply, once one came (0: wait)
    // Stop as soon as every camera of this set (MAC keys) has answered.
    const std::unordered_set<uint64_t>* pWanted = nullptr;
};

// Asked between waits: true once the caller wants the session to stop
// (Ctrl+C, or the reader of the output went away). The engine knows no
// console; its caller hands it this.
typedef std::function<bool()> StopToken;

class CCameraSession {
public:
    explicit CCameraSession(ILink& link, StopToken stop = StopToken(), ClockSource clock = ClockSource())
        : m_link(link), m_stop(std::move(stop)), m_clock(std::move(clock))
    {
    }

    bool Stopped() const { return m_stop && m_stop(); }
    // The time by the session's clock; every deadline the engine sets is in it.
    Clock::time_point Now() const { return NowBy(m_clock); }
    // Milliseconds from now to the deadline, never below zero.
    int MillisecondsLeft(Clock::time_point deadline) const;
    // The adapter and the system's reason after a failure of the link.
    std::string LinkError() const { return m_link.LastError(); }

    // One discovery: every camera that answers, in arrival order, a camera
    // heard at two addresses twice (the same MAC and address only once).
    // False when the link failed, with the cameras heard until then.
    bool Discover(const DiscoverOptions& options, std::vector<CameraRecord>* pCameras);
    // Discovery replies dropped since the last Discover because their MAC
    // was a group address or all zeros: no camera sends from one.
    int GroupRepliesIgnored() const { return m_nGroupReplies; }
    // Sends a discovery request only; replies come through Collect.
    bool SendDiscovery();
    // Receives until the deadline or until onReply returns false; every
    // discovery reply, parsed, goes to onReply. False when the link failed.
    bool Collect(Clock::time_point deadline, const std::function<bool(const CameraRecord&)>& onReply);

    // One access-point scan: the merged list, each access point once. False
    // when the link failed, with what was heard until then.
    bool ScanAccessPoints(int nWaitMs, std::vector<AccessPointRecord>* pAccessPoints);

    bool SendSetNetwork(const CameraRecord& record);
    bool SendSetWireless(const unsigned char* pMac, unsigned char networkType, unsigned char encryption,
                         const char* pszSsid, const char* pKey);
    // Waits for the camera's set reply; false when none came before the deadline.
    bool WaitForSetReply(const unsigned char* pMac, Clock::time_point deadline);

private:
    // One receive, never longer than a slice, so that a stop is seen promptly.
    bool ReceiveSlice(Clock::time_point deadline, const FrameHandler& handler);

    ILink& m_link;
    StopToken m_stop;
    ClockSource m_clock;
    int m_nGroupReplies = 0;
};

}  // namespace kestrova::cli
