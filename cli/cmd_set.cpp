// set: one camera's set-network request, built from its own settings and
// the changes the options give.
#include "addressplan.h"
#include "arpprobe.h"
#include "commandoptions.h"
#include "commands.h"
#include "recordtexts.h"
#include "setcommon.h"
#include "settingsrules.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

// The engine's names this file uses.
using kestrova::cli::CameraMacKey;
using kestrova::cli::SetJob;
using kestrova::cli::SET_NOT_SENT;
using kestrova::cli::AddressText;
using kestrova::cli::UnusableClass;
using kestrova::cli::CheckHostAddress;
using kestrova::cli::CheckUsableMask;
using kestrova::cli::CheckGateway;
using kestrova::cli::HeldAddress;
using kestrova::cli::ArpHolders;
using kestrova::cli::ArpProbeStatus;
using kestrova::cli::ARP_PROBE_LINK_FAILED;
using kestrova::cli::ARP_PROBE_STOPPED;
using kestrova::cli::OtherHolders;
using kestrova::cli::MacKeysText;

namespace {

// Changes the network settings of one camera, named by its MAC. CheckSet turns the options into a
// SetJob, testing each value and then the values against each other, before the link is used.
// RunSet finds the camera, makes sure by discovery and by ARP that a new address is not held by
// another station, and passes the job to SendJobs. Both work on one shared SetState, which check
// fills and run only reads, copying the job before it changes it.
struct SetOptions {
    std::string adapter;
    std::string mac;
    std::string ip, mask, gateway, dns, name, port, pppoeUser, pppoePasswordFile;
    std::string report;
    std::string format = "table";
    bool bStatic = false, bDhcp = false, bPppoe = false;
    bool bNoVerify = false;
    bool bNoProbe = false, bForce = false;
    double timeoutS = 60;
    int nWaitMs = 3000;
};

// Takes one optional address option; false with the rule's message written.
// An address no camera can use is refused here already; the gateway may be
// 0.0.0.0 (none).
bool TakeOptional(CommandContext& context, const std::string& text, bool* pHas, unsigned char out[4],
                  bool bGateway)
{
    // An option that was not given counts as success and leaves *pHas untouched, so the field is
    // not marked as changed.
    if (text.empty())
        return true;
    const SettingField field = bGateway ? SettingField::GATEWAY : SettingField::IP_ADDRESS;
    FieldProblem problem = TakeAddress(field, text, out);
    if (problem.empty() && !bGateway) {
        std::string reason = UnusableClass(AddressValue(out));
        if (!reason.empty())
            problem = FieldProblem{field, reason + "."};
    }
    // Each option is looked at alone here, so no camera address or mask is at hand and zeros are
    // passed for the other two values.
    if (problem.empty() && bGateway)
        problem = CheckGateway(AddressValue(out), 0, 0);
    // On a refusal out may already be written, but *pHas is not set; callers have to go by *pHas
    // and the return value.
    if (!problem.empty()) {
        context.Error(problem);
        return false;
    }
    *pHas = true;
    return true;
}

// What set checked before the link: the camera and its change, and where
// the results go.
struct SetState {
    SetOptions options;
    SetJob job;
    CBatchOutput output;
};

// Every refusal ends in EXIT_USAGE with nothing sent. The cheap tests of single options come
// first, then those that need several values, and the password and the result output last.
int CheckSet(CommandContext& context, SetState* pState)
{
    const SetOptions& options = pState->options;
    SetJob& job = pState->job;
    if (!ParseMacText(options.mac, job.mac)) {
        context.Error("\"" + options.mac + "\" is not a MAC address such as 02:4B:00:00:00:0A");
        return EXIT_USAGE;
    }
    if (!NotCameraMacReason(job.mac).empty()) {
        // Sent there, the request would reach every camera that takes it.
        context.Error(NotCameraMacReason(job.mac) + "; nothing was sent");
        return EXIT_USAGE;
    }
    NetworkChange& change = job.change;
    // The || stops at the first refusal, so a wrong address and a wrong gateway give one message,
    // not two.
    if (!TakeOptional(context, options.ip, &change.hasIp, change.ip, false) ||
        !TakeOptional(context, options.gateway, &change.hasGateway, change.gateway, true))
        return EXIT_USAGE;
    FieldProblem problem;
    if (!options.mask.empty()) {
        problem = TakeNetMask(options.mask, change.mask);
        if (problem.empty())
            problem = CheckUsableMask(AddressValue(change.mask));
        // The mask counts as changed only after both of its tests passed, so the comparison below
        // never uses a refused one.
        change.hasMask = problem.empty();
    }
    if (problem.empty() && change.hasIp && change.hasMask)
        problem = CheckHostAddress(SettingField::IP_ADDRESS, AddressValue(change.ip), AddressValue(change.mask));
    if (problem.empty() && change.hasIp && change.hasGateway &&
        AddressValue(change.ip) == AddressValue(change.gateway))
        problem = FieldProblem{SettingField::GATEWAY, FormatIPv4(change.gateway) + " is the camera's own address."};
    // From here on the first problem is carried as text, and each later step runs only while that
    // text is empty.
    std::string error = context.Worded(problem);
    if (error.empty() && !options.dns.empty())
        error = TakeNameServers(options.dns, &change);
    // The parser lets at most one of the three flags through, so their order here does not matter.
    // 0 means that none was given.
    change.addressMode = options.bStatic ? ADDRESS_MANUAL : options.bDhcp ? ADDRESS_DHCP : options.bPppoe ? ADDRESS_PPPOE : 0;
    if (error.empty() && !options.name.empty()) {
        // The name, like the port and the user below, is marked as changed only if its text was
        // accepted.
        error = context.Worded(TakeText(SettingField::CAMERA_NAME, options.name, MAX_TEXT_CHARS, &change.name));
        change.hasName = error.empty();
    }
    if (error.empty() && !options.port.empty()) {
        error = context.Worded(TakePort(options.port, &change.port));
        change.hasPort = error.empty();
    }
    if (error.empty() && !options.pppoeUser.empty()) {
        error = context.Worded(TakeText(SettingField::USER_NAME, options.pppoeUser, MAX_TEXT_CHARS, &change.user));
        change.hasUser = error.empty();
    }
    if (!error.empty()) {
        context.Error(error);
        return EXIT_USAGE;
    }
    // Comes after the other values were checked, so that nobody is prompted for a password only to
    // have another option refused. A password file is read without --pppoe as well.
    if ((options.bPppoe || !options.pppoePasswordFile.empty()) &&
        !TakePassword(context, options.pppoePasswordFile, options.bPppoe, &change))
        return EXIT_USAGE;
    // Has to follow all the steps that mark a field as changed; placed earlier it would refuse
    // valid requests.
    if (!ChangesAnything(change)) {
        context.Error("set: nothing to change (give --ip, --mask, --gateway, --dns, --static, --dhcp, --pppoe, "
                      "--name, --port or --pppoe-user); nothing was sent");
        return EXIT_USAGE;
    }
    if (!pState->output.Check(context, options.report, std::string()))
        return EXIT_USAGE;
    return EXIT_DONE;
}

// Two independent tests guard a new address: the addresses cameras report in the discovery, and
// ARP. --force turns a finding of either into a warning, but it does not lift the refusal of the
// adapter's own address.
int RunSet(CommandContext& context, const SetState& state)
{
    const SetOptions& options = state.options;
    const SetJob& job = state.job;
    const NetworkChange& change = job.change;
    const CBatchOutput& output = state.output;
    std::vector<uint32_t> own = OwnAddresses(context);
    // Tested before the discovery, since it needs nothing from the cameras.
    if (change.hasIp && std::find(own.begin(), own.end(), AddressValue(change.ip)) != own.end()) {
        context.Error(FieldProblem{SettingField::IP_ADDRESS, FormatIPv4(change.ip) + " is the address of " +
                                                                 context.adapter.name + "; nothing was sent"});
        return EXIT_USAGE;
    }
    // The helpers work on lists, so the single job goes into a vector. It is also the copy that
    // gets outcome and detail, as the state is const.
    std::vector<SetJob> jobs(1, job);
    std::vector<CameraRecord> cameras;
    // A new address must be nobody's: the whole discovery is heard, so that
    // every camera's address is known, not only up to the camera's reply
    // (cameras that do not answer ARP are known from it alone).
    if (!FindJobCameras(context, options.nWaitMs, change.hasIp, &jobs, &cameras))
        return EXIT_FAILED;
    // Tested before bFound, so that an interrupted search is not reported as a camera that did not
    // answer.
    if (context.Stopped())
        return StoppedBeforeSending(context, &jobs, output);
    if (!jobs[0].bFound) {
        context.Error("camera " + FormatMacColons(job.mac) + " did not answer");
        // The results are finished on this path too, so that the failure reaches them and not just
        // the error message.
        output.Finish(context, jobs, false);
        return EXIT_FAILED;
    }
    if (change.hasIp) {
        uint32_t address = AddressValue(change.ip);
        std::vector<uint64_t> holders;
        for (const HeldAddress& held : HeldAddresses(cameras)) {
            // The camera itself does not count, so it may be given the address it already has. The
            // search in holders keeps a MAC that occurs twice from being named twice.
            if (held.address == address && held.macKey != CameraMacKey(job.mac) &&
                std::find(holders.begin(), holders.end(), held.macKey) == holders.end())
                holders.push_back(held.macKey);
        }
        if (!holders.empty()) {
            std::string held = AddressText(address) + (holders.size() == 1 ? " is held by camera " : " is held by cameras ") +
                               MacKeysText(holders);
            if (!options.bForce) {
                context.Error(FieldProblem{SettingField::IP_ADDRESS, held + "; nothing was sent (--force sends it anyway)"});
                // Outcome and detail are set before Finish, so that the results carry the same
                // reason as the message.
                jobs[0].outcome = SET_NOT_SENT;
                jobs[0].detail = held;
                output.Finish(context, jobs, false);
                return EXIT_USAGE;
            }
            context.report.Warning(held + "; sent anyway (--force)");
        }
    }
    // --no-probe drops only this ARP test; the comparison with the discovered cameras above has
    // been made regardless. Under --force the probe still runs, because its finding is needed for
    // the warning.
    if (change.hasIp && !options.bNoProbe) {
        uint32_t address = AddressValue(change.ip);
        ArpHolders holders;
        ArpProbeStatus probe = ProbeHolders(context, std::vector<uint32_t>(1, address), &holders);
        // A probe that could not be made ends the run even with --force, which overrides holders
        // that were found, not a failed link.
        if (probe == ARP_PROBE_LINK_FAILED)
            return EXIT_FAILED;
        if (probe == ARP_PROBE_STOPPED)
            return StoppedBeforeSending(context, &jobs, output);
        // The camera's own key is passed along because it may answer ARP for the address itself,
        // which is no conflict.
        std::vector<uint64_t> others = OtherHolders(holders, address, CameraMacKey(job.mac));
        if (!others.empty() && !options.bForce) {
            context.Error(FieldProblem{SettingField::IP_ADDRESS,
                                       HeldText(address, others) + "; nothing was sent (--force sends it anyway)"});
            jobs[0].outcome = SET_NOT_SENT;
            jobs[0].detail = HeldText(address, others);
            output.Finish(context, jobs, false);
            return EXIT_USAGE;
        }
        if (!others.empty())
            context.report.Warning(HeldText(address, others) + "; sent anyway (--force)");
    }
    // Reached only when no other holder was found or --force was given. The option is negative and
    // the parameter positive, hence the negation.
    return SendJobs(context, &jobs, !options.bNoVerify, options.timeoutS, output, kestrova::cli::GIVE_OPTIONS);
}

}  // namespace

