// set, assign and apply: the commands that send set-network requests.
#include "commands.h"
#include "planfile.h"
#include "recordtexts.h"
#include "safetext.h"
#include "setbatch.h"
#include "settingsrules.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace {

int Millis(double seconds)
{
    if (seconds <= 0)
        return 0;
    return seconds > 86400 ? 86400000 : static_cast<int>(seconds * 1000);
}

// Discovers until every job's camera answered or the wait is over; false
// when the link failed.
bool FindJobCameras(CommandContext& context, int nWaitMs, std::vector<SetJob>* pJobs,
                    std::vector<CameraRecord>* pCameras)
{
    std::unordered_set<uint64_t> wanted;
    for (const SetJob& job : *pJobs)
        wanted.insert(CameraMacKey(job.mac));
    DiscoverOptions discover;
    discover.nWaitMs = nWaitMs;
    discover.pWanted = &wanted;
    if (!context.session->Discover(discover, pCameras)) {
        context.Error("the link to " + context.adapter.name + " failed");
        return false;
    }
    MatchJobs(*pCameras, context.env.nameServer, pJobs);
    return true;
}

// Checks the requests, sends them, verifies them and prints a line per camera.
int SendJobs(CommandContext& context, std::vector<SetJob>* pJobs, bool bVerify, double timeoutS,
             const std::string& reportFile)
{
    std::vector<std::string> broken = CheckJobs(*pJobs);
    if (!broken.empty()) {
        for (const std::string& message : broken)
            context.Error(message);
        context.Error("nothing was sent");
        return EXIT_USAGE;
    }
    CProgress progress(context.err, context.env.bProgress);
    bool bLinkOk = RunJobs(*context.session, pJobs, bVerify, Millis(timeoutS), context.env.nVerifyRoundMs, progress);
    for (const SetJob& job : *pJobs)
        context.out << ResultLine(job) << "\n";
    context.out.flush();
    if (!reportFile.empty()) {
        std::ofstream report(reportFile, std::ios::binary | std::ios::trunc);
        WriteReport(report, *pJobs);
        if (!report) {
            context.Error(reportFile + ": cannot write the report");
            return EXIT_FAILED;
        }
    }
    if (!bLinkOk)
        context.Error("the link refused some requests");
    return JobsExitCode(*pJobs);
}

// A plan that sends nothing: done when every camera was found, partly done
// when some were, failed when none was.
int PlanExitCode(const std::vector<SetJob>& jobs)
{
    size_t nFound = static_cast<size_t>(std::count_if(jobs.begin(), jobs.end(), [](const SetJob& j) { return j.bFound; }));
    return nFound == 0 ? EXIT_FAILED : nFound == jobs.size() ? EXIT_DONE : EXIT_PARTLY;
}

// Takes one optional address flag; false with the rule's message written.
bool TakeOptional(CommandContext& context, const std::string& text, bool* pHas, unsigned char out[4],
                  const char* pszField, bool bMask = false)
{
    if (text.empty())
        return true;
    std::string error = bMask ? TakeNetMask(text, out) : TakeAddress(pszField, text, out);
    if (!error.empty()) {
        context.Error(error);
        return false;
    }
    *pHas = true;
    return true;
}

// The PPPoE password from its file, the environment or the prompt; false
// with the message written when the file cannot be read or the password
// breaks a rule.
bool TakePassword(CommandContext& context, const std::string& file, bool bMayPrompt, NetworkChange* pChange)
{
    std::string password, error;
    CliEnvironment& env = context.env;
    CliEnvironment quiet = env;
    if (!bMayPrompt)
        quiet.promptHidden = nullptr;
    if (!GetSecret(quiet, file, "KESTROVA_PPPOE_PASSWORD", "PPPoE password: ", &password, &error)) {
        if (!error.empty()) {
            context.Error(error);
            return false;
        }
        return true;  // none given: the camera's own goes back
    }
    error = TakeText(FIELD_PASSWORD, password, MAX_TEXT_CHARS, &pChange->password);
    std::fill(password.begin(), password.end(), '\0');
    if (!error.empty()) {
        context.Error(error);
        return false;
    }
    pChange->hasPassword = true;
    return true;
}

}  // namespace

