// set, assign and apply: the commands that send set-network requests.
#include "addressplan.h"
#include "arpprobe.h"
#include "commands.h"
#include "planfile.h"
#include "recordtexts.h"
#include "safetext.h"
#include "setbatch.h"
#include "settingsrules.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

const char* const FIELD_NAME_SERVER = "Name Server";

int Millis(double seconds)
{
    if (seconds <= 0)
        return 0;
    return seconds > 86400 ? 86400000 : static_cast<int>(seconds * 1000);
}

// The --report file: checked for writing before anything is sent, written
// whatever way the command ends once it has results.
class CReport {
public:
    // False with the message written when the file cannot be written or is
    // the plan itself.
    bool Check(CommandContext& context, const std::string& path, const std::string& plan)
    {
        m_path = path;
        if (path.empty())
            return true;
        std::error_code error;
        if (!plan.empty() && (path == plan || std::filesystem::equivalent(path, plan, error))) {
            context.Error("--report: " + path + " is the plan itself; name another file");
            return false;
        }
        bool bExisted = std::filesystem::exists(path, error);
        {
            // Appending creates the file without touching an earlier report.
            std::ofstream probe(path, std::ios::binary | std::ios::app);
            if (!probe) {
                context.Error("--report: " + path + ": cannot be written; nothing was sent");
                return false;
            }
        }
        if (!bExisted)
            std::remove(path.c_str());
        return true;
    }

    // False with the message written when the file could not be written.
    bool Write(CommandContext& context, const std::vector<SetJob>& jobs) const
    {
        if (m_path.empty())
            return true;
        std::ofstream report(m_path, std::ios::binary | std::ios::trunc);
        WriteReport(report, jobs);
        report.flush();
        if (!report) {
            context.Error(m_path + ": cannot write the report");
            return false;
        }
        return true;
    }

private:
    std::string m_path;
};

// The lines, the report and the exit code of a batch that a stop request
// ended before anything was sent.
int StoppedBeforeSending(CommandContext& context, std::vector<SetJob>* pJobs, const CReport& report)
{
    for (SetJob& job : *pJobs) {
        job.outcome = SET_NOT_SENT;
        job.detail = "stopped before it was sent";
        context.out << ResultLine(job) << "\n";
    }
    context.out.flush();
    report.Write(context, *pJobs);
    return context.StopCode();
}

// Discovers until every job's camera answered (or, with bFull, until the
// wait is over, so that every camera's address is known); false with the
// message written when the link failed.
bool FindJobCameras(CommandContext& context, int nWaitMs, bool bFull, std::vector<SetJob>* pJobs,
                    std::vector<CameraRecord>* pCameras)
{
    std::unordered_set<uint64_t> wanted;
    for (const SetJob& job : *pJobs)
        wanted.insert(CameraMacKey(job.mac));
    DiscoverOptions discover;
    discover.nWaitMs = nWaitMs;
    discover.pWanted = bFull ? nullptr : &wanted;
    if (!context.session->Discover(discover, pCameras)) {
        context.LinkFailed();
        return false;
    }
    MatchJobs(*pCameras, pJobs);
    return true;
}

// Checks the requests, sends them, verifies them and prints a line per
// camera; writes the report; the exit code by the one rule (or 130/143 when
// stopped).
int SendJobs(CommandContext& context, std::vector<SetJob>* pJobs, bool bVerify, double timeoutS, const CReport& report)
{
    if (context.Stopped())
        return StoppedBeforeSending(context, pJobs, report);
    std::vector<std::string> warnings;
    std::vector<std::string> broken = CheckJobs(*pJobs, &warnings);
    if (!broken.empty()) {
        for (const std::string& message : broken)
            context.Error(message);
        context.Error("nothing was sent");
        return EXIT_USAGE;
    }
    for (const std::string& warning : warnings)
        context.Warning(warning);
    BatchEnd end;
    {
        CProgress progress(context.err, context.env.bProgress);
        end = RunJobs(*context.session, pJobs, bVerify, Millis(timeoutS), context.env.nVerifyRoundMs, progress);
    }
    for (const SetJob& job : *pJobs)
        context.out << ResultLine(job) << "\n";
    context.out.flush();
    if (end == BATCH_LINK_FAILED)
        context.LinkFailed();
    bool bReported = report.Write(context, *pJobs);
    if (end == BATCH_STOPPED)
        return context.StopCode();
    int status = JobsExitCode(*pJobs);
    // Every camera done, but the report the user asked for is missing.
    return !bReported && status == EXIT_DONE ? EXIT_PARTLY : status;
}

