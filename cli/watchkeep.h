// watch --keep: after each round, the cameras of the plan that drifted are
// named, and put back as `apply` would put them: the address probed first
// (held by another station: a conflict, nothing sent), then the set, then
// its verification. At most one attempt per camera per --keep-every, at most
// a few cameras a round, never a camera the plan does not name.
#pragma once

#include "clicontext.h"
#include "plankeeper.h"

#include <functional>
#include <string>
#include <vector>

namespace kestrova::cli {

// What the keeper has to say: "drift" (fields: how the camera differs),
// "keep" (detail: the outcome, "verified", "not applied: ...", "not sent
// (dry run): ..."), "conflict" (detail: who holds the planned address).
struct KeepEvent {
    std::string kind;
    unsigned char mac[6] = {0, 0, 0, 0, 0, 0};
    std::vector<std::string> fields;
    std::string detail;
};

// "2026-12-19T13:00:00Z drift 02:4B:00:00:00:0A ip 10.9.0.5 (wanted 10.9.0.11)"
std::string KeepEventText(const KeepEvent& event, const std::string& time);
std::string KeepEventJson(const KeepEvent& event, const std::string& time);

const int KEEP_AT_ONCE = 4;

class CWatchKeep {
public:
    CWatchKeep(std::vector<PlanLine> plan, long long nEveryMs, bool bDryRun, bool bProbe)
        : m_plan(std::move(plan)), m_keeper(nEveryMs, KEEP_AT_ONCE), m_bDryRun(bDryRun), m_bProbe(bProbe) {}

    // After a round whose link held: heard holds the round's replies. False
    // when the link failed while putting cameras back (already named).
    bool OnRound(CommandContext& context, const std::vector<CameraRecord>& heard, long long nNowMs,
                 const std::function<void(const KeepEvent&)>& emit);

private:
    bool PutBack(CommandContext& context, const std::vector<CameraRecord>& heard, const std::vector<Drift>& drifts,
                 const std::function<void(const KeepEvent&)>& emit);

    std::vector<PlanLine> m_plan;
    CPlanKeeper m_keeper;
    bool m_bDryRun;
    bool m_bProbe;
};

}  // namespace kestrova::cli
