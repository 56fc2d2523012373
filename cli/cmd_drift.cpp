// drift: the cameras of a plan that do not report their line's settings,
// field by field, sending nothing but a discovery.
#include "camerasession.h"
#include "clicontext.h"
#include "commandoptions.h"
#include "commands.h"
#include "outputwidth.h"
#include "plankeeper.h"
#include "planload.h"
#include "recordoutput.h"
#include "recordtexts.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

// The engine's names this file uses.
using kestrova::cli::CameraMacKey;
using kestrova::cli::DiscoverOptions;
using kestrova::cli::DriftFields;
using kestrova::cli::PlanLine;

namespace {

// Compares the cameras on the link with a plan file and lists each field that differs, changing
// nothing on the cameras. CheckDrift loads the plan into the shared DriftState before the link is
// used; RunDrift then makes one discovery, looks up the camera of each plan line by MAC, and
// prints one row per difference. The exit code says whether the whole plan was met.
struct DriftOptions {
    std::string adapter;
    std::string plan;
    int nWaitMs = 3000;
    std::string format = "table";
    bool bNoHeader = false;
    bool bWide = false;
};

// The plan drift compares with, read before the link.
struct DriftState {
    DriftOptions options;
    std::vector<PlanLine> plan;
};

int CheckDrift(CommandContext& context, DriftState* pState)
{
    // Set before the load, so that it is already in force while LoadPlanFile runs and may report
    // errors.
    context.words = Words::PLAN;
    std::string planName;
    return LoadPlanFile(context, pState->options.plan, &pState->plan, &planName) ? EXIT_DONE : EXIT_USAGE;
}

int RunDrift(CommandContext& context, const DriftState& state)
{
    const DriftOptions& options = state.options;
    const std::vector<PlanLine>& plan = state.plan;
    CliEnvironment& env = context.env;
    std::unordered_set<uint64_t> wanted;
    for (const PlanLine& line : plan)
        wanted.insert(CameraMacKey(line.mac));
    DiscoverOptions discover;
    discover.nWaitMs = options.nWaitMs;
    // The discovery gets a pointer to this local set, so the set has to live until Discover
    // returns.
    discover.pWanted = &wanted;
    std::vector<CameraRecord> cameras;
    // A failed or stopped discovery ends without a table: cameras not heard yet would otherwise be
    // listed as "not found".
    if (!context.session->Discover(discover, &cameras)) {
        context.LinkFailed();
        return EXIT_FAILED;
    }
    if (context.Stopped())
        return context.StopCode();

    TextTable table;
    table.header = {"mac", "line", "field"};
    table.numeric = {false, true, false};
    table.flag.assign(3, false);
    table.list.assign(3, false);
    table.bHeader = !options.bNoHeader;
    // Counts plan lines, not rows: a camera that differs in three fields adds three rows but only
    // one here.
    int nNotAsPlanned = 0;
    for (const PlanLine& line : plan) {
        const CameraRecord* pCamera = nullptr;
        // The first record with the MAC is the one compared, should a camera be heard more than
        // once.
        for (const CameraRecord& camera : cameras) {
            if (CameraMacKey(camera.mac) == CameraMacKey(line.mac)) {
                pCamera = &camera;
                break;
            }
        }
        // An empty list means the camera is as planned, and it then adds no row. A missing camera
        // gets the single entry "not found" in the field column.
        std::vector<std::string> fields;
        if (pCamera == nullptr)
            fields.push_back("not found");
        else
            fields = DriftFields(*pCamera, line);
        if (!fields.empty())
            ++nNotAsPlanned;
        for (const std::string& field : fields)
            table.rows.push_back({FormatMacColons(line.mac), std::to_string(line.nLine), field});
    }
    FitColumn(&table, "field", 0, 24);
    TableFit fit = OutputTableFit(env, context.format, options.bWide);
    PrintTable(context.out, table, context.format, env.bOutTerminal, &fit);
    // Flushed first, so that the table is out before the remarks and the count that follow.
    context.out.flush();
    TellTableFit(context.report, fit);
    // The noun follows the size of the plan, as in "1 of 5 cameras not as planned" or "1 of 1
    // camera not as planned".
    context.report.Count(std::to_string(nNotAsPlanned) + " of " + std::to_string(plan.size()) +
                         (plan.size() == 1 ? " camera" : " cameras") + " not as planned");
    return nNotAsPlanned == 0 ? EXIT_DONE : EXIT_PARTLY;
}

}  // namespace

// Both lambdas share the state, which keeps the option targets and the pointers in Command valid
// after this function returns.
Command AddDriftCommand(CLI::App& app)
{
    auto pState = std::make_shared<DriftState>();
    DriftOptions& drift = pState->options;
    CLI::App* pDrift = app.add_subcommand(
        "drift", "the cameras of a plan that are not as planned, field by field (sends only a discovery)");
    pDrift->footer("Exit code 0 when every camera of the plan is as planned, 3 when some are not (or were not "
                   "found), 1 when the link failed.");
    AdapterOption(pDrift, &drift.adapter);
    pDrift->add_option("plan", drift.plan, "the plan, as apply reads it (- for standard input)")
        ->type_name("PLAN")
        ->required();
    WaitOption(pDrift, &drift.nWaitMs);
    ListingFormatOption(pDrift, &drift.format);
    pDrift->add_flag("--no-header", drift.bNoHeader, "table and CSV without their header line");
    WideOption(pDrift, &drift.bWide);

    Command command;
    command.pApp = pDrift;
    command.pAdapter = &drift.adapter;
    command.pFormat = &drift.format;
    command.formats = FORMATS_RECORDS;
    command.setup = SETUP_LINK | SETUP_STOPPABLE;
    command.check = [pState](CommandContext& context) { return CheckDrift(context, pState.get()); };
    command.run = [pState](CommandContext& context) { return RunDrift(context, *pState); };
    return command;
}
