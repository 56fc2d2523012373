// assign: the found cameras get consecutive addresses of a range, in MAC
// order; the plan is printed, and sent with --apply.
#include "adapterinfo.h"
#include "addressplan.h"
#include "arpprobe.h"
#include "assignplan.h"
#include "commandoptions.h"
#include "commands.h"
#include "recordtexts.h"
#include "setcommon.h"
#include "settingsrules.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The engine's names this file uses.
using kestrova::cli::CameraMacKey;
using kestrova::cli::DiscoverOptions;
using kestrova::cli::SetJob;
using kestrova::cli::MatchJobs;
using kestrova::cli::ResultLine;
using kestrova::cli::SET_REFUSED;
using kestrova::cli::AddressText;
using kestrova::cli::AssignRequest;
using kestrova::cli::CheckAssignRequest;
using kestrova::cli::TakeRange;
using kestrova::cli::PassedOver;
using kestrova::cli::UniqueMacs;
using kestrova::cli::ArpHolders;
using kestrova::cli::AssignPlan;
using kestrova::cli::AssignProbe;
using kestrova::cli::PlanAroundArpHolders;
using kestrova::cli::MacKeysText;

namespace {

// Gives discovered cameras addresses from one range in ascending MAC order, and either prints that
// plan or sends it. CheckAssign turns the option texts into values before the link is used.
// RunAssign then discovers the cameras, has the addresses chosen around those already held, fills
// one SetJob per camera, and hands the jobs to ShowPlan or SendJobs. AddAssignCommand binds the
// options into one shared AssignState, which check fills and run only reads, so check has to
// succeed before run is called.
struct AssignOptions {
    std::string adapter;
    std::string range, mask, gateway, dns;
    std::vector<std::string> only;
    std::string report;
    std::string format = "table";
    bool bApply = false;
    bool bNoVerify = false;
    bool bNoProbe = false;
    double timeoutS = 60;
    int nWaitMs = 3000;
};

// What assign checked before the link: the range, mask and gateway, the
// name servers, the cameras named, and where the results go.
struct AssignState {
    AssignOptions options;
    // Both are kept as bytes for copying into the jobs, while request holds the same two values as
    // numbers for the planning. CheckAssign derives the numbers from these bytes, so the two forms
    // must change together.
    unsigned char mask[4] = {0, 0, 0, 0}, gateway[4] = {0, 0, 0, 0};
    AssignRequest request;
    // RunAssign takes only the hasDns and dns entries from here; the other fields of a job's
    // change are filled there directly.
    NetworkChange servers;
    std::vector<uint64_t> onlyKeys;
    CBatchOutput output;
};

// Each step runs only while error is still empty, so the first refusal is the one reported and
// later steps cannot overwrite it. Nothing here needs the adapter or a camera; checks that do are
// left to RunAssign.
int CheckAssign(CommandContext& context, AssignState* pState)
{
    const AssignOptions& options = pState->options;
    unsigned char* mask = pState->mask;
    unsigned char* gateway = pState->gateway;
    AssignRequest& request = pState->request;
    NetworkChange& servers = pState->servers;
    std::vector<uint64_t>& onlyKeys = pState->onlyKeys;
    std::string error = TakeRange(options.range, &request.first, &request.last);
    if (error.empty() && (error = context.Worded(TakeNetMask(options.mask, mask))).empty())
        error = context.Worded(TakeAddress(SettingField::GATEWAY, options.gateway, gateway));
    // These two lines run after a refusal as well. That does no harm, because the arrays start as
    // zeros and a set error skips the remaining checks and ends in EXIT_USAGE.
    request.mask = AddressValue(mask);
    request.gateway = AddressValue(gateway);
    if (error.empty())
        error = CheckAssignRequest(request);
    if (error.empty() && !options.dns.empty())
        error = TakeNameServers(options.dns, &servers);
    // UniqueMacs writes its reason into error itself; the assignment only puts the option's name
    // in front of it.
    if (error.empty() && !UniqueMacs(options.only, &onlyKeys, &error))
        error = "--only: " + error;
    if (!error.empty()) {
        context.Error(error);
        return EXIT_USAGE;
    }
    if (!pState->output.Check(context, options.report, std::string()))
        return EXIT_USAGE;
    return EXIT_DONE;
}

// Up to the last branch nothing is sent, so each early return leaves the cameras as they were. A
// failed link or a discovery without any camera gives EXIT_FAILED, and a range too short for the
// cameras gives EXIT_USAGE.
int RunAssign(CommandContext& context, const AssignState& state)
{
    const AssignOptions& options = state.options;
    const unsigned char* mask = state.mask;
    const unsigned char* gateway = state.gateway;
    // A copy, because the state is const and the adapter's own addresses are added to the request
    // only now, when the adapter is known.
    AssignRequest request = state.request;
    const NetworkChange& servers = state.servers;
    const std::vector<uint64_t>& onlyKeys = state.onlyKeys;
    const CBatchOutput& output = state.output;

    // The segment may be reached through any of the adapter's addresses.
    request.ownAddresses = OwnAddresses(context);
    // An adapter without an address and a range outside its subnets only cause a warning; the run
    // goes on in both cases.
    if (context.adapter.addresses.empty()) {
        context.report.Warning(context.adapter.name + " has no IPv4 address; the range cannot be checked against its subnet");
    } else if (!RangeInAdapterSubnet(context.adapter, request.first, request.last)) {
        context.report.Warning("the range " + options.range + " is outside every subnet of " + context.adapter.name +
                               " (" + AdapterAddressesText(context.adapter) + ")");
    }

    std::vector<CameraRecord> cameras;
    DiscoverOptions discover;
    discover.nWaitMs = options.nWaitMs;
    if (!context.session->Discover(discover, &cameras)) {
        context.LinkFailed();
        return EXIT_FAILED;
    }
    std::map<uint64_t, const CameraRecord*> byMac;  // MAC order
    // emplace keeps the first record of a MAC, so a camera heard twice takes one address, not two.
    // The map points into cameras, which must not grow or be sorted while the map is in use.
    for (const CameraRecord& camera : cameras)
        byMac.emplace(CameraMacKey(camera.mac), &camera);
    std::vector<uint64_t> keys;
    if (options.only.empty()) {
        for (const auto& entry : byMac)
            keys.push_back(entry.first);
    } else {
        keys = onlyKeys;
        // The map already yields its keys in ascending order; the named keys are sorted to match,
        // so the order typed after --only has no influence on who gets which address.
        std::sort(keys.begin(), keys.end());
    }
    // Named cameras that did not answer get a job too. The list is built before the first stop
    // check because StoppedBeforeSending needs it for the results.
    std::vector<SetJob> jobs(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        MacKeyBytes(keys[i], jobs[i].mac);
    // This comes before the test for an empty map, so that a discovery the user interrupted is not
    // reported as "no camera answered".
    if (context.Stopped())
        return StoppedBeforeSending(context, &jobs, output);
    if (byMac.empty()) {
        context.Error("no camera answered");
        return EXIT_FAILED;
    }
    // Only cameras that answered take an address. With the keys 3, 5 and 9, and 5 silent, toPlan
    // is 3, 9 and no address is reserved for 5.
    std::vector<uint64_t> toPlan;
    for (uint64_t key : keys) {
        if (byMac.count(key) != 0)
            toPlan.push_back(key);
    }
    // Under --no-probe this stays an empty function, and the plan is made without ARP.
    AssignProbe probe;
    if (!options.bNoProbe)
        probe = [&context](const std::vector<uint32_t>& addresses, ArpHolders* pHolders) {
            return ProbeHolders(context, addresses, pHolders);
        };
    // The held addresses come from all the cameras heard, not just those named with --only, so the
    // plan also knows the addresses of cameras it leaves alone.
    AssignPlan plan = PlanAroundArpHolders(request, HeldAddresses(cameras), toPlan, probe);
    if (plan.end == kestrova::cli::ASSIGN_RANGE_SHORT) {
        context.Error(plan.error + "; nothing was sent");
        return EXIT_USAGE;
    }
    if (plan.end == kestrova::cli::ASSIGN_LINK_FAILED)
        return EXIT_FAILED;
    if (plan.end == kestrova::cli::ASSIGN_STOPPED)
        return StoppedBeforeSending(context, &jobs, output);
    const std::vector<uint32_t>& addresses = plan.addresses;
    // The addresses the plan passed over because something answers for them.
    for (const auto& entry : plan.answered) {
        if (!PassedOver(addresses, entry.first))
            continue;
        std::string skipped =
            AddressText(entry.first) + "  skipped: held by " + MacKeysText(entry.second) + " (it answers ARP)";
        if (options.bApply)
            context.report.Note(skipped);
        else
            output.Aside(context, skipped);
    }
    // Moves on only for cameras that answered, in step with toPlan. With jobs 3, 5, 9 and 5
    // silent, 3 takes addresses[0] and 9 takes addresses[1]; counting the silent job as well would
    // read past the end.
    size_t nNext = 0;
    for (SetJob& job : jobs) {
        if (byMac.count(CameraMacKey(job.mac)) == 0)
            continue;
        job.change.hasIp = job.change.hasMask = job.change.hasGateway = true;
        AddressBytes(addresses[nNext++], job.change.ip);
        std::memcpy(job.change.mask, mask, 4);
        std::memcpy(job.change.gateway, gateway, 4);
        // Set whatever mode the camera reported, since the planned address is a fixed one.
        job.change.addressMode = ADDRESS_MANUAL;
        for (int i = 0; i < 3; ++i) {
            job.change.hasDns[i] = servers.hasDns[i];
            std::memcpy(job.change.dns[i], servers.dns[i], 4);
        }
    }
    MatchJobs(cameras, &jobs);
    if (!options.bApply) {
        // The code is kept until the plan lines and the closing count are out.
        int code = ShowPlan(context, &jobs, output, false, kestrova::cli::GIVE_WITH_SET);
        for (const SetJob& job : jobs) {
            if (output.IsData())
                break;  // the records stand for the lines
            // A job that was not found or was refused has no old and new address to compare, so
            // its result line stands in the plan instead.
            if (!job.bFound || job.outcome == SET_REFUSED) {
                context.out << ResultLine(job) << "\n";
                continue;
            }
            context.out << FormatMacColons(job.mac) << "  " << FormatIPv4(job.camera.ip) << " -> "
                        << FormatIPv4(job.change.ip) << "  mask " << FormatIPv4(mask) << "  gateway "
                        << FormatIPv4(gateway) << "  static  "
                        << (plan.bProbed ? "arp: no answer" : "arp: not probed") << "\n";
        }
        context.report.Count("plan only; add --apply to send it");
        return code;
    }
    return SendJobs(context, &jobs, !options.bNoVerify, options.timeoutS, output, kestrova::cli::GIVE_WITH_SET);
}

}  // namespace

// The shared pointer is copied into both lambdas. They keep the state alive after this function
// returns, which the option bindings and the pointers in Command rely on.
Command AddAssignCommand(CLI::App& app)
{
    auto pState = std::make_shared<AssignState>();
    AssignOptions& assign = pState->options;
    CLI::App* pAssign = app.add_subcommand("assign", "give the found cameras consecutive addresses from a range, in MAC order");
    AdapterOption(pAssign, &assign.adapter);
    pAssign->footer("The range must lie inside the gateway's subnet under the mask. Never planned: the subnet's "
                    "network and broadcast address, the gateway, the adapter's own address, an address another "
                    "camera holds. Each camera keeps its name servers.");
    pAssign->add_option("--range", assign.range, "FIRST-LAST, such as 192.168.1.100-192.168.1.160")->type_name("FIRST-LAST")->required();
    pAssign->add_option("--mask", assign.mask, "net mask for every camera")->type_name("MASK")->required();
    pAssign->add_option("--gateway", assign.gateway, "gateway for every camera")->type_name("IP")->required();
    pAssign->add_option("--dns", assign.dns,
                        "name servers A[,B[,C]] for every camera (without --dns each keeps its own)")->type_name("A[,B[,C]]");
    // The delimiter splits a single argument, so "A,B" arrives as two entries of assign.only.
    pAssign->add_option("--only", assign.only, "only these cameras (MAC addresses, comma-separated; each once)")->type_name("MAC[,MAC...]")->delimiter(',');
    pAssign->add_flag("--apply", assign.bApply, "send the plan (without it, the plan is printed and nothing sent)");
    ResultOptions(pAssign, &assign.report, &assign.format);
    NoProbeOption(pAssign, &assign.bNoProbe,
                  "do not ask over ARP who holds the planned addresses (segments that filter ARP)");
    VerifyOptions(pAssign, &assign.bNoVerify, &assign.timeoutS);
    WaitOption(pAssign, &assign.nWaitMs);

    Command command;
    command.pApp = pAssign;
    command.pAdapter = &assign.adapter;
    command.pFormat = &assign.format;
    command.formats = FORMATS_RECORDS;
    command.setup = SETUP_LINK | SETUP_STOPPABLE;
    command.check = [pState](CommandContext& context) { return CheckAssign(context, pState.get()); };
    command.run = [pState](CommandContext& context) { return RunAssign(context, *pState); };
    return command;
}
