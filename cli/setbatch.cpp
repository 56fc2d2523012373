#include "setbatch.h"

#include "addressplan.h"
#include "optionwords.h"
#include "recordoutput.h"
#include "recordtexts.h"
#include "safetext.h"
#include "settingsrules.h"
#include "statustable.h"

#include <algorithm>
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

namespace {

// One field of the request as the user names it.
struct GivenField {
    const char* pszWhat;    // as a refusal names it
    const char* pszOption;  // set's option (and assign's, where it has one)
    const char* pszCell;    // the plan's column; null: no column sets it
};

const GivenField FIELD_WORDS[] = {
    {"the address", "--ip", "ip"},
    {"the mask", "--mask", "mask"},
    {"the gateway", "--gateway", "gateway"},
    {"the first name server", "--dns", "dns1"},
    {"the second name server", "--dns", "dns2"},
    {"the third name server", "--dns", "dns3"},
    {"the port", "--port", "port"},
    {"the second port", nullptr, nullptr},
    {"the name", "--name", "name"},
    {"the PPPoE user name", "--pppoe-user", "pppoe_user"},
    {"the PPPoE password", "--pppoe-password-file", nullptr},
};
enum { F_IP, F_MASK, F_GATEWAY, F_DNS1, F_DNS2, F_DNS3, F_PORT, F_PORT2, F_NAME, F_USER, F_PASSWORD, F_COUNT };

// "a", "a and b", "a, b and c"
std::string Listed(const std::vector<std::string>& items)
{
    std::string text;
    for (size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return text;
}

// "give --port", "give it in the plan's port column", "give --port with
// kestrova-cli set"; a field no option sets says so.
std::string GiveText(const std::vector<int>& fields, GiveHint hint)
{
    std::vector<std::string> options, cells, none;
    for (int f : fields) {
        const GivenField& w = FIELD_WORDS[f];
        if (w.pszOption == nullptr) {
            none.push_back(w.pszWhat);
            continue;
        }
        std::string option = w.pszOption;
        if (hint == GIVE_PLAN_CELLS && w.pszCell != nullptr)
            cells.push_back(w.pszCell);
        else if (std::find(options.begin(), options.end(), option) == options.end())
            options.push_back(option);
    }
    std::vector<std::string> parts;
    if (!cells.empty())
        parts.push_back("fill the plan's " + Listed(cells) + (cells.size() == 1 ? " cell" : " cells"));
    if (!options.empty())
        parts.push_back("give " + Listed(options) + (hint == GIVE_WITH_SET ? " with kestrova-cli set" : ""));
    std::string text = Listed(parts);
    if (!none.empty())
        text += std::string(text.empty() ? "" : "; ") + Listed(none) + " cannot be given";
    return text;
}

// The fields the camera's discovery reply did not carry whole and the
// change does not give: sending the record's zeros or cut text would
// overwrite what the camera has.
std::string LackingRefusal(const SetJob& job, GiveHint hint)
{
    static const struct { uint32_t bit; int field; } LACKS[] = {
        {REPLY_LACKS_IP, F_IP},       {REPLY_LACKS_MASK, F_MASK}, {REPLY_LACKS_GATEWAY, F_GATEWAY},
        {REPLY_LACKS_DNS1, F_DNS1},   {REPLY_LACKS_DNS2, F_DNS2}, {REPLY_LACKS_DNS3, F_DNS3},
        {REPLY_LACKS_PORT1, F_PORT},  {REPLY_LACKS_PORT2, F_PORT2}, {REPLY_LACKS_NAME, F_NAME},
        {REPLY_LACKS_USER, F_USER},   {REPLY_LACKS_PASSWORD, F_PASSWORD},
    };
    const uint32_t lacks = LackingFieldsSentBack(job.camera, job.change);
    std::vector<int> missing;
    std::vector<std::string> names;
    for (const auto& entry : LACKS) {
        if ((lacks & entry.bit) != 0) {
            missing.push_back(entry.field);
            names.push_back(FIELD_WORDS[entry.field].pszWhat);
        }
    }
    if (!missing.empty())
        return "its discovery reply was cut short: " + Listed(names) + (names.size() == 1 ? " was" : " were") +
               " not received; " + GiveText(missing, hint);
    std::vector<int> cut;
    if ((lacks & REPLY_NAME_CUT) != 0)
        cut.push_back(F_NAME);
    if ((lacks & REPLY_USER_CUT) != 0)
        cut.push_back(F_USER);
    if (cut.empty())
        return std::string();
    std::vector<std::string> what;
    for (int f : cut)
        what.push_back(FIELD_WORDS[f].pszWhat);
    return "the camera reports " + Listed(what) + " 33 bytes long, more than a request carries back; " +
           GiveText(cut, hint);
}

}  // namespace

std::vector<std::string> ReplyLacksNotes(uint32_t lacks)
{
    std::vector<std::string> notes;
    SetJob none;
    none.camera.replyLacks = lacks & ~uint32_t(REPLY_NAME_CUT | REPLY_USER_CUT);
    std::string missing = LackingRefusal(none, GIVE_OPTIONS);
    if (!missing.empty())
        notes.push_back(missing.substr(0, missing.find("; ")));
    if ((lacks & REPLY_NAME_CUT) != 0)
        notes.push_back("its name is 33 bytes long; the first 32 are shown");
    if ((lacks & REPLY_USER_CUT) != 0)
        notes.push_back("its PPPoE user name is 33 bytes long; the first 32 are shown");
    return notes;
}

namespace {

// The words of the batch's messages: the plan's columns for a plan, the
// options otherwise.
Words WordsOf(GiveHint hint)
{
    return hint == GIVE_PLAN_CELLS ? Words::PLAN : Words::OPTIONS;
}

// "--ip: 10.0.0.0 is the network address of 10.0.0.0/24."
std::string FieldMessage(SettingField field, GiveHint hint, const std::string& what)
{
    return Worded(FieldProblem{field, what}, WordsOf(hint));
}

// Under DHCP or PPPoE the camera does not take a fixed address: one given
// there (other than the one it has) would be sent and never used.
std::string AddressUnderDynamicMode(const SetJob& job, GiveHint hint)
{
    const NetworkChange& c = job.change;
    int mode = c.addressMode != 0 ? c.addressMode : AddressModeOfStatus(job.camera.currentStatus);
    if (mode != ADDRESS_DHCP && mode != ADDRESS_PPPOE)
        return std::string();
    SettingField field = SettingField::NONE;
    if (c.hasIp && std::memcmp(c.ip, job.camera.ip, 4) != 0)
        field = SettingField::IP_ADDRESS;
    else if (c.hasMask && std::memcmp(c.mask, job.camera.netMask, 4) != 0)
        field = SettingField::NET_MASK;
    else if (c.hasGateway && std::memcmp(c.gateway, job.camera.gateway, 4) != 0)
        field = SettingField::GATEWAY;
    if (field == SettingField::NONE)
        return std::string();
    const bool bCameras = c.addressMode == 0;
    std::string how = mode == ADDRESS_DHCP ? "DHCP" : "PPPoE";
    return FieldMessage(field, hint,
                        (bCameras ? "the camera uses " + how + ", which gives it its address"
                                  : "under " + how + " the camera is given its address") +
                            (hint == GIVE_PLAN_CELLS ? "; give the line mode static to set a fixed one"
                                                     : "; add --static to set a fixed one"));
}

// The address, mask and gateway the request carries, each judged as the
// user's where the change gives it and as the camera's own otherwise: a
// rule only the camera's own value breaks refuses that camera, naming what
// to give; one the user's value breaks is bad input. *pUsage or *pRefusal.
void CheckAddresses(const SetJob& job, GiveHint hint, std::string* pUsage, std::string* pRefusal,
                    std::string* pWarning)
{
    const NetworkChange& c = job.change;
    if (!c.hasIp && !c.hasMask && !c.hasGateway)
        return;
    const CameraRecord& r = job.sent;
    uint32_t ip = AddressValue(r.ip), mask = AddressValue(r.netMask), gateway = AddressValue(r.gateway);
    if (!c.hasMask) {
        if (NetMaskReason(mask) != AddressReason::NONE) {
            *pRefusal = "the camera reports the mask " + AddressText(mask) + ", which cannot judge the new address; " +
                        GiveText({F_MASK}, hint);
            return;
        }
    }
    AddressReason reason = HostAddressReason(ip, mask);
    if (reason != AddressReason::NONE) {
        if (c.hasIp)
            *pUsage = FieldMessage(SettingField::IP_ADDRESS, hint, ReasonText(reason, ip, mask) + ".");
        else
            *pRefusal = "under the new mask the camera's address " + ReasonText(reason, ip, mask) + "; " +
                        GiveText({F_IP}, hint);
        return;
    }
    if (gateway != 0 && gateway == ip) {
        // Whichever of the two the user gave is the one to name.
        if (c.hasIp && !c.hasGateway)
            *pUsage = FieldMessage(SettingField::IP_ADDRESS, hint, AddressText(ip) + " is the camera's gateway.");
        else
            *pUsage = FieldMessage(SettingField::GATEWAY, hint, AddressText(gateway) + " is the camera's own address.");
        return;
    }
    reason = GatewayProblem(gateway, mask, ip);
    if (reason != AddressReason::NONE) {
        if (c.hasGateway)
            *pUsage = FieldMessage(SettingField::GATEWAY, hint, ReasonText(reason, gateway, mask) + ".");
        else
            *pRefusal = "the camera's gateway " + ReasonText(reason, gateway, mask) + " under the new address; " +
                        GiveText({F_GATEWAY}, hint);
        return;
    }
    if (gateway != 0 && (gateway & mask) != (ip & mask))
        *pWarning = "the gateway " + AddressText(gateway) + " is outside the subnet " + SubnetText(ip, mask) +
                    " of " + AddressText(ip);
}

}  // namespace

std::vector<BrokenJob> CheckJobs(std::vector<SetJob>* pJobs, GiveHint hint, std::vector<std::string>* pWarnings)
{
    std::vector<BrokenJob> broken;
    for (size_t i = 0; i < pJobs->size(); ++i) {
        SetJob& job = (*pJobs)[i];
        if (!job.bFound || job.outcome == SET_REFUSED)
            continue;
        std::string usage = AddressUnderDynamicMode(job, hint);
        std::string refusal, warning;
        if (usage.empty())
            CheckAddresses(job, hint, &usage, &refusal, &warning);
        if (usage.empty() && refusal.empty() && job.change.addressMode == ADDRESS_PPPOE &&
            job.sent.userName[0] == '\0' && (job.camera.replyLacks & REPLY_LACKS_USER) == 0)
            usage = "switching to PPPoE needs a user name (--pppoe-user, or the plan's pppoe_user column)";
        if (!usage.empty()) {
            broken.push_back(BrokenJob{i, usage});
            continue;
        }
        if (refusal.empty())
            refusal = LackingRefusal(job, hint);
        // The camera's own port, sent back, must be one a camera can serve on.
        if (refusal.empty() && !job.change.hasPort && (job.sent.port1 < 1 || job.sent.port1 > 65535))
            refusal = "the camera reports port " + std::to_string(job.sent.port1) + ", " + GiveText({F_PORT}, hint);
        if (!refusal.empty()) {
            job.outcome = SET_REFUSED;
            job.detail = refusal;
        } else if (!warning.empty() && pWarnings != nullptr) {
            pWarnings->push_back(FormatMacColons(job.mac) + ": " + warning);
        }
    }
    return broken;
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
    CSetVerification check;  // the request and its answers, shared with the window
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
// its outcome. What an answer or a silence means is CSetVerification's (the
// window verifies through it too). One that answered with its old values and
// then fell silent (a restart that outlasts the wait) is "no answer", with
// when it was last heard and what it said.
BatchEnd Verify(CCameraSession& session, std::vector<Pending>& pending, int nTimeoutMs, int nRoundMs,
                CProgress& progress)
{
    std::unordered_map<uint64_t, Pending*> byMac;
    for (Pending& p : pending)
        byMac.emplace(CameraMacKey(p.pJob->mac), &p);
    size_t nTotal = byMac.size();
    size_t nVerified = 0;
    Clock::time_point deadline = session.Now() + std::chrono::milliseconds(nTimeoutMs);
    auto onReply = [&](const CameraRecord& reply) {
        auto it = byMac.find(CameraMacKey(reply.mac));
        if (it == byMac.end())
            return true;
        Pending& p = *it->second;
        p.pJob->bReported = true;
        p.pJob->reported = reply;
        p.check.Take(reply);
        if (p.check.IsApplied()) {
            p.pJob->outcome = SET_VERIFIED;
            p.pJob->detail.clear();
            byMac.erase(it);
            ++nVerified;
        } else {
            p.lastHeard = session.Now();
            p.lastHeardUtc = std::time(nullptr);
            p.lastReport.clear();
            const std::vector<FieldDifference>& fields = p.check.Differences();
            for (size_t i = 0; i < fields.size(); ++i)
                p.lastReport += (i > 0 ? ", " : "") + DifferenceWords(fields[i]);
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
        for (auto& entry : byMac)
            entry.second->check.NewRound();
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
            job.detail = p.check.IsHeard() ? LastHeardText(p) : std::string();
        } else if (p.check.OutcomeAtDeadline() == VERIFY_NOT_APPLIED) {
            job.outcome = SET_NOT_APPLIED;
            job.detail = p.lastReport;
        } else {
            job.outcome = SET_NO_ANSWER;
            job.detail = p.check.IsHeard() ? LastHeardText(p) : std::string();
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
        nFound += job.bFound && job.outcome != SET_REFUSED ? 1 : 0;
    sent.reserve(nFound);
    BatchEnd end = BATCH_DONE;
    for (SetJob& job : *pJobs) {
        if (!job.bFound || job.outcome == SET_REFUSED)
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
        p.check = CSetVerification(job.sent, job.change);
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
    table.header = {"mac", "ip", "result", "detail", "wanted_ip"};
    for (const SetJob& job : jobs) {
        // A camera that did not take its new address is still at its old
        // one: ip says where it is, wanted_ip what it was asked to take.
        const unsigned char* pAt = job.outcome == SET_VERIFIED ? job.sent.ip
                                   : job.bReported             ? job.reported.ip
                                                               : job.camera.ip;
        std::string ip = job.bFound ? FormatIPv4(pAt) : std::string();
        table.rows.push_back({FormatMacColons(job.mac), ip, SetOutcomeText(job.outcome), job.detail,
                              job.bFound ? FormatIPv4(job.sent.ip) : std::string()});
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
