#include "setbatch.h"

#include "addressplan.h"
#include "recordoutput.h"
#include "recordtexts.h"
#include "safetext.h"
#include "settingsrules.h"

#include <cstring>
#include <ctime>
#include <unordered_map>

namespace kestrova::cli {

const char* SetOutcomeText(SetOutcome outcome)
{
    switch (outcome) {
    case SET_PLANNED: return "planned";
    case SET_REFUSED: return "refused";
    case SET_NOT_FOUND: return "not found";
    case SET_NOT_SENT: return "not sent";
    case SET_SENT: return "sent";
    case SET_VERIFIED: return "verified";
    case SET_NOT_APPLIED: return "not applied";
    case SET_NO_ANSWER: return "no answer";
    case SET_NOT_YET: return "not yet answered";
    case SET_LINK_FAILED: return "unknown: the link failed";
    }
    return "";
}

void MatchJobs(const std::vector<CameraRecord>& cameras, std::vector<SetJob>* pJobs)
{
    std::unordered_map<uint64_t, const CameraRecord*> first;
    for (const CameraRecord& camera : cameras)
        first.emplace(CameraMacKey(camera.mac), &camera);
    for (SetJob& job : *pJobs) {
        auto it = first.find(CameraMacKey(job.mac));
        job.bFound = it != first.end();
        if (!job.bFound) {
            job.outcome = SET_NOT_FOUND;
            continue;
        }
        job.camera = *it->second;
        job.sent = BuildSetRecord(job.camera, job.change);
    }
}

std::vector<std::string> CheckJobs(const std::vector<SetJob>& jobs, std::vector<std::string>* pWarnings)
{
    std::vector<std::string> messages;
    for (const SetJob& job : jobs) {
        if (!job.bFound)
            continue;
        const std::string who = FormatMacColons(job.mac) + ": ";
        std::string warning;
        std::string message = CheckSetNetworkRecord(job.sent);
        if (message.empty())
            message = CheckRecordAddresses(job.sent, job.change, &warning);
        if (message.empty() && job.change.addressMode == ADDRESS_PPPOE && job.sent.userName[0] == '\0')
            message = "switching to PPPoE needs a user name (--pppoe-user, or the plan's pppoe_user column)";
        if (!message.empty())
            messages.push_back(who + message);
        else if (!warning.empty() && pWarnings != nullptr)
            pWarnings->push_back(who + warning);
    }
    return messages;
}

namespace {

std::string UtcClock(std::time_t when)
{
    char text[16] = {};
    std::tm* pTime = std::gmtime(&when);
    if (pTime != nullptr)
        std::strftime(text, sizeof(text), "%H:%M:%SZ", pTime);
    return text;
}

std::string Seconds(Clock::duration d)
{
    long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    return std::to_string(ms / 1000) + "." + std::to_string((ms % 1000) / 100) + " s";
}

// What verification knows of one camera that has not yet reported the new values.
struct Pending {
    SetJob* pJob = nullptr;
    Clock::time_point sentAt;
    bool bHeard = false;
    int nLastRound = 0;  // the round of discovery it last answered
    Clock::time_point lastHeard;
    std::time_t lastHeardUtc = 0;
    std::string lastReport;  // the fields that differed then
};

std::string LastHeardText(const Pending& p)
{
    return "last heard " + UtcClock(p.lastHeardUtc) + ", " + Seconds(p.lastHeard - p.sentAt) +
           " after the set, reporting " + p.lastReport;
}

// Asks again until every camera reports its request's values, the time is
// up, the link fails or the stop request comes; then gives every pending job
// its outcome. A camera counts as still answering when it answered one of
// the last two rounds (the last may be cut short by the deadline, and a
// reply may come in the round after its request); counted in rounds, not in
// time, so a busy machine does not turn one into the other. One that
// answered with its old values and then fell silent (a restart that outlasts
// the wait) is "no answer", with when it was last heard and what it said.
BatchEnd Verify(CCameraSession& session, std::vector<Pending>& pending, int nTimeoutMs, int nRoundMs,
                CProgress& progress)
{
    std::unordered_map<uint64_t, Pending*> byMac;
    for (Pending& p : pending)
        byMac.emplace(CameraMacKey(p.pJob->mac), &p);
    size_t nTotal = byMac.size();
    size_t nVerified = 0;
    int nRound = 0;
    Clock::time_point deadline = session.Now() + std::chrono::milliseconds(nTimeoutMs);
    auto onReply = [&](const CameraRecord& reply) {
        auto it = byMac.find(CameraMacKey(reply.mac));
        if (it == byMac.end())
            return true;
        Pending& p = *it->second;
        std::vector<std::string> fields = Mismatches(reply, p.pJob->sent, p.pJob->change);
        if (fields.empty()) {
            p.pJob->outcome = SET_VERIFIED;
            p.pJob->detail.clear();
            byMac.erase(it);
            ++nVerified;
        } else {
            p.bHeard = true;
            p.nLastRound = nRound;
            p.lastHeard = session.Now();
            p.lastHeardUtc = std::time(nullptr);
            p.lastReport.clear();
            for (size_t i = 0; i < fields.size(); ++i)
                p.lastReport += (i > 0 ? ", " : "") + fields[i];
        }
        return !byMac.empty();
    };
    BatchEnd end = BATCH_DONE;
    while (!byMac.empty() && session.Now() < deadline) {
        if (session.Stopped()) {
            end = BATCH_STOPPED;
            break;
        }
        progress.Show("verifying: " + std::to_string(nVerified) + "/" + std::to_string(nTotal) + " verified, " +
                      std::to_string(session.MillisecondsLeft(deadline) / 1000) + " s left");
        if (!session.SendDiscovery()) {
            end = BATCH_LINK_FAILED;
            break;
        }
        ++nRound;
        Clock::time_point roundEnd = session.Now() + std::chrono::milliseconds(nRoundMs);
        if (!session.Collect(roundEnd < deadline ? roundEnd : deadline, onReply)) {
            end = BATCH_LINK_FAILED;
            break;
        }
    }
    if (end == BATCH_DONE && !byMac.empty() && session.Stopped())
        end = BATCH_STOPPED;
    for (auto& entry : byMac) {
        Pending& p = *entry.second;
        SetJob& job = *p.pJob;
        if (end == BATCH_LINK_FAILED) {
            job.outcome = SET_LINK_FAILED;
            job.detail.clear();
        } else if (end == BATCH_STOPPED) {
            job.outcome = SET_NOT_YET;
            job.detail = p.bHeard ? LastHeardText(p) : std::string();
        } else if (p.bHeard && p.nLastRound >= nRound - 1) {
            job.outcome = SET_NOT_APPLIED;
            job.detail = p.lastReport;
        } else {
            job.outcome = SET_NO_ANSWER;
            job.detail = p.bHeard ? LastHeardText(p) : std::string();
        }
    }
    return end;
}

}  // namespace

BatchEnd RunJobs(CCameraSession& session, std::vector<SetJob>* pJobs, bool bVerify, int nTimeoutMs, int nRoundMs,
                 CProgress& progress)
{
    std::vector<Pending> sent;
    size_t nFound = 0;
    for (const SetJob& job : *pJobs)
        nFound += job.bFound ? 1 : 0;
    sent.reserve(nFound);
    BatchEnd end = BATCH_DONE;
    for (SetJob& job : *pJobs) {
        if (!job.bFound)
            continue;
        if (end == BATCH_DONE && session.Stopped())
            end = BATCH_STOPPED;
        if (end != BATCH_DONE) {
            job.outcome = SET_NOT_SENT;
            job.detail = end == BATCH_STOPPED ? "stopped before it was sent" : "the link failed before it was sent";
            continue;
        }
        progress.Show("[" + std::to_string(sent.size() + 1) + "/" + std::to_string(nFound) + "] " +
                      FormatMacColons(job.mac) + ": sending");
        if (!session.SendSetNetwork(job.sent)) {
            job.outcome = SET_NOT_SENT;
            job.detail = "the link failed";
            end = BATCH_LINK_FAILED;
            continue;
        }
        job.outcome = SET_SENT;
        Pending p;
        p.pJob = &job;
        p.sentAt = session.Now();
        sent.push_back(p);
    }
    if (bVerify && !sent.empty()) {
        if (end == BATCH_DONE) {
            end = Verify(session, sent, nTimeoutMs, nRoundMs, progress);
        } else {
            // Sent, but the batch ended before anyone could ask again.
            for (Pending& p : sent)
                p.pJob->outcome = end == BATCH_STOPPED ? SET_NOT_YET : SET_LINK_FAILED;
        }
    }
    progress.Finish();
    return end;
}

std::string ResultLine(const SetJob& job)
{
    std::string line = FormatMacColons(job.mac) + "  ";
    line += job.bFound ? FormatIPv4(job.sent.ip) : std::string("-");
    line += std::string("  ") + SetOutcomeText(job.outcome);
    if (!job.detail.empty())
        line += ": " + job.detail;
    return SafeText(line);  // the detail quotes names the cameras sent
}

void PrintResults(std::ostream& out, const std::vector<SetJob>& jobs, OutputFormat format, bool bTerminal)
{
    if (format == FORMAT_TABLE) {
        std::string text;
        for (const SetJob& job : jobs)
            text += ResultLine(job) + "\n";
        out << text;
        return;
    }
    TextTable table;
    table.header = {"mac", "ip", "result", "detail"};
    for (const SetJob& job : jobs) {
        table.rows.push_back({FormatMacColons(job.mac), job.bFound ? FormatIPv4(job.sent.ip) : std::string(),
                              SetOutcomeText(job.outcome), job.detail});
    }
    PrintTable(out, table, format, bTerminal);
}

void WriteReport(std::ostream& out, const std::vector<SetJob>& jobs)
{
    PrintResults(out, jobs, FORMAT_CSV);
}

int JobsExitCode(const std::vector<SetJob>& jobs)
{
    size_t nDone = 0;
    for (const SetJob& job : jobs)
        nDone += job.outcome == SET_VERIFIED || job.outcome == SET_SENT ? 1 : 0;
    if (nDone == 0)
        return 1;
    return nDone == jobs.size() ? 0 : 3;
}

}  // namespace kestrova::cli
