// list: one discovery, every camera once, with any address conflict.
#include "addressconflicts.h"
#include "clicontext.h"
#include "commandoptions.h"
#include "commands.h"
#include "outputwidth.h"
#include "recordoutput.h"
#include "recordtexts.h"
#include "safetext.h"
#include "setbatch.h"
#include "timeoption.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

// The engine's names this file uses.
using kestrova::cli::DiscoverOptions;

namespace {

struct ListOptions {
    std::string adapter;
    int nWaitMs = 3000;
    int nExpected = 0;
    int nQuietMs = 0;
    std::string format = "table";
    std::string sort;
    bool bProbe = false;  // ask over ARP who answers for each address
    bool bNoHeader = false;
    bool bWide = false;
};

struct ListState {
    ListOptions options;
    CameraSortKey sortKey = SORT_NONE;
};

int CheckList(CommandContext& context, ListState* pState)
{
    if (!pState->options.sort.empty() && !ParseSortKey(pState->options.sort, &pState->sortKey)) {
        context.report.Error("--sort must be mac, ip, name or status");
        return EXIT_USAGE;
    }
    return EXIT_DONE;
}

int RunList(CommandContext& context, const ListState& state)
{
    const ListOptions& options = state.options;
    CliEnvironment& env = context.env;
    OutputFormat format = context.format;
    DiscoverOptions discover;
    discover.nWaitMs = options.nWaitMs;
    discover.nExpected = options.nExpected;
    discover.nQuietMs = options.nQuietMs;
    auto stageDone = [&env](const char* pszStage) {
        if (env.stageDone)
            env.stageDone(pszStage);
    };
    std::vector<CameraRecord> cameras;
    // A link that fails part-way still leaves the cameras heard until then:
    // they are printed, and the failure is said after them.
    bool bLinkOk = context.session->Discover(discover, &cameras);
    stageDone("received");
    // A record a station sent only in part is shown with what it lacks said,
    // never as if it were whole.
    std::unordered_set<uint64_t> noted;
    for (const CameraRecord& camera : cameras) {
        if (camera.replyLacks == 0 || !noted.insert(kestrova::cli::CameraMacKey(camera.mac)).second)
            continue;
        for (const std::string& note : kestrova::cli::ReplyLacksNotes(camera.replyLacks))
            context.Warning(FormatMacColons(camera.mac) + ": " + note);
    }
    SortCameras(&cameras, state.sortKey);
    stageDone("sorted");
    std::vector<std::string> conflicts;
    int nConflicts = 0;
    bool bProbeFailed = false;  // named by ListConflicts already
    if (!ListConflicts(context, cameras, options.bProbe && bLinkOk, &conflicts, &nConflicts)) {
        if (context.Stopped())
            return context.StopCode();
        // The probe's link failed (and was named): the cameras heard are
        // still printed, with the conflicts their own addresses show.
        bLinkOk = false;
        bProbeFailed = true;
        ListConflicts(context, cameras, false, &conflicts, &nConflicts);
    }
    stageDone("conflicts");
    // CSV and JSON always carry the field; the table shows the column only when it has something to say.
    TextTable table = CameraTable(cameras, !options.bNoHeader,
                                  format == FORMAT_TABLE && nConflicts == 0 ? nullptr : &conflicts,
                                  format != FORMAT_TABLE);
    stageDone("cells");
    TableFit fit = OutputTableFit(env, format, options.bWide);
    std::string text = FormatTable(table, format, env.bOutTerminal, &fit);
    stageDone("formatted");
    context.out << text;
    context.out.flush();
    stageDone("written");
    TellTableFit(context.report, fit);
    context.report.Count(std::to_string(cameras.size()) + (cameras.size() == 1 ? " camera" : " cameras"));
    // Said once, whatever the verbosity: a station answering as a camera
    // from a group address is worth the admin's look.
    int nGroup = context.session->GroupRepliesIgnored();
    if (nGroup > 0)
        context.Warning("ignored " + std::to_string(nGroup) +
                        (nGroup == 1 ? " reply from a group address" : " replies from group addresses") +
                        " (broadcast, multicast or all zeros): no camera answers from one");
    if (nConflicts > 0)
        context.report.Count(std::to_string(nConflicts) + (nConflicts == 1 ? " camera" : " cameras") +
                             " in an address conflict");
    if (!bLinkOk) {
        if (!bProbeFailed)
            context.LinkFailed();
        return EXIT_FAILED;
    }
    if (cameras.empty()) {
        // Nothing can answer on an adapter without a cable or a peer: the
        // user is told where to look instead of being shown an empty list.
        if (context.adapter.state == LINK_NO_CARRIER)
            context.Error("no camera answered: " + context.adapter.name +
                          " has no carrier (no cable, or nothing at its other end)");
        return EXIT_FAILED;
    }
    // --expect is a check a script relies on: fewer rows than it names is a
    // failure, said with the count (what was heard is printed all the same).
    if (options.nExpected > 0 && cameras.size() < static_cast<size_t>(options.nExpected)) {
        context.Error("only " + std::to_string(cameras.size()) + " of the " + std::to_string(options.nExpected) +
                      " rows expected (--expect) answered within the wait");
        return EXIT_FAILED;
    }
    return EXIT_DONE;
}

}  // namespace

Command AddListCommand(CLI::App& app)
{
    auto pState = std::make_shared<ListState>();
    ListOptions& list = pState->options;
    CLI::App* pList = app.add_subcommand("list", "discover and print every camera once (the count goes to standard error)");
    AdapterOption(pList, &list.adapter);
    WaitOption(pList, &list.nWaitMs);
    pList->add_option("--expect", list.nExpected, "stop as soon as this many rows (a camera heard at two addresses: two) are there to print")->type_name("N")->check(CLI::Range(1, 1000000));
    pList->add_option("--quiet", list.nQuietMs, "stop once no new camera was heard for this long after the first: ms, or a time with its unit (500ms, 2s)")->type_name("TIME")->transform(DurationOption(0.001, true, 1, 600000));
    ListingFormatOption(pList, &list.format);
    pList->add_option("--sort", list.sort, "mac, ip, name or status (default: the order of the replies)")->type_name("KEY");
    pList->add_flag("--no-header", list.bNoHeader, "table and CSV without their header line");
    WideOption(pList, &list.bWide);
    pList->add_flag("--probe", list.bProbe, "also ask over ARP who answers for each camera's address");

    Command command;
    command.pApp = pList;
    command.pAdapter = &list.adapter;
    command.pFormat = &list.format;
    command.formats = FORMATS_RECORDS;
    command.setup = SETUP_LINK;
    command.check = [pState](CommandContext& context) { return CheckList(context, pState.get()); };
    command.run = [pState](CommandContext& context) { return RunList(context, *pState); };
    return command;
}