// A plan that sends nothing: the requests checked, each camera's line (a
// request that breaks a rule is "refused" with the rule), the report; done
// when every camera was found and may be sent, bad input when a request is
// refused, failed when none was found.
int ShowPlan(CommandContext& context, std::vector<SetJob>* pJobs, const CReport& report)
{
    std::vector<std::string> warnings;
    std::vector<std::string> broken = CheckJobs(*pJobs, &warnings);
    for (SetJob& job : *pJobs) {
        if (!job.bFound)
            continue;
        const std::string prefix = FormatMacColons(job.mac) + ": ";
        for (const std::string& message : broken) {
            if (message.compare(0, prefix.size(), prefix) == 0) {
                job.outcome = SET_REFUSED;
                job.detail = message.substr(prefix.size());
            }
        }
    }
    for (const std::string& warning : warnings)
        context.Warning(warning);
    report.Write(context, *pJobs);
    if (!broken.empty())
        return EXIT_USAGE;
    size_t nFound = static_cast<size_t>(
        std::count_if(pJobs->begin(), pJobs->end(), [](const SetJob& j) { return j.bFound; }));
    return nFound == 0 ? EXIT_FAILED : nFound == pJobs->size() ? EXIT_DONE : EXIT_PARTLY;
}

// Takes one optional address option; false with the rule's message written.
// An address no camera can use is refused here already; the gateway may be
// 0.0.0.0 (none).
bool TakeOptional(CommandContext& context, const std::string& text, bool* pHas, unsigned char out[4],
                  bool bGateway)
{
    if (text.empty())
        return true;
    const char* pszField = bGateway ? FIELD_GATEWAY : FIELD_IP_ADDRESS;
    std::string error = TakeAddress(pszField, text, out);
    if (error.empty() && !bGateway) {
        std::string reason = UnusableClass(AddressValue(out));
        if (!reason.empty())
            error = std::string(pszField) + ": " + reason + ".";
    }
    if (error.empty() && bGateway)
        error = CheckGateway(AddressValue(out), 0, 0);
    if (!error.empty()) {
        context.Error(error);
        return false;
    }
    *pHas = true;
    return true;
}

// --dns A[,B[,C]]: the camera's name servers become exactly these, the
// slots not given none (0.0.0.0).
std::string TakeNameServers(const std::string& text, NetworkChange* pChange)
{
    std::vector<std::string> items;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        items.push_back(item);
    if (items.empty() || items.size() > 3 || text.back() == ',')
        return "--dns takes one to three name servers, comma-separated";
    for (size_t i = 0; i < 3; ++i) {
        pChange->hasDns[i] = true;
        std::memset(pChange->dns[i], 0, 4);
        if (i >= items.size())
            continue;
        std::string error = TakeAddress(FIELD_NAME_SERVER, items[i], pChange->dns[i]);
        if (error.empty())
            error = CheckNameServer(AddressValue(pChange->dns[i]), false);
        if (!error.empty())
            return error;
    }
    return std::string();
}

