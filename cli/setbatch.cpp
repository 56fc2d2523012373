#include "setbatch.h"

#include "console.h"
#include "recordoutput.h"
#include "recordtexts.h"
#include "safetext.h"
#include "settingsrules.h"

#include <cstring>
#include <unordered_map>

const char* SetOutcomeText(SetOutcome outcome)
{
    switch (outcome) {
    case SET_PLANNED: return "planned";
    case SET_NOT_FOUND: return "not found";
    case SET_SEND_FAILED: return "send failed";
    case SET_SENT: return "sent";
    case SET_VERIFIED: return "verified";
    case SET_NOT_APPLIED: return "not applied";
    case SET_NO_ANSWER: return "no answer";
    }
    return "";
}

void MatchJobs(const std::vector<CameraRecord>& cameras, const unsigned char nameServer[4], std::vector<SetJob>* pJobs)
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
        job.sent = BuildSetRecord(job.camera, job.change, nameServer);
    }
}

std::vector<std::string> CheckJobs(const std::vector<SetJob>& jobs)
{
    std::vector<std::string> messages;
    for (const SetJob& job : jobs) {
        if (!job.bFound)
            continue;
        std::string message = CheckSetNetworkRecord(job.sent);
        if (!message.empty())
            messages.push_back(FormatMacColons(job.mac) + ": " + message);
    }
    return messages;
}

namespace {

void Verify(CCameraSession& session, std::vector<SetJob*>& pending, int nTimeoutMs, int nRoundMs, CProgress& progress)
{
    std::unordered_map<uint64_t, SetJob*> byMac;
    for (SetJob* pJob : pending) {
        pJob->outcome = SET_NO_ANSWER;
        byMac.emplace(CameraMacKey(pJob->mac), pJob);
    }
    size_t nTotal = byMac.size();
    size_t nVerified = 0;
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(nTimeoutMs);
    auto onReply = [&](const CameraRecord& reply) {
        auto it = byMac.find(CameraMacKey(reply.mac));
        if (it == byMac.end())
            return true;
        SetJob& job = *it->second;
        std::vector<std::string> fields = Mismatches(reply, job.sent, job.change);
        if (fields.empty()) {
            job.outcome = SET_VERIFIED;
            job.detail.clear();
            byMac.erase(it);
            ++nVerified;
        } else {
            job.outcome = SET_NOT_APPLIED;
            job.detail.clear();
            for (size_t i = 0; i < fields.size(); ++i)
                job.detail += (i > 0 ? ", " : "") + fields[i];
        }
        return !byMac.empty();
    };
    while (!byMac.empty() && !StopRequested() && Clock::now() < deadline) {
        progress.Show("verifying: " + std::to_string(nVerified) + "/" + std::to_string(nTotal) + " verified, " +
                      std::to_string(MillisecondsLeft(deadline) / 1000) + " s left");
        if (!session.SendDiscovery())
            break;
        Clock::time_point roundEnd = Clock::now() + std::chrono::milliseconds(nRoundMs);
        if (!session.Collect(roundEnd < deadline ? roundEnd : deadline, onReply))
            break;
    }
}

}  // namespace

bool RunJobs(CCameraSession& session, std::vector<SetJob>* pJobs, bool bVerify, int nTimeoutMs, int nRoundMs,
             CProgress& progress)
{
    std::vector<SetJob*> sent;
    size_t nFound = 0;
    for (const SetJob& job : *pJobs)
        nFound += job.bFound ? 1 : 0;
    bool bLinkOk = true;
    for (SetJob& job : *pJobs) {
        if (!job.bFound)
            continue;
        progress.Show("[" + std::to_string(sent.size() + 1) + "/" + std::to_string(nFound) + "] " +
                      FormatMacColons(job.mac) + ": sending");
        if (!session.SendSetNetwork(job.sent)) {
            job.outcome = SET_SEND_FAILED;
            bLinkOk = false;
            continue;
        }
        job.outcome = SET_SENT;
        sent.push_back(&job);
    }
    if (bVerify && !sent.empty())
        Verify(session, sent, nTimeoutMs, nRoundMs, progress);
    progress.Finish();
    return bLinkOk;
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

void WriteReport(std::ostream& out, const std::vector<SetJob>& jobs)
{
    out << "mac,ip,result,detail\n";
    for (const SetJob& job : jobs) {
        out << FormatMacColons(job.mac) << "," << (job.bFound ? FormatIPv4(job.sent.ip) : std::string()) << ","
            << SetOutcomeText(job.outcome) << "," << CsvCell(job.detail) << "\n";
    }
}

int JobsExitCode(const std::vector<SetJob>& jobs)
{
    bool bAnyFound = false;
    bool bAllDone = true;
    for (const SetJob& job : jobs) {
        bAnyFound = bAnyFound || job.bFound;
        if (job.outcome != SET_VERIFIED && job.outcome != SET_SENT)
            bAllDone = false;
    }
    if (!bAnyFound)
        return 1;
    return bAllDone ? 0 : 3;
}
