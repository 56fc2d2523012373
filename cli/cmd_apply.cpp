// apply: a plan file, one camera a line, checked as a whole before any
// camera is sent its line.
#include "addressconflicts.h"
#include "addressplan.h"
#include "arpprobe.h"
#include "commandoptions.h"
#include "commands.h"
#include "planfile.h"
#include "planload.h"
#include "plankeeper.h"
#include "recordtexts.h"
#include "safetext.h"
#include "setcommon.h"
#include "settingsrules.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// The engine's names this file uses.
using kestrova::cli::CameraMacKey;
using kestrova::cli::SetJob;
using kestrova::cli::ResultLine;
using kestrova::cli::PlannedAddress;
using kestrova::cli::AddressConflict;
using kestrova::cli::CheckPlanDuplicates;
using kestrova::cli::CheckPlanHeld;
using kestrova::cli::ArpHolders;
using kestrova::cli::ArpProbeStatus;
using kestrova::cli::ARP_PROBE_LINK_FAILED;
using kestrova::cli::ARP_PROBE_STOPPED;
using kestrova::cli::OtherHolders;
using kestrova::cli::ListedCell;
using kestrova::cli::PlanLine;
using kestrova::cli::PlanError;
using kestrova::cli::RepeatedCameraErrors;
using kestrova::cli::CheckListedCells;
using kestrova::cli::FormatPlanError;
using kestrova::cli::PlanErrorLines;

namespace {

struct ApplyOptions {
    std::string adapter;
    std::string plan;
    std::string report;
    std::string format = "table";
    std::string pppoePasswordFile;
    bool bDryRun = false;
    bool bNoVerify = false;
    bool bNoProbe = false, bForce = false;
    double timeoutS = 60;
    int nWaitMs = 3000;
};

// The record of a line's camera that the line is about: of a camera heard
// at two addresses, the one at the line's address, otherwise the first heard.
const CameraRecord& RecordOfLine(const PlanLine& line, const std::vector<CameraRecord>& cameras, size_t nFirst)
{
    for (size_t i = nFirst; i < cameras.size() && line.change.hasIp; ++i) {
        if (CameraMacKey(cameras[i].mac) == CameraMacKey(line.mac) &&
            std::memcmp(cameras[i].ip, line.change.ip, 4) == 0)
            return cameras[i];
    }
    return cameras[nFirst];
}

// The listed cells (status, wifi, conflict) of every found camera's line
// against what discovery heard.
std::vector<PlanError> CheckListed(const std::vector<PlanLine>& lines, const std::vector<SetJob>& jobs,
                                   const std::vector<CameraRecord>& cameras)
{
    std::vector<std::vector<uint64_t>> conflicts = FindAddressConflicts(cameras, nullptr);
    std::map<uint64_t, size_t> firstOf;
    std::vector<uint64_t> heard;
    for (size_t i = 0; i < cameras.size(); ++i) {
        if (firstOf.emplace(CameraMacKey(cameras[i].mac), i).second)
            heard.push_back(CameraMacKey(cameras[i].mac));
    }
    std::vector<PlanError> errors;
    for (size_t i = 0; i < lines.size() && i < jobs.size(); ++i) {
        if (!jobs[i].bFound || lines[i].listed.empty())
            continue;
        const CameraRecord& camera = RecordOfLine(lines[i], cameras, firstOf[CameraMacKey(jobs[i].mac)]);
        size_t nCamera = static_cast<size_t>(&camera - cameras.data());
        std::vector<PlanError> line = CheckListedCells(lines[i], camera, conflicts[nCamera], heard);
        errors.insert(errors.end(), line.begin(), line.end());
    }
    return errors;
}

// A listing row whose every cell repeats what its camera reports (at one
// of the addresses it is heard at) changes nothing: it is no part of the
// plan, so that a listing goes back unchanged, and no conflict of the
// site (a camera heard twice, cameras on one factory address) is taken for
// one of the plan. A line typed by hand is sent as typed.
bool RepeatsCamera(const PlanLine& line, const SetJob& job, const std::vector<CameraRecord>& cameras)
{
    if (!job.bFound || line.listed.empty())
        return false;
    return std::any_of(cameras.begin(), cameras.end(), [&](const CameraRecord& camera) {
        return CameraMacKey(camera.mac) == CameraMacKey(line.mac) && kestrova::cli::DriftFields(camera, line).empty();
    });
}

// "standard input, line 3" or "site.csv, lines 3, 5, 8": where the plan's
// lines are that a message is about.
std::string LinesText(const std::string& planName, const std::vector<int>& lineNumbers)
{
    std::string text = planName + (lineNumbers.size() == 1 ? ", line " : ", lines ");
    for (size_t i = 0; i < lineNumbers.size() && i < 5; ++i)
        text += (i == 0 ? "" : ", ") + std::to_string(lineNumbers[i]);
    if (lineNumbers.size() > 5)
        text += " and " + std::to_string(lineNumbers.size() - 5) + " more";
    return text;
}

// The addresses the plan gives, line by line. Before discovery (no cameras)
// only the lines typed by hand count. A listing row's address that its
// camera is heard at gives it nothing new: the row changes something else,
// and the camera keeps what it holds, shared or not.
std::vector<PlannedAddress> PlannedAddresses(const std::vector<PlanLine>& lines,
                                             const std::vector<CameraRecord>* pCameras)
{
    std::vector<PlannedAddress> planned;
    for (const PlanLine& line : lines) {
        if (!line.change.hasIp)
            continue;
        if (!line.listed.empty()) {
            if (pCameras == nullptr)
                continue;
            bool bHeld = std::any_of(pCameras->begin(), pCameras->end(), [&](const CameraRecord& camera) {
                return CameraMacKey(camera.mac) == CameraMacKey(line.mac) &&
                       std::memcmp(camera.ip, line.change.ip, 4) == 0;
            });
            if (bHeld)
                continue;
        }
        planned.push_back({line.nLine, CameraMacKey(line.mac), AddressValue(line.change.ip)});
    }
    return planned;
}

// A plan as apply carries it from its checks before the link to its
// sending: the plan's lines and their jobs, where the results go. The
// password is no part of it: it is asked for only once the cameras are heard.
struct ApplyState {
    ApplyOptions options;
    CBatchOutput output;
    std::vector<SetJob> jobs;
    std::vector<int> jobLines;  // each job's line of the plan
    std::string planName;
    std::vector<PlanLine> lines;
    std::vector<PlannedAddress> planned;
    bool bAnyAddress = false;

