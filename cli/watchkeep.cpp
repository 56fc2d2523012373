/*
 * Compares each round's replies with the plan, emits an event for drift that counts as news, and
 * sends plan values back to the cameras whose turn has come. OnRound finds the drift and lets
 * m_keeper decide what is news and what may be attempted now; PutBack takes those attempts through
 * address check, rule check, sending and outcome. All results leave through the emit callback as
 * KeepEvents, which the two formatting functions turn into one line of text or JSON. A false
 * return means the link failed, not that a camera refused.
 */
#include "watchkeep.h"

#include "camerasession.h"
#include "networkchange.h"
#include "progress.h"
#include "recordtexts.h"
#include "safetext.h"
#include "setbatch.h"
#include "arpprobe.h"
#include "setcommon.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <unordered_set>

namespace kestrova::cli {

std::string KeepEventText(const KeepEvent& event, const std::string& time)
{
    std::string line = time + " " + event.kind + " " + FormatMacColons(event.mac);
    // Fields are joined after the MAC with "; ", so two fields a and b give " a; b". A detail
    // follows after a blank.
    for (size_t i = 0; i < event.fields.size(); ++i)
        line += (i == 0 ? " " : "; ") + event.fields[i];
    if (!event.detail.empty())
        line += " " + event.detail;
    // The fields quote camera names: one event, one line.
    return SafeText(line);
}

std::string KeepEventJson(const KeepEvent& event, const std::string& time)
{
    nlohmann::ordered_json object;
    object["time"] = time;
    object["event"] = event.kind;
    object["mac"] = FormatMacColons(event.mac);
    // Empty fields and detail are left out of the object, so a reader must not expect both keys in
    // every event.
    if (!event.fields.empty())
        object["fields"] = event.fields;
    if (!event.detail.empty())
        object["detail"] = event.detail;
    // The replace handler puts a replacement character where a text is not valid UTF-8; the
    // library's default would throw on such a camera name.
    return InertJson(object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

bool CWatchKeep::OnRound(CommandContext& context, const std::vector<CameraRecord>& heard, long long nNowMs,
                         const std::function<void(const KeepEvent&)>& emit)
{
    std::vector<Drift> drifts = FindDrift(m_plan, heard);
    // MAC keys of the cameras that differ from the plan this round, news or not, so that the loop
    // over heard can tell who matches.
    std::unordered_set<uint64_t> drifting;
    for (const Drift& drift : drifts) {
        drifting.insert(CameraMacKey(drift.pLine->mac));
        // IsNews only gates the event. A drift already told still goes to TakeAttempts below.
        if (m_keeper.IsNews(drift)) {
            KeepEvent event;
            event.kind = "drift";
            std::memcpy(event.mac, drift.pLine->mac, 6);
            event.fields = drift.fields;
            emit(event);
        }
    }
    // Only cameras heard this round are reported as planned. A silent camera is in neither list,
    // and its silence must not pass for a return to the plan.
    for (const CameraRecord& record : heard) {
        if (drifting.count(CameraMacKey(record.mac)) == 0)
            m_keeper.AsPlanned(CameraMacKey(record.mac));
    }
    std::vector<Drift> attempts = m_keeper.TakeAttempts(drifts, nNowMs);
    if (attempts.empty())
        return true;
    return PutBack(context, heard, attempts, emit);
}

bool CWatchKeep::PutBack(CommandContext& context, const std::vector<CameraRecord>& heard,
                         const std::vector<Drift>& drifts, const std::function<void(const KeepEvent&)>& emit)
{
    auto say = [&](const Drift& drift, const std::string& detail, const char* pszKind = "keep") {
        KeepEvent event;
        event.kind = pszKind;
        std::memcpy(event.mac, drift.pLine->mac, 6);
        event.detail = detail;
        emit(event);
    };
    std::vector<SetJob> jobs;
    for (const Drift& drift : drifts) {
        const NetworkChange& change = drift.pLine->change;
        // Kept to leave the camera itself out of the holders: one heard at two addresses would
        // otherwise conflict with itself.
        uint64_t self = CameraMacKey(drift.pLine->mac);
        // A planned address that another station holds now would make two
        // hosts of one: nothing is sent, the conflict is said.
        if (change.hasIp && std::memcmp(change.ip, drift.camera.ip, 4) != 0) {
            uint32_t address = AddressValue(change.ip);
            std::vector<uint64_t> holders;
            for (const CameraRecord& other : heard) {
                if (CameraMacKey(other.mac) != self && AddressValue(other.ip) == address)
                    holders.push_back(CameraMacKey(other.mac));
            }
            // ARP is asked only when no reply showed a holder. A dry run does not probe, so it
            // names only conflicts visible among the heard cameras.
            if (holders.empty() && m_bProbe && !m_bDryRun) {
                ArpHolders arp;
                ArpProbeStatus status = ProbeHolders(context, {address}, &arp);
                if (status == ARP_PROBE_LINK_FAILED)
                    return false;
                // A stop is no link failure, hence true. The jobs gathered so far are dropped and
                // nothing is sent.
                if (status == ARP_PROBE_STOPPED)
                    return true;
                holders = OtherHolders(arp, address, self);
            }
            if (!holders.empty()) {
                say(drift, "ip=" + FormatIPv4(change.ip) + " is held by " + MacKeysText(holders) + "; nothing was sent",
                    "conflict");
                // Leaves out this camera alone; the others of the round go on.
                continue;
            }
        }
        SetJob job;
        std::memcpy(job.mac, drift.pLine->mac, 6);
        job.change = change;
        jobs.push_back(job);
    }
    if (jobs.empty())
        return true;
    MatchJobs(heard, &jobs);
    std::vector<BrokenJob> broken = CheckJobs(&jobs, GIVE_PLAN_CELLS);
    if (!broken.empty()) {
        // The plan line breaks a rule for this camera as it is now: say so
        // and send none of this round's.
        for (const SetJob& job : jobs) {
            for (const Drift& drift : drifts) {
                if (CameraMacKey(drift.pLine->mac) == CameraMacKey(job.mac))
                    say(drift, "refused: " + broken.front().message);
            }
        }
        return true;
    }
    // Placed after the conflict and rule checks, so a dry run reports their refusals too, and
    // before RunJobs, so no set goes out.
    if (m_bDryRun) {
        for (const SetJob& job : jobs) {
            for (const Drift& drift : drifts) {
                if (CameraMacKey(drift.pLine->mac) != CameraMacKey(job.mac))
                    continue;
                if (job.outcome == SET_REFUSED)  // its own values cannot go back as they are
                    say(drift, "refused: " + job.detail);
                else
                    say(drift, "not sent (dry run): would send line " + std::to_string(drift.pLine->nLine));
            }
        }
        return true;
    }
    CProgress progress;
    BatchEnd end = RunJobs(*context.session, &jobs, true, 60000, context.env.nVerifyRoundMs, progress);
    // Outcomes are told before the link result is looked at, so a batch cut short still reports
    // what became of each camera.
    for (const SetJob& job : jobs) {
        for (const Drift& drift : drifts) {
            if (CameraMacKey(drift.pLine->mac) == CameraMacKey(job.mac))
                say(drift, std::string(SetOutcomeText(job.outcome)) + (job.detail.empty() ? "" : ": " + job.detail));
        }
    }
    if (end == BATCH_LINK_FAILED) {
        context.LinkFailed();
        return false;
    }
    return true;
}

}  // namespace kestrova::cli