int RunSet(CliEnvironment& env, const SetOptions& options)
{
    CommandContext context(env);
    SetJob job;
    if (!ParseMacText(options.mac, job.mac)) {
        context.Error("\"" + options.mac + "\" is not a MAC address such as 02:4b:00:00:00:0a");
        return EXIT_USAGE;
    }
    NetworkChange& change = job.change;
    if (!TakeOptional(context, options.ip, &change.hasIp, change.ip, FIELD_IP_ADDRESS) ||
        !TakeOptional(context, options.mask, &change.hasMask, change.mask, FIELD_NET_MASK, true) ||
        !TakeOptional(context, options.gateway, &change.hasGateway, change.gateway, FIELD_GATEWAY))
        return EXIT_USAGE;
    change.addressMode = options.bStatic ? ADDRESS_MANUAL : options.bDhcp ? ADDRESS_DHCP : options.bPppoe ? ADDRESS_PPPOE : 0;
    std::string error;
    if (!options.name.empty()) {
        error = TakeText(FIELD_CAMERA_NAME, options.name, MAX_TEXT_CHARS, &change.name);
        change.hasName = error.empty();
    }
    if (error.empty() && !options.port.empty()) {
        error = TakePort(options.port, &change.port);
        change.hasPort = error.empty();
    }
    if (error.empty() && !options.pppoeUser.empty()) {
        error = TakeText(FIELD_USER_NAME, options.pppoeUser, MAX_TEXT_CHARS, &change.user);
        change.hasUser = error.empty();
    }
    if (!error.empty()) {
        context.Error(error);
        return EXIT_USAGE;
    }
    if ((options.bPppoe || !options.pppoePasswordFile.empty()) &&
        !TakePassword(context, options.pppoePasswordFile, options.bPppoe, &change))
        return EXIT_USAGE;

    int status = context.Open(options.adapter);
    if (status != EXIT_DONE)
        return status;
    std::vector<SetJob> jobs(1, job);
    std::vector<CameraRecord> cameras;
    if (!FindJobCameras(context, options.nWaitMs, &jobs, &cameras))
        return EXIT_FAILED;
    if (!jobs[0].bFound) {
        context.Error("camera " + FormatMacColons(job.mac) + " did not answer");
        return EXIT_FAILED;
    }
    return SendJobs(context, &jobs, !options.bNoVerify, options.timeoutS, std::string());
}

int RunAssign(CliEnvironment& env, const AssignOptions& options)
{
    CommandContext context(env);
    size_t nDash = options.range.find('-');
    unsigned char first[4], last[4], mask[4], gateway[4];
    std::string error;
    if (nDash == std::string::npos) {
        context.Error("--range must be FIRST-LAST, such as 192.168.1.100-192.168.1.160");
        return EXIT_USAGE;
    }
    if ((error = TakeAddress(FIELD_IP_ADDRESS, options.range.substr(0, nDash), first)).empty() &&
        (error = TakeAddress(FIELD_IP_ADDRESS, options.range.substr(nDash + 1), last)).empty() &&
        (error = TakeNetMask(options.mask, mask)).empty())
        error = TakeAddress(FIELD_GATEWAY, options.gateway, gateway);
    if (error.empty() && AddressValue(first) > AddressValue(last))
        error = "--range: the first address comes after the last";
    std::vector<SetJob> onlyJobs;
    for (const std::string& text : options.only) {
        SetJob job;
        if (error.empty() && !ParseMacText(text, job.mac))
            error = "--only: \"" + text + "\" is not a MAC address such as 02:4b:00:00:00:0a";
        onlyJobs.push_back(job);
    }
    if (!error.empty()) {
        context.Error(error);
        return EXIT_USAGE;
    }
    int status = context.Open(options.adapter);
    if (status != EXIT_DONE)
        return status;

    uint32_t firstValue = AddressValue(first), lastValue = AddressValue(last);
    if (!context.adapter.hasIpv4) {
        context.err << "warning: " << SafeText(context.adapter.name)
                    << " has no IPv4 address; the range cannot be checked against its subnet\n";
    } else {
        uint32_t own = AddressValue(context.adapter.ipv4), ownMask = AddressValue(context.adapter.ipv4Mask);
        if ((firstValue & ownMask) != (own & ownMask) || (lastValue & ownMask) != (own & ownMask))
            context.err << "warning: the range " << SafeText(options.range) << " is outside the subnet of "
                        << SafeText(context.adapter.name) << " (" << FormatIPv4(context.adapter.ipv4) << "/"
                        << FormatIPv4(context.adapter.ipv4Mask) << ")\n";
    }

    std::vector<CameraRecord> cameras;
    DiscoverOptions discover;
    discover.nWaitMs = options.nWaitMs;
    if (!context.session->Discover(discover, &cameras)) {
        context.Error("the link to " + context.adapter.name + " failed");
        return EXIT_FAILED;
    }
    // Addresses in use, with the camera using each.
    std::multimap<uint32_t, uint64_t> used;
    std::map<uint64_t, const CameraRecord*> byMac;  // MAC order
    for (const CameraRecord& camera : cameras) {
        used.emplace(AddressValue(camera.ip), CameraMacKey(camera.mac));
        byMac.emplace(CameraMacKey(camera.mac), &camera);
    }
    std::vector<SetJob> jobs;
    if (options.only.empty()) {
        for (const auto& entry : byMac) {
            SetJob job;
            std::memcpy(job.mac, entry.second->mac, 6);
            jobs.push_back(job);
        }
    } else {
        jobs = onlyJobs;
        std::sort(jobs.begin(), jobs.end(),
                  [](const SetJob& a, const SetJob& b) { return std::memcmp(a.mac, b.mac, 6) < 0; });
    }
    if (byMac.empty()) {
        context.Error("no camera answered");
        return EXIT_FAILED;
    }
    uint64_t next = firstValue;
    for (SetJob& job : jobs) {
        if (byMac.count(CameraMacKey(job.mac)) == 0)
            continue;
        auto takenByOther = [&](uint32_t address) {
            auto range = used.equal_range(address);
            for (auto it = range.first; it != range.second; ++it) {
                if (it->second != CameraMacKey(job.mac))
                    return true;
            }
            return false;
        };
        while (next <= lastValue && takenByOther(static_cast<uint32_t>(next)))
            ++next;
        if (next > lastValue) {
            context.Error("the range " + options.range + " has too few free addresses for the cameras; nothing was sent");
            return EXIT_USAGE;
        }
        job.change.hasIp = job.change.hasMask = job.change.hasGateway = true;
        AddressBytes(static_cast<uint32_t>(next++), job.change.ip);
        std::memcpy(job.change.mask, mask, 4);
        std::memcpy(job.change.gateway, gateway, 4);
        job.change.addressMode = ADDRESS_MANUAL;
    }
    MatchJobs(cameras, env.nameServer, &jobs);
    if (!options.bApply) {
        for (const SetJob& job : jobs) {
            if (!job.bFound) {
                context.out << ResultLine(job) << "\n";
                continue;
            }
            context.out << FormatMacColons(job.mac) << "  " << FormatIPv4(job.camera.ip) << " -> "
                        << FormatIPv4(job.change.ip) << "  mask " << FormatIPv4(mask) << "  gateway "
                        << FormatIPv4(gateway) << "  static\n";
        }
        context.err << "plan only; add --apply to send it\n";
        std::vector<std::string> broken = CheckJobs(jobs);
        for (const std::string& message : broken)
            context.Error(message);
        if (!broken.empty())
            return EXIT_USAGE;
        return PlanExitCode(jobs);
    }
    return SendJobs(context, &jobs, !options.bNoVerify, options.timeoutS, std::string());
}

