// adapters, list and wifi-scan: commands that only look.
#include "addressconflicts.h"
#include "commands.h"
#include "recordoutput.h"
#include "recordtexts.h"
#include "safetext.h"

int RunAdapters(CliEnvironment& env, const std::string& format, bool bNoHeader)
{
    OutputFormat outputFormat;
    if (!ParseOutputFormat(format, &outputFormat)) {
        *env.pErr << "kestrova-cli: --format must be table, csv, json or jsonl\n";
        return EXIT_USAGE;
    }
    std::string error;
    std::vector<AdapterInfo> adapters = env.listAdapters(&error);
    TextTable table;
    table.header = {"index", "name", "mac", "ipv4"};
    table.numeric = {true, false, false, false};
    table.bHeader = !bNoHeader;
    for (size_t i = 0; i < adapters.size(); ++i) {
        const AdapterInfo& a = adapters[i];
        table.rows.push_back({std::to_string(i), a.name, a.hasMac ? FormatMacColons(a.mac) : std::string(),
                              a.hasIpv4 ? FormatIPv4(a.ipv4) : std::string()});
    }
    PrintTable(*env.pOut, table, outputFormat, env.bOutTerminal);
    if (adapters.empty()) {
        *env.pErr << "kestrova-cli: " << SafeText(error.empty() ? "no network adapter found" : error) << "\n";
        return EXIT_FAILED;
    }
    return EXIT_DONE;
}

int RunList(CliEnvironment& env, const ListOptions& options)
{
    OutputFormat format;
    CameraSortKey sortKey = SORT_NONE;
    if (!ParseOutputFormat(options.format, &format)) {
        *env.pErr << "kestrova-cli: --format must be table, csv, json or jsonl\n";
        return EXIT_USAGE;
    }
    if (!options.sort.empty() && !ParseSortKey(options.sort, &sortKey)) {
        *env.pErr << "kestrova-cli: --sort must be mac, ip, name or status\n";
        return EXIT_USAGE;
    }
    CommandContext context(env);
    int status = context.Open(options.adapter);
    if (status != EXIT_DONE)
        return status;
    DiscoverOptions discover;
    discover.nWaitMs = options.nWaitMs;
    discover.nExpected = options.nExpected;
    discover.nQuietMs = options.nQuietMs;
    std::vector<CameraRecord> cameras;
    if (!context.session->Discover(discover, &cameras)) {
        context.LinkFailed();
        return EXIT_FAILED;
    }
    SortCameras(&cameras, sortKey);
    std::vector<std::string> conflicts;
    int nConflicts = 0;
    if (!ListConflicts(context, cameras, options.bProbe, &conflicts, &nConflicts))
        return context.Stopped() ? context.StopCode() : EXIT_FAILED;
    // CSV and JSON always carry the field; the table shows the column only when it has something to say.
    PrintCameras(context.out, cameras, format, env.bOutTerminal, !options.bNoHeader,
                 format == FORMAT_TABLE && nConflicts == 0 ? nullptr : &conflicts);
    context.out.flush();
    if (env.nVerbosity >= 0)
        context.err << cameras.size() << (cameras.size() == 1 ? " camera" : " cameras") << "\n";
    if (nConflicts > 0 && env.nVerbosity >= 0)
        context.err << nConflicts << (nConflicts == 1 ? " camera" : " cameras") << " in an address conflict\n";
    return cameras.empty() ? EXIT_FAILED : EXIT_DONE;
}

int RunWifiScan(CliEnvironment& env, const WifiScanOptions& options)
{
    OutputFormat format;
    if (!ParseOutputFormat(options.format, &format)) {
        *env.pErr << "kestrova-cli: --format must be table, csv, json or jsonl\n";
        return EXIT_USAGE;
    }
    CommandContext context(env);
    int status = context.Open(options.adapter);
    if (status != EXIT_DONE)
        return status;
    std::vector<AccessPointRecord> accessPoints;
    if (!context.session->ScanAccessPoints(options.nWaitMs, &accessPoints)) {
        context.LinkFailed();
        return EXIT_FAILED;
    }
    PrintAccessPoints(context.out, accessPoints, format, env.bOutTerminal, !options.bNoHeader);
    context.out.flush();
    if (env.nVerbosity >= 0)
        context.err << accessPoints.size() << (accessPoints.size() == 1 ? " access point" : " access points") << "\n";
    return accessPoints.empty() ? EXIT_FAILED : EXIT_DONE;
}
