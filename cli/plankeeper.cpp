/*
 * Finds cameras that differ from their plan lines and paces putting them back. FindDrift matches a
 * round's records to the plan by MAC key. The keeper then remembers, per key, the fields last said
 * and the time last tried, independently of each other.
 */
#include "plankeeper.h"

#include "camerasession.h"
#include "networkchange.h"
#include "setnetwork.h"

#include <unordered_map>

namespace kestrova::cli {

std::vector<std::string> DriftFields(const CameraRecord& camera, const PlanLine& line)
{
    CameraRecord wanted = BuildSetRecord(camera, line.change);
    return Mismatches(camera, wanted, line.change);
}

std::vector<Drift> FindDrift(const std::vector<PlanLine>& plan, const std::vector<CameraRecord>& heard)
{
    std::unordered_map<uint64_t, const CameraRecord*> first;
    // emplace leaves an existing key alone, so a later record of the same MAC is ignored.
    for (const CameraRecord& record : heard)
        first.emplace(CameraMacKey(record.mac), &record);
    std::vector<Drift> drifts;
    for (const PlanLine& line : plan) {
        auto it = first.find(CameraMacKey(line.mac));
        if (it == first.end())
            continue;
        std::vector<std::string> fields = DriftFields(*it->second, line);
        // The drift points into plan, which must outlive it; the record is copied.
        if (!fields.empty())
            drifts.push_back(Drift{&line, *it->second, fields});
    }
    return drifts;
}

bool CPlanKeeper::IsNews(const Drift& drift)
{
    uint64_t key = CameraMacKey(drift.pLine->mac);
    auto it = m_said.find(key);
    if (it != m_said.end() && it->second == drift.fields)
        return false;
    m_said[key] = drift.fields;
    return true;
}

std::vector<Drift> CPlanKeeper::TakeAttempts(const std::vector<Drift>& drifts, long long nNowMs)
{
    std::vector<Drift> attempts;
    for (const Drift& drift : drifts) {
        if (static_cast<int>(attempts.size()) >= m_nAtOnce)
            break;
        uint64_t key = CameraMacKey(drift.pLine->mac);
        auto it = m_lastAttemptMs.find(key);
        // With m_nEveryMs 60000 and an attempt at 1000, 60999 still waits and 61000 goes.
        if (it != m_lastAttemptMs.end() && nNowMs - it->second < m_nEveryMs)
            continue;
        // Only cameras taken are stamped; those beyond m_nAtOnce stay due.
        m_lastAttemptMs[key] = nNowMs;
        attempts.push_back(drift);
    }
    return attempts;
}

}  // namespace kestrova::cli
