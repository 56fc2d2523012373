// Builds a varied segment of cameras from a seed: the same seed and count
// always give the same cameras, byte for byte.
#pragma once

#include "simsegment.h"

#include <cstdint>

// Size of the access-point pool the generated cameras' lists are drawn from.
const int GENERATED_ACCESS_POINTS = 32;

// nCount cameras (1 to MAX_SIM_CAMERAS). Statuses rotate through 1-6, so any
// six consecutive cameras show every status; cameras in a wireless status have
// a wireless interface, the others have one or not at random. Each wireless
// camera lists a run of 4-8 consecutive pool entries (about one in ten lists
// none), and the runs of consecutive wireless cameras overlap.
void GenerateSegment(int nCount, uint64_t seed, SimSegment* pSegment);

// A small deterministic generator (splitmix64), independent of the standard
// library's distributions so a seed means the same cameras everywhere.
class CSeededRandom {
public:
    explicit CSeededRandom(uint64_t seed) : m_nState(seed) {}
    uint64_t Next();
    // Uniform in [0, nBound); nBound > 0.
    int Below(int nBound);
    // Uniform in [nLow, nHigh].
    int Between(int nLow, int nHigh) { return nLow + Below(nHigh - nLow + 1); }

private:
    uint64_t m_nState;
};
