// What `watch` reports: a camera that appears, a camera whose fields change,
// and a camera silent for the offline time. Fed replies and times only, so
// it is tested without a clock or a link.
#pragma once

#include "records.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace kestrova::cli {

// A camera heard again after it went offline is "back", not "appeared":
// it is the same camera, and a history of it must say so.
enum WatchEventKind { WATCH_APPEARED, WATCH_CHANGED, WATCH_OFFLINE, WATCH_BACK };

struct FieldChange {
    std::string field;
    std::string from;
    std::string to;
};

struct WatchEvent {
    WatchEventKind kind = WATCH_APPEARED;
    CameraRecord camera{};             // the newest record
    std::vector<FieldChange> changes;  // for WATCH_CHANGED, and WATCH_BACK when it came back changed
    long long nSilentMs = 0;           // for WATCH_OFFLINE
};

const char* WatchEventName(WatchEventKind kind);  // "appeared", "changed", "offline", "back"

class CWatchTracker {
public:
    explicit CWatchTracker(long long nOfflineMs) : m_nOfflineMs(nOfflineMs) {}

    // A new round of discovery begins: each camera counts once per round
    // (a camera heard at two addresses would otherwise change twice a round).
    void BeginRound() { ++m_nRound; }
    // A discovery reply at time nNowMs; an event when it is news.
    bool OnReply(const CameraRecord& record, long long nNowMs, WatchEvent* pEvent);
    // Cameras silent for the offline time, once each until heard again.
    std::vector<WatchEvent> CheckSilent(long long nNowMs);
    // A camera known from an earlier run, before the first round: heard
    // again it is news only where its values differ (or it was offline);
    // silent, it goes offline after the offline time from nNowMs.
    void Remember(const CameraRecord& record, bool bOffline, long long nNowMs);

private:
    struct Seen {
        CameraRecord record;
        long long nLastMs;
        long long nRound;
        bool bOffline;
    };
    long long m_nOfflineMs;
    long long m_nRound = 0;
    std::unordered_map<uint64_t, Seen> m_cameras;
};

// A value of a key=value pair, quoted when it holds a blank or a quote (or
// is empty); not yet escaped.
std::string WatchPairValue(const std::string& text);
// "appeared 02:4B:00:00:00:0A ip=... name=..." with the time in front.
std::string WatchEventText(const WatchEvent& event, const std::string& time);
// One JSON object on one line.
std::string WatchEventJson(const WatchEvent& event, const std::string& time);

// The watch's own link: "link-failed ADAPTER reason=..." when a round's
// discovery could not be sent or received, "link-back ADAPTER" when one
// worked again; the time in front, or one JSON object.
std::string LinkEventText(bool bFailed, const std::string& adapter, const std::string& reason, const std::string& time);
std::string LinkEventJson(bool bFailed, const std::string& adapter, const std::string& reason, const std::string& time);

}  // namespace kestrova::cli