Command AddSetCommand(CLI::App& app)
{
    // The state must outlive this function: the options write into it during parsing, and Command
    // points to its adapter and format. The copies of the pointer in the two lambdas see to that.
    auto pState = std::make_shared<SetState>();
    SetOptions& set = pState->options;
    CLI::App* pSet = app.add_subcommand("set", "send one camera a set-network request built from its own settings");
    pSet->footer(PPPOE_NOTE);
    pSet->add_option("MAC", set.mac, "the camera's MAC address")->required();
    AdapterOption(pSet, &set.adapter);
    ProbeOptions(pSet, &set.bNoProbe, &set.bForce);
    pSet->add_option("--ip", set.ip, "new IP address (not 0.0.0.0, loopback, multicast, reserved, nor the network or "
                                     "broadcast address of the mask)")->type_name("IP");
    pSet->add_option("--mask", set.mask, "new net mask (/1 to /31)")->type_name("MASK");
    pSet->add_option("--gateway", set.gateway, "new gateway (0.0.0.0: none)")->type_name("IP");
    pSet->add_option("--dns", set.dns,
                     "name servers A[,B[,C]]: the camera's become exactly these (without --dns it keeps its own)")->type_name("A[,B[,C]]");
    CLI::Option* pStatic = pSet->add_flag("--static", set.bStatic, "manual addressing");
    CLI::Option* pDhcp = pSet->add_flag("--dhcp", set.bDhcp, "addressing by DHCP");
    CLI::Option* pPppoe = pSet->add_flag("--pppoe", set.bPppoe,
                                         "PPPoE: needs a user name (--pppoe-user or the camera's own) and the "
                                         "password (file, environment or prompt)");
    // An exclusion works in both directions, so these two lines cover all three pairs of modes.
    pStatic->excludes(pDhcp)->excludes(pPppoe);
    pDhcp->excludes(pPppoe);
    pSet->add_option("--pppoe-user", set.pppoeUser, "PPPoE user name")->type_name("USER");
    pSet->add_option("--pppoe-password-file", set.pppoePasswordFile, "file whose first line is the PPPoE password")->type_name("FILE");
    pSet->add_option("--name", set.name, "new camera name")->type_name("NAME");
    pSet->add_option("--port", set.port, "new web port")->type_name("PORT");
    ResultOptions(pSet, &set.report, &set.format);
    VerifyOptions(pSet, &set.bNoVerify, &set.timeoutS);
    WaitOption(pSet, &set.nWaitMs);

    Command command;
    command.pApp = pSet;
    command.pAdapter = &set.adapter;
    command.pFormat = &set.format;
    command.formats = FORMATS_RECORDS;
    command.setup = SETUP_LINK | SETUP_STOPPABLE;
    // check gets a pointer because it fills in the job; run gets a const reference to the finished
    // state.
    command.check = [pState](CommandContext& context) { return CheckSet(context, pState.get()); };
    command.run = [pState](CommandContext& context) { return RunSet(context, *pState); };
    return command;
}