    // A plan refused as a whole: its lines named are "refused" with the
    // reason, the others "not sent", in the report and with --format.
    void ReportRefused(CommandContext& context, const std::vector<PlanError>& errors)
    {
        for (SetJob& job : jobs) {
            job.outcome = kestrova::cli::SET_NOT_SENT;
            job.detail = "the plan was refused";
        }
        for (const PlanError& error : errors) {
            for (size_t i = 0; i < jobs.size(); ++i) {
                if (jobs[i].outcome == kestrova::cli::SET_REFUSED || jobLines[i] != error.nLine)
                    continue;
                jobs[i].outcome = kestrova::cli::SET_REFUSED;
                jobs[i].detail = FormatPlanError(std::string(), error).substr(2);
            }
        }
        output.Finish(context, jobs, false);
    }

    // Each conflict named on its line, the count, the records.
    int Refuse(CommandContext& context, const std::vector<AddressConflict>& conflicts)
    {
        std::vector<PlanError> named;
        for (const AddressConflict& conflict : conflicts) {
            named.push_back(PlanError{conflict.nLine, 0, std::string(), conflict.reason});
            context.Error(FormatPlanError(planName, named.back()));
        }
        context.Error("the plan has " + std::to_string(conflicts.size()) + " address conflict(s); nothing was sent");
        ReportRefused(context, named);
        return EXIT_USAGE;
    }
};

int CheckApply(CommandContext& context, ApplyState* pState)
{
    ApplyState& s = *pState;
    const ApplyOptions& options = s.options;
    context.words = Words::PLAN;
    bool bStdin = options.plan == "-";
    // The report is checked first: whatever the plan's outcome from here
    // on, it is written, so that a report from an earlier run never stands
    // for this one.
    if (!s.output.Check(context, options.report, bStdin ? std::string() : options.plan))
        return EXIT_USAGE;
    if (!LoadPlanFile(context, options.plan, &s.lines, &s.planName, true)) {
        s.ReportRefused(context, std::vector<PlanError>());
        return EXIT_USAGE;
    }
    for (const PlanLine& line : s.lines) {
        SetJob job;
        std::memcpy(job.mac, line.mac, 6);
        job.change = line.change;
        s.jobs.push_back(job);
        s.jobLines.push_back(line.nLine);
    }
    // A listing's rows are weighed once their cameras are heard: until then
    // only the lines typed by hand are checked against each other.
    s.planned = PlannedAddresses(s.lines, nullptr);
    s.bAnyAddress = std::any_of(s.lines.begin(), s.lines.end(), [](const PlanLine& l) { return l.change.hasIp; });
    std::vector<AddressConflict> conflicts = CheckPlanDuplicates(s.planned, std::vector<uint32_t>());
    if (!conflicts.empty())
        return s.Refuse(context, conflicts);
    return EXIT_DONE;
}

int RunApply(CommandContext& context, ApplyState* pState)
{
    ApplyState& s = *pState;
    const ApplyOptions& options = s.options;
    std::vector<SetJob>& jobs = s.jobs;
    std::vector<int>& jobLines = s.jobLines;
    const std::string& planName = s.planName;
    std::vector<PlanLine>& lines = s.lines;
    std::vector<PlannedAddress>& planned = s.planned;
    const CBatchOutput& output = s.output;
    auto refuse = [&](const std::vector<AddressConflict>& conflicts) { return s.Refuse(context, conflicts); };
    auto reportRefused = [&](const std::vector<PlanError>& errors) { s.ReportRefused(context, errors); };
    std::vector<AddressConflict> conflicts;
    conflicts = CheckPlanDuplicates(planned, OwnAddresses(context));
    if (!conflicts.empty())
        return refuse(conflicts);
    std::vector<CameraRecord> cameras;
    // A plan that gives addresses (or repeats a listing's conflicts) waits
    // for every camera, to know who holds what.
    bool bConflictCells = std::any_of(lines.begin(), lines.end(), [](const PlanLine& l) {
        return std::any_of(l.listed.begin(), l.listed.end(), [](const ListedCell& c) { return c.column == "conflict"; });
    });
    if (!FindJobCameras(context, options.nWaitMs, s.bAnyAddress || bConflictCells, &jobs, &cameras))
        return EXIT_FAILED;
    if (context.Stopped())
        return StoppedBeforeSending(context, &jobs, output);
    std::vector<PlanError> listedErrors = CheckListed(lines, jobs, cameras);
    if (!listedErrors.empty()) {
        for (const std::string& line : PlanErrorLines(planName, listedErrors))
            context.Error(line);
        reportRefused(listedErrors);
        return EXIT_USAGE;
    }
    size_t nPlanned = lines.size();
    for (size_t i = lines.size(); i-- > 0;) {
        if (RepeatsCamera(lines[i], jobs[i], cameras)) {
            lines.erase(lines.begin() + static_cast<long>(i));
            jobs.erase(jobs.begin() + static_cast<long>(i));
            jobLines.erase(jobLines.begin() + static_cast<long>(i));
        }
    }
    std::vector<PlanError> repeated = RepeatedCameraErrors(lines);
    if (!repeated.empty()) {
        for (const std::string& line : PlanErrorLines(planName, repeated))
            context.Error(line);
        reportRefused(repeated);
        return EXIT_USAGE;
    }
    if (lines.empty()) {
        context.report.Note("every line repeats what its camera reports; nothing to send");
        output.Finish(context, jobs);
        return EXIT_DONE;
    }
    if (lines.size() != nPlanned)
        context.report.Note(std::to_string(nPlanned - lines.size()) +
                            " line(s) repeat what their camera reports and are left out");
    planned = PlannedAddresses(lines, &cameras);
    conflicts = CheckPlanDuplicates(planned, OwnAddresses(context));
    if (!conflicts.empty())
        return refuse(conflicts);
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
            return StoppedBeforeSending(context, &jobs, output);
        for (const PlannedAddress& line : planned) {
            std::vector<uint64_t> others = OtherHolders(holders, line.address, line.macKey);
            if (!others.empty())
                conflicts.push_back(AddressConflict{
                    line.nLine, Worded(FieldProblem{SettingField::IP_ADDRESS, HeldText(line.address, others)},
                                       Words::PLAN)});
        }
        if (!conflicts.empty() && !options.bForce) {
            int code = refuse(conflicts);
            context.Error("--force sends a plan whose addresses answer ARP");
            return code;
        }
        for (const AddressConflict& conflict : conflicts)
            context.report.Warning("line " + std::to_string(conflict.nLine) + ": " + conflict.reason +
                                   "; sent anyway (--force)");
    }
    // The password is asked for only now, once the rows that change nothing
    // are left out (a listing applied back unchanged asks nothing) and the
    // plan has passed every check that needs no password, and only when a
    // line that remains is a pppoe line of a camera found.
    std::vector<int> pppoeLines;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].change.addressMode == ADDRESS_PPPOE && jobs[i].bFound)
            pppoeLines.push_back(jobLines[i]);
    }
    NetworkChange password;
    if ((!pppoeLines.empty() || !options.pppoePasswordFile.empty()) &&
        !TakePassword(context, options.pppoePasswordFile, !pppoeLines.empty(), &password,
                      LinesText(planName, pppoeLines))) {
        if (context.Stopped())
            return StoppedBeforeSending(context, &jobs, output);
        reportRefused({});
        return EXIT_USAGE;
    }
    // The pppoe lines get it, and so does a camera whose reply did not
    // carry its password, so that its line can go (it is refused otherwise).
    for (SetJob& job : jobs) {
        bool bLacks = job.bFound && (job.camera.replyLacks & REPLY_LACKS_PASSWORD) != 0;
        if (!password.hasPassword || job.change.hasPassword || (job.change.addressMode != ADDRESS_PPPOE && !bLacks))
            continue;
        job.change.hasPassword = true;
        job.change.password = password.password;
        if (job.bFound)
            job.sent = BuildSetRecord(job.camera, job.change);
    }
    std::fill(password.password.begin(), password.password.end(), '\0');
    if (options.bDryRun)
        return ShowPlan(context, &jobs, output, true, kestrova::cli::GIVE_PLAN_CELLS);
    return SendJobs(context, &jobs, !options.bNoVerify, options.timeoutS, output, kestrova::cli::GIVE_PLAN_CELLS);
}

}  // namespace

