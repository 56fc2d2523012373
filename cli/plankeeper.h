// Keeping cameras as planned: which cameras of a plan report settings other
// than their line (drift), and which of them may be put back now. Fed the
// records of a round and times only, so it is tested without a clock or a
// link; `watch --keep` and `drift` act on what it says.
#pragma once

#include "planfile.h"
#include "records.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kestrova::cli {

struct Drift {
    const PlanLine* pLine = nullptr;
    CameraRecord camera{};            // as the camera reports itself
    std::vector<std::string> fields;  // "ip 10.0.0.5 (wanted 10.0.0.9)", as verification words them
};

// The fields in which a camera differs from its plan line (empty: as
// planned). The plan line's change is applied to the camera's own record
// and the result compared as a set's verification compares it, so a camera
// counts as kept exactly when a set of that line would count as verified.
std::vector<std::string> DriftFields(const CameraRecord& camera, const PlanLine& line);

// The cameras of a round that are not as planned: one per MAC (the first
// record heard), in plan order. Cameras the plan does not name are never
// looked at.
std::vector<Drift> FindDrift(const std::vector<PlanLine>& plan, const std::vector<CameraRecord>& heard);

class CPlanKeeper {
public:
    // nEveryMs: at most one attempt per camera in this time; nAtOnce: at
    // most this many cameras put back in one round.
    CPlanKeeper(long long nEveryMs, int nAtOnce) : m_nEveryMs(nEveryMs), m_nAtOnce(nAtOnce) {}

    // Whether a drift is news: a camera that drifts, or drifts in other
    // fields than last said. A camera as planned again forgets its drift.
    bool IsNews(const Drift& drift);
    void AsPlanned(uint64_t macKey) { m_said.erase(macKey); }
    // Of the round's drifts, those that may be put back now (each at most
    // once per nEveryMs, at most nAtOnce); taking them starts their wait.
    std::vector<Drift> TakeAttempts(const std::vector<Drift>& drifts, long long nNowMs);

private:
    long long m_nEveryMs;
    int m_nAtOnce;
    std::map<uint64_t, long long> m_lastAttemptMs;
    std::map<uint64_t, std::vector<std::string>> m_said;
};

}  // namespace kestrova::cli
