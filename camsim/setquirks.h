// How cameras may fall short of a set-network request, for tests of the
// tools that verify sets: a restart after each set (silent for a while),
// cameras that acknowledge a set and keep their values, and cameras that
// take only the addresses and the mode of it.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>

enum SetHandling { SET_FULL, SET_IGNORED, SET_ADDRESSES_ONLY };

struct SetQuirks {
    int nRestartMs = 0;                       // silence after each applied set-network request
    std::unordered_set<uint64_t> ignoreSets;  // MAC keys
    std::unordered_set<uint64_t> partialSets;

    SetHandling HandlingOf(const unsigned char* pMac) const;
};

// "02:4b:00:00:00:01,02:4b:00:00:00:02" into MAC keys; false with the bad item.
bool ParseMacList(const std::string& text, std::unordered_set<uint64_t>* pKeys, std::string* pBad);

// Milliseconds of the monotonic clock.
long long MonotonicMs();