// The PPPoE password from its file, the environment or the prompt; false
// with the message written when the file cannot be read, the password breaks
// a rule, or bRequired and no source gave one (switching to PPPoE without a
// password would leave the camera unable to dial).
bool TakePassword(CommandContext& context, const std::string& file, bool bRequired, NetworkChange* pChange)
{
    std::string password, error;
    if (!GetSecret(context.env, file, "KESTROVA_PPPOE_PASSWORD", "PPPoE password: ", &password, &error)) {
        if (!error.empty()) {
            context.Error(error);
            return false;
        }
        if (bRequired && context.env.bInTerminal) {
            context.Error("no PPPoE password was typed (the prompt ended); nothing was sent");
            return false;
        }
        if (bRequired) {
            context.Error("PPPoE needs a password: give --pppoe-password-file or KESTROVA_PPPOE_PASSWORD, or run "
                          "on a terminal to be asked; nothing was sent");
            return false;
        }
        return true;  // none given: the camera's own goes back
    }
    if (bRequired && password.empty())
        error = "PPPoE needs a password; the one given is empty; nothing was sent";
    else
        error = TakeText(FIELD_PASSWORD, password, MAX_TEXT_CHARS, &pChange->password);
    std::fill(password.begin(), password.end(), '\0');
    if (!error.empty()) {
        context.Error(error);
        return false;
    }
    pChange->hasPassword = true;
    return true;
}

std::vector<uint32_t> OwnAddresses(const CommandContext& context)
{
    std::vector<uint32_t> own;
    if (context.adapter.hasIpv4)
        own.push_back(AddressValue(context.adapter.ipv4));
    return own;
}

std::vector<HeldAddress> HeldAddresses(const std::vector<CameraRecord>& cameras)
{
    std::vector<HeldAddress> held;
    held.reserve(cameras.size());
    for (const CameraRecord& camera : cameras) {
        HeldAddress h;
        h.macKey = CameraMacKey(camera.mac);
        h.address = AddressValue(camera.ip);
        held.push_back(h);
    }
    return held;
}

// Asks over ARP who holds the addresses, all at once. ARP_PROBE_DONE with
// the holders; a link that cannot carry ARP gives no holders and a warning
// (ARP_PROBE_UNSUPPORTED); a failed link is named (ARP_PROBE_LINK_FAILED).
ArpProbeStatus ProbeHolders(CommandContext& context, const std::vector<uint32_t>& addresses, ArpHolders* pHolders)
{
    ArpProbeStatus status = ProbeAddresses(*context.link, context.adapter.mac, addresses, context.env.arpProbe,
                                           [&context]() { return context.Stopped(); }, pHolders);
    if (status == ARP_PROBE_UNSUPPORTED)
        context.err << "warning: " << SafeText(context.adapter.name)
                    << " cannot send ARP; the new addresses were not probed\n";
    else if (status == ARP_PROBE_LINK_FAILED)
        context.LinkFailed();
    return status;
}

