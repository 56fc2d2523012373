// What `watch` reports about shared addresses: a conflict when two or more
// cameras are heard at one address, and its end when they no longer are.
// Fed replies and times only, like the watch tracker.
#pragma once

#include "records.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kestrova::cli {

struct ConflictEvent {
    bool bBegins = true;  // false: ended
    uint32_t address = 0;
    std::vector<uint64_t> macs;  // the cameras sharing it (ascending MAC keys)
};

class CConflictWatch {
public:
    // nForgetMs: a camera not heard for this long no longer holds its address.
    explicit CConflictWatch(long long nForgetMs) : m_nForgetMs(nForgetMs) {}

    void OnReply(const CameraRecord& record, long long nNowMs);
    // After a round: the conflicts that began and ended since the last call,
    // ends first.
    std::vector<ConflictEvent> Update(long long nNowMs);

private:
    struct Heard {
        uint32_t address;
        long long nLastMs;
    };
    long long m_nForgetMs;
    // A camera heard at two addresses holds both.
    std::map<std::pair<uint64_t, uint32_t>, long long> m_heard;
    std::map<uint32_t, std::set<uint64_t>> m_reported;
};

// "2026-01-01T00:00:00Z conflict ip=192.168.0.10 macs=02:4B:..,02:4B:.." and
// "conflict-ended"; JSON: one object, "macs" an array.
std::string ConflictEventText(const ConflictEvent& event, const std::string& time);
std::string ConflictEventJson(const ConflictEvent& event, const std::string& time);

}  // namespace kestrova::cli