int RunApply(CliEnvironment& env, const ApplyOptions& options)
{
    CommandContext context(env);
    std::ifstream in(options.plan, std::ios::binary);
    if (!in) {
        context.Error(options.plan + ": cannot read the plan");
        return EXIT_USAGE;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<PlanLine> lines;
    std::vector<PlanError> errors;
    if (!ReadPlan(text.str(), &lines, &errors)) {
        for (const std::string& line : PlanErrorLines(options.plan, errors))
            context.Error(line);
        return EXIT_USAGE;
    }
    if (lines.empty()) {
        context.Error(options.plan + ": the plan names no camera");
        return EXIT_USAGE;
    }
    std::vector<SetJob> jobs;
    NetworkChange password;
    bool bAnyPppoe = std::any_of(lines.begin(), lines.end(),
                                 [](const PlanLine& l) { return l.change.addressMode == ADDRESS_PPPOE; });
    if (bAnyPppoe && !TakePassword(context, options.pppoePasswordFile, false, &password))
        return EXIT_USAGE;
    for (const PlanLine& line : lines) {
        SetJob job;
        std::memcpy(job.mac, line.mac, 6);
        job.change = line.change;
        if (line.change.addressMode == ADDRESS_PPPOE && password.hasPassword) {
            job.change.hasPassword = true;
            job.change.password = password.password;
        }
        jobs.push_back(job);
    }
    int status = context.Open(options.adapter);
    if (status != EXIT_DONE)
        return status;
    std::vector<CameraRecord> cameras;
    if (!FindJobCameras(context, options.nWaitMs, &jobs, &cameras))
        return EXIT_FAILED;
    if (options.bDryRun) {
        std::vector<std::string> broken = CheckJobs(jobs);
        for (const SetJob& job : jobs)
            context.out << ResultLine(job) << "\n";
        for (const std::string& message : broken)
            context.Error(message);
        if (!options.report.empty()) {
            std::ofstream report(options.report, std::ios::binary | std::ios::trunc);
            WriteReport(report, jobs);
        }
        if (!broken.empty())
            return EXIT_USAGE;
        return PlanExitCode(jobs);
    }
    return SendJobs(context, &jobs, !options.bNoVerify, options.timeoutS, options.report);
}
