// The watcher's memory: what `watch --db` hands the database of each round
// (its events, the cameras they concern) and what it takes back on start
// (the cameras known, so that they are not "appeared" again). The watch
// loop reports through it; it never decides what is news, the tracker does.
#pragma once

#include "sitememory.h"
#include "watchconflicts.h"
#include "watchkeep.h"
#include "watchtracker.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace kestrova::cli {

class CWatchMemory {
public:
    // Opens the database for this watcher alone; false with the message.
    bool Open(const std::string& path, std::string* pError);
    // Hands the tracker every camera known; nNowMs is the tracker's time now.
    bool Restore(CWatchTracker* pTracker, long long nNowMs, std::string* pError);

    // A reply heard: its camera's last-seen time is kept, coarsely, so that
    // a round in which nothing changed writes nothing.
    void OnHeard(const CameraRecord& record, long long unixMs);
    void OnEvent(const WatchEvent& event, long long unixMs);
    void OnConflict(const ConflictEvent& event, long long unixMs);
    void OnKeepEvent(const KeepEvent& event, long long unixMs);
    // The round's writes in one transaction. After a failure the message
    // (once, until writing works again) and false; pbResumed is set when
    // writing works again after a failure.
    bool EndRound(std::string* pError, bool* pbResumed);
    // On the way out: every camera's last-seen time, exactly.
    bool Close(std::string* pError);

    CSiteMemory& Store() { return m_store; }

private:
    struct Known {
        KnownCamera camera;
        long long savedLastSeenMs = 0;  // the last-seen time the file holds
    };
    Known& Camera(const CameraRecord& record, long long unixMs);

    CSiteMemory m_store;
    std::unordered_map<uint64_t, Known> m_known;
    bool m_bFailing = false;
};

// How stale a camera's last-seen time in the file may be: a watcher writes
// a quiet camera once in this time, not every round.
const long long LAST_SEEN_PRECISION_MS = 10 * 60 * 1000;

}  // namespace kestrova::cli