std::string HeldText(uint32_t address, const std::vector<uint64_t>& holders)
{
    return AddressText(address) + " is held by " + MacKeysText(holders) + " (it answers ARP)";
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
    if (!TakeOptional(context, options.ip, &change.hasIp, change.ip, false) ||
        !TakeOptional(context, options.gateway, &change.hasGateway, change.gateway, true))
        return EXIT_USAGE;
    std::string error;
    if (!options.mask.empty()) {
        error = TakeNetMask(options.mask, change.mask);
        if (error.empty())
            error = CheckUsableMask(AddressValue(change.mask));
        change.hasMask = error.empty();
    }
    if (error.empty() && change.hasIp && change.hasMask)
        error = CheckHostAddress(FIELD_IP_ADDRESS, AddressValue(change.ip), AddressValue(change.mask));
    if (error.empty() && change.hasIp && change.hasGateway &&
        AddressValue(change.ip) == AddressValue(change.gateway))
        error = std::string(FIELD_GATEWAY) + ": " + FormatIPv4(change.gateway) + " is the camera's own address.";
    if (error.empty() && !options.dns.empty())
        error = TakeNameServers(options.dns, &change);
    change.addressMode = options.bStatic ? ADDRESS_MANUAL : options.bDhcp ? ADDRESS_DHCP : options.bPppoe ? ADDRESS_PPPOE : 0;
    if (error.empty() && !options.name.empty()) {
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
    if (!ChangesAnything(change)) {
        context.Error("set: nothing to change (give --ip, --mask, --gateway, --dns, --static, --dhcp, --pppoe, "
                      "--name, --port or --pppoe-user); nothing was sent");
        return EXIT_USAGE;
    }
    CReport report;
    if (!report.Check(context, options.report, std::string()))
        return EXIT_USAGE;

    int status = context.Open(options.adapter, true);
    if (status != EXIT_DONE)
        return status;
    std::vector<uint32_t> own = OwnAddresses(context);
    if (change.hasIp && std::find(own.begin(), own.end(), AddressValue(change.ip)) != own.end()) {
        context.Error(std::string(FIELD_IP_ADDRESS) + ": " + FormatIPv4(change.ip) + " is the address of " +
                      context.adapter.name + "; nothing was sent");
        return EXIT_USAGE;
    }
    std::vector<SetJob> jobs(1, job);
    std::vector<CameraRecord> cameras;
    if (!FindJobCameras(context, options.nWaitMs, false, &jobs, &cameras))
        return EXIT_FAILED;
    if (context.Stopped())
        return StoppedBeforeSending(context, &jobs, report);
    if (!jobs[0].bFound) {
        context.Error("camera " + FormatMacColons(job.mac) + " did not answer");
        report.Write(context, jobs);
        return EXIT_FAILED;
    }
    if (change.hasIp && !options.bNoProbe) {
        uint32_t address = AddressValue(change.ip);
        ArpHolders holders;
        ArpProbeStatus probe = ProbeHolders(context, std::vector<uint32_t>(1, address), &holders);
        if (probe == ARP_PROBE_LINK_FAILED)
            return EXIT_FAILED;
        if (probe == ARP_PROBE_STOPPED)
            return StoppedBeforeSending(context, &jobs, report);
        std::vector<uint64_t> others = OtherHolders(holders, address, CameraMacKey(job.mac));
        if (!others.empty() && !options.bForce) {
            context.Error(std::string(FIELD_IP_ADDRESS) + ": " + HeldText(address, others) +
                          "; nothing was sent (--force sends it anyway)");
            jobs[0].outcome = SET_NOT_SENT;
            jobs[0].detail = HeldText(address, others);
            report.Write(context, jobs);
            return EXIT_USAGE;
        }
        if (!others.empty())
            context.err << "warning: " << HeldText(address, others) << "; sent anyway (--force)\n";
    }
    return SendJobs(context, &jobs, !options.bNoVerify, options.timeoutS, report);
}

int RunAssign(CliEnvironment& env, const AssignOptions& options)
{
    CommandContext context(env);
    size_t nDash = options.range.find('-');
    unsigned char first[4] = {0, 0, 0, 0}, last[4] = {0, 0, 0, 0}, mask[4] = {0, 0, 0, 0}, gateway[4] = {0, 0, 0, 0};
    std::string error;
    if (nDash == std::string::npos) {
        context.Error("--range must be FIRST-LAST, such as 192.168.1.100-192.168.1.160");
        return EXIT_USAGE;
    }
    if ((error = TakeAddress(FIELD_IP_ADDRESS, options.range.substr(0, nDash), first)).empty() &&
        (error = TakeAddress(FIELD_IP_ADDRESS, options.range.substr(nDash + 1), last)).empty() &&
        (error = TakeNetMask(options.mask, mask)).empty())
        error = TakeAddress(FIELD_GATEWAY, options.gateway, gateway);
    AssignRequest request;
    request.first = AddressValue(first);
    request.last = AddressValue(last);
    request.mask = AddressValue(mask);
    request.gateway = AddressValue(gateway);
    if (error.empty())
        error = CheckAssignRequest(request);
    NetworkChange servers;
    if (error.empty() && !options.dns.empty())
        error = TakeNameServers(options.dns, &servers);
    std::vector<uint64_t> onlyKeys;
    if (error.empty() && !UniqueMacs(options.only, &onlyKeys, &error))
        error = "--only: " + error;
    if (!error.empty()) {
        context.Error(error);
        return EXIT_USAGE;
    }
    CReport report;
    if (!report.Check(context, options.report, std::string()))
        return EXIT_USAGE;
    int status = context.Open(options.adapter, true);
    if (status != EXIT_DONE)
        return status;

    request.ownAddresses = OwnAddresses(context);
    if (!context.adapter.hasIpv4) {
        context.err << "warning: " << SafeText(context.adapter.name)
                    << " has no IPv4 address; the range cannot be checked against its subnet\n";
    } else {
        uint32_t own = AddressValue(context.adapter.ipv4), ownMask = AddressValue(context.adapter.ipv4Mask);
        if ((request.first & ownMask) != (own & ownMask) || (request.last & ownMask) != (own & ownMask))
            context.err << "warning: the range " << SafeText(options.range) << " is outside the subnet of "
                        << SafeText(context.adapter.name) << " (" << FormatIPv4(context.adapter.ipv4) << "/"
                        << FormatIPv4(context.adapter.ipv4Mask) << ")\n";
    }

    std::vector<CameraRecord> cameras;
    DiscoverOptions discover;
    discover.nWaitMs = options.nWaitMs;
    if (!context.session->Discover(discover, &cameras)) {
        context.LinkFailed();
        return EXIT_FAILED;
    }
    std::map<uint64_t, const CameraRecord*> byMac;  // MAC order
    for (const CameraRecord& camera : cameras)
        byMac.emplace(CameraMacKey(camera.mac), &camera);
    std::vector<uint64_t> keys;
    if (options.only.empty()) {
        for (const auto& entry : byMac)
            keys.push_back(entry.first);
    } else {
        keys = onlyKeys;
        std::sort(keys.begin(), keys.end());
    }
    std::vector<SetJob> jobs(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        MacKeyBytes(keys[i], jobs[i].mac);
    if (context.Stopped())
        return StoppedBeforeSending(context, &jobs, report);
    if (byMac.empty()) {
        context.Error("no camera answered");
        return EXIT_FAILED;
    }
    std::vector<uint64_t> toPlan;
    for (uint64_t key : keys) {
        if (byMac.count(key) != 0)
            toPlan.push_back(key);
    }
    // Plans, probes the planned addresses nobody probed yet (all at once),
    // and plans again around those another device answers for, until a plan
    // holds no address that answered.
    std::vector<uint32_t> addresses;
    std::vector<HeldAddress> held = HeldAddresses(cameras);
    std::set<uint32_t> probed;
    std::map<uint32_t, std::vector<uint64_t>> answered;
    bool bProbed = false;
    for (;;) {
        if (!PlanAssign(request, held, toPlan, &addresses, &error)) {
            context.Error(error + (answered.empty() ? "" : " (and those that answer ARP)") + "; nothing was sent");
            return EXIT_USAGE;
        }
        if (options.bNoProbe)
            break;
        // The next few free addresses of the range are probed along with
        // the plan, so that a held address is usually replaced without
        // another round of probes. (Keys above 48 bits are no camera's.)
        std::vector<uint32_t> candidates = addresses;
        if (probed.empty()) {
            std::vector<uint64_t> withSpares = toPlan;
            size_t nSpares = std::min<size_t>(64, toPlan.size() / 16 + 4);
            for (size_t i = 0; i < nSpares; ++i)
                withSpares.push_back((uint64_t(1) << 48) + i);
            std::vector<uint32_t> spared;
            std::string ignored;
            if (PlanAssign(request, held, withSpares, &spared, &ignored))
                candidates = spared;
        }
        std::vector<uint32_t> fresh;
        for (uint32_t address : candidates) {
            if (probed.insert(address).second)
                fresh.push_back(address);
        }
        if (fresh.empty())
            break;
        ArpHolders holders;
        ArpProbeStatus probe = ProbeHolders(context, fresh, &holders);
        if (probe == ARP_PROBE_LINK_FAILED)
            return EXIT_FAILED;
        if (probe == ARP_PROBE_STOPPED)
            return StoppedBeforeSending(context, &jobs, report);
        if (probe == ARP_PROBE_UNSUPPORTED)
            break;
        bProbed = true;
        // Every address that answered, planned or spare, is held from now on.
        bool bMoved = false;
        for (size_t i = 0; i < candidates.size(); ++i) {
            uint64_t self = i < toPlan.size() ? toPlan[i] : 0;
            std::vector<uint64_t> others = OtherHolders(holders, candidates[i], self);
            if (others.empty())
                continue;
            held.push_back(HeldAddress{others.front(), candidates[i]});
            answered[candidates[i]] = others;
            bMoved = bMoved || i < toPlan.size();
        }
        if (!bMoved)
            break;
    }
    // The addresses the plan passed over because something answers for them
    // (a spare beyond the plan's last address was never in its way).
    uint32_t lastPlanned = addresses.empty() ? 0 : *std::max_element(addresses.begin(), addresses.end());
    for (const auto& entry : answered) {
        if (entry.first > lastPlanned)
            continue;
        (options.bApply ? context.err : context.out)
            << AddressText(entry.first) << "  skipped: held by " << MacKeysText(entry.second) << " (it answers ARP)\n";
    }
    size_t nNext = 0;
    for (SetJob& job : jobs) {
        if (byMac.count(CameraMacKey(job.mac)) == 0)
            continue;
        job.change.hasIp = job.change.hasMask = job.change.hasGateway = true;
        AddressBytes(addresses[nNext++], job.change.ip);
        std::memcpy(job.change.mask, mask, 4);
        std::memcpy(job.change.gateway, gateway, 4);
        job.change.addressMode = ADDRESS_MANUAL;
        for (int i = 0; i < 3; ++i) {
            job.change.hasDns[i] = servers.hasDns[i];
            std::memcpy(job.change.dns[i], servers.dns[i], 4);
        }
    }
    MatchJobs(cameras, &jobs);
    if (!options.bApply) {
        int code = ShowPlan(context, &jobs, report);
        for (const SetJob& job : jobs) {
            if (!job.bFound || job.outcome == SET_REFUSED) {
                context.out << ResultLine(job) << "\n";
                continue;
            }
            context.out << FormatMacColons(job.mac) << "  " << FormatIPv4(job.camera.ip) << " -> "
                        << FormatIPv4(job.change.ip) << "  mask " << FormatIPv4(mask) << "  gateway "
                        << FormatIPv4(gateway) << "  static  "
                        << (bProbed ? "arp: no answer" : "arp: not probed") << "\n";
        }
        if (env.nVerbosity >= 0)
            context.err << "plan only; add --apply to send it\n";
        return code;
    }
    return SendJobs(context, &jobs, !options.bNoVerify, options.timeoutS, report);
}

int RunApply(CliEnvironment& env, const ApplyOptions& options)
{
    CommandContext context(env);
    context.words = Words::PLAN;
    // "-": the plan comes from standard input, as with other tools.
    bool bStdin = options.plan == "-";
    const std::string planName = bStdin ? std::string("standard input") : options.plan;
    std::ostringstream text;
    if (bStdin) {
        if (env.pIn == nullptr) {
            context.Error("standard input cannot be read");
            return EXIT_USAGE;
        }
        text << env.pIn->rdbuf();
    } else {
        std::error_code ignored;
        if (std::filesystem::is_directory(options.plan, ignored)) {
            context.Error(options.plan + ": is a directory; give the plan's CSV file");
            return EXIT_USAGE;
        }
        std::ifstream in(options.plan, std::ios::binary);
        if (!in) {
            context.Error(options.plan + ": cannot read the plan");
            return EXIT_USAGE;
        }
        text << in.rdbuf();
    }
    std::vector<PlanLine> lines;
    std::vector<PlanError> errors;
    if (!ReadPlan(text.str(), &lines, &errors)) {
        for (const std::string& line : PlanErrorLines(planName, errors))
            context.Error(line);
        return EXIT_USAGE;
    }
    if (lines.empty()) {
        context.Error(planName + ": the plan names no camera");
        return EXIT_USAGE;
    }
    std::vector<PlannedAddress> planned;
    for (const PlanLine& line : lines) {
        if (line.change.hasIp)
            planned.push_back({line.nLine, CameraMacKey(line.mac), AddressValue(line.change.ip)});
    }
    auto refuse = [&](const std::vector<AddressConflict>& conflicts) {
        for (const AddressConflict& conflict : conflicts)
            context.Error(FormatPlanError(planName, PlanError{conflict.nLine, 0, std::string(), conflict.reason}));
        context.Error("the plan has " + std::to_string(conflicts.size()) + " address conflict(s); nothing was sent");
        return EXIT_USAGE;
    };
    std::vector<AddressConflict> conflicts = CheckPlanDuplicates(planned, std::vector<uint32_t>());
    if (!conflicts.empty())
        return refuse(conflicts);
    CReport report;
    if (!report.Check(context, options.report, bStdin ? std::string() : options.plan))
        return EXIT_USAGE;
    std::vector<SetJob> jobs;
    NetworkChange password;
    bool bAnyPppoe = std::any_of(lines.begin(), lines.end(),
                                 [](const PlanLine& l) { return l.change.addressMode == ADDRESS_PPPOE; });
    if ((bAnyPppoe || !options.pppoePasswordFile.empty()) &&
        !TakePassword(context, options.pppoePasswordFile, bAnyPppoe, &password))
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
    int status = context.Open(options.adapter, true);
    if (status != EXIT_DONE)
        return status;
    conflicts = CheckPlanDuplicates(planned, OwnAddresses(context));
    if (!conflicts.empty())
        return refuse(conflicts);
    std::vector<CameraRecord> cameras;
    // A plan that gives addresses waits for every camera, to know who holds what.
    if (!FindJobCameras(context, options.nWaitMs, !planned.empty(), &jobs, &cameras))
        return EXIT_FAILED;
    if (context.Stopped())
        return StoppedBeforeSending(context, &jobs, report);
    conflicts = CheckPlanHeld(planned, HeldAddresses(cameras));
    if (!conflicts.empty())
        return refuse(conflicts);
    if (!planned.empty() && !options.bNoProbe) {
        std::vector<uint32_t> addresses;
        for (const PlannedAddress& line : planned)
            addresses.push_back(line.address);
        ArpHolders holders;
        ArpProbeStatus probe = ProbeHolders(context, addresses, &holders);
        if (probe == ARP_PROBE_LINK_FAILED)
            return EXIT_FAILED;
        if (probe == ARP_PROBE_STOPPED)
            return StoppedBeforeSending(context, &jobs, report);
        for (const PlannedAddress& line : planned) {
            std::vector<uint64_t> others = OtherHolders(holders, line.address, line.macKey);
            if (!others.empty())
                conflicts.push_back(AddressConflict{line.nLine, std::string(FIELD_IP_ADDRESS) + ": " +
                                                                    HeldText(line.address, others)});
        }
        if (!conflicts.empty() && !options.bForce) {
            int code = refuse(conflicts);
            context.Error("--force sends a plan whose addresses answer ARP");
            return code;
        }
        for (const AddressConflict& conflict : conflicts)
            context.err << "warning: line " << conflict.nLine << ": " << conflict.reason << "; sent anyway (--force)\n";
    }
    if (options.bDryRun) {
        int code = ShowPlan(context, &jobs, report);
        for (const SetJob& job : jobs)
            context.out << ResultLine(job) << "\n";
        return code;
    }
    return SendJobs(context, &jobs, !options.bNoVerify, options.timeoutS, report);
}