Command AddApplyCommand(CLI::App& app)
{
    auto pState = std::make_shared<ApplyState>();
    ApplyOptions& apply = pState->options;
    CLI::App* pApply = app.add_subcommand(
        "apply", "apply a plan: CSV, one camera a line, with the columns mac, ip, mask, gateway, mode, name, port "
                 "and optionally dns1, dns2, dns3, pppoe_user");
    pApply->footer(std::string("An empty cell leaves the setting unchanged; mode is static, dhcp or pppoe (pppoe "
                               "lines need a user name and the password). A plan that gives two cameras one address, "
                               "or an address a camera outside the plan holds, is refused. ") +
                   PPPOE_NOTE);
    pApply->add_option("PLAN", apply.plan, "the plan file (- reads it from standard input)")->required();
    AdapterOption(pApply, &apply.adapter);
    pApply->add_flag("--dry-run", apply.bDryRun, "check the plan and find the cameras; send nothing");
    ResultOptions(pApply, &apply.report, &apply.format);
    ProbeOptions(pApply, &apply.bNoProbe, &apply.bForce);
    pApply->add_option("--pppoe-password-file", apply.pppoePasswordFile, "PPPoE password for the plan's pppoe lines")->type_name("FILE");
    VerifyOptions(pApply, &apply.bNoVerify, &apply.timeoutS);
    WaitOption(pApply, &apply.nWaitMs);

    Command command;
    command.pApp = pApply;
    command.pAdapter = &apply.adapter;
    command.pFormat = &apply.format;
    command.formats = FORMATS_RECORDS;
    command.setup = SETUP_LINK | SETUP_STOPPABLE;
    command.check = [pState](CommandContext& context) { return CheckApply(context, pState.get()); };
    command.run = [pState](CommandContext& context) { return RunApply(context, pState.get()); };
    return command;
}
