// wifi-scan: the access points the cameras see, merged as the window shows them.
#include "clicontext.h"
#include "commandoptions.h"
#include "commands.h"
#include "outputwidth.h"
#include "recordoutput.h"
#include "recordtexts.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <vector>

namespace {

// Filled by the parser through the addresses AddWifiScanCommand passes; the values here are the
// defaults.
struct WifiScanOptions {
    std::string adapter;
    int nWaitMs = 3000;
    std::string format = "table";
    bool bNoHeader = false;
    bool bWide = false;
};

int RunWifiScan(CommandContext& context, const WifiScanOptions& options)
{
    std::vector<AccessPointRecord> accessPoints;
    // What was heard before a failure of the link is printed, then the failure.
    bool bLinkOk = context.session->ScanAccessPoints(options.nWaitMs, &accessPoints);
    // The fit is passed on by pointer and handed to TellTableFit only after printing, so the order
    // of these calls matters.
    TableFit fit = OutputTableFit(context.env, context.format, options.bWide);
    PrintAccessPoints(context.out, accessPoints, context.format, context.env.bOutTerminal, !options.bNoHeader, &fit);
    // Puts the listing out before the remarks, the count and a possible link failure that follow.
    context.out.flush();
    TellTableFit(context.report, fit);
    context.report.Count(std::to_string(accessPoints.size()) +
                         (accessPoints.size() == 1 ? " access point" : " access points"));
    if (!bLinkOk) {
        context.LinkFailed();
        return EXIT_FAILED;
    }
    // Hearing no access point counts as a failure even when the link held, so a script can tell by
    // the exit code.
    return accessPoints.empty() ? EXIT_FAILED : EXIT_DONE;
}

}  // namespace

Command AddWifiScanCommand(CLI::App& app)
{
    // Shared with the run lambda, so that the parser's pointers and the command's pAdapter and
    // pFormat stay valid after this function returns.
    auto pOptions = std::make_shared<WifiScanOptions>();
    WifiScanOptions& wifiScan = *pOptions;
    CLI::App* pWifiScan = app.add_subcommand("wifi-scan", "the access points the cameras see, merged as the window shows them");
    AdapterOption(pWifiScan, &wifiScan.adapter);
    WaitOption(pWifiScan, &wifiScan.nWaitMs);
    ListingFormatOption(pWifiScan, &wifiScan.format);
    pWifiScan->add_flag("--no-header", wifiScan.bNoHeader, "table and CSV without their header line");
    WideOption(pWifiScan, &wifiScan.bWide);

    Command command;
    command.pApp = pWifiScan;
    command.pAdapter = &wifiScan.adapter;
    command.pFormat = &wifiScan.format;
    command.formats = FORMATS_RECORDS;
    command.setup = SETUP_LINK;
    command.run = [pOptions](CommandContext& context) { return RunWifiScan(context, *pOptions); };
    return command;
}
