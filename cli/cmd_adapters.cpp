// adapters: the network adapters as -i names them, with MAC, link state and
// every IPv4 address.
#include "adapterinfo.h"
#include "commandoptions.h"
#include "commands.h"
#include "outputwidth.h"
#include "recordoutput.h"
#include "recordtexts.h"
#include "reporter.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <vector>

namespace {

struct AdaptersOptions {
    std::string format = "table";
    bool bNoHeader = false;
    bool bWide = false;
};

int RunAdapters(CliEnvironment& env, const AdaptersOptions& options)
{
    CReporter report(*env.pErr, env.nVerbosity, env.bProgress);
    OutputFormat outputFormat;
    if (!ParseOutputFormat(options.format, &outputFormat)) {
        report.Error("--format must be table, csv, json or jsonl");
        return EXIT_USAGE;
    }
    std::string error;
    std::vector<AdapterInfo> adapters = env.listAdapters(&error);
    TableFit fit = OutputTableFit(env, outputFormat, options.bWide);
    PrintTable(*env.pOut, AdapterTable(adapters, !options.bNoHeader), outputFormat, env.bOutTerminal, &fit);
    env.pOut->flush();
    TellTableFit(report, fit);
    if (adapters.empty()) {
        report.Error(error.empty() ? "no network adapter found" : error);
        return EXIT_FAILED;
    }
    return EXIT_DONE;
}

}  // namespace

Command AddAdaptersCommand(CLI::App& app, CliEnvironment& env)
{
    auto pOptions = std::make_shared<AdaptersOptions>();
    AdaptersOptions& adapters = *pOptions;
    CLI::App* pAdapters = app.add_subcommand("adapters", "list the network adapters: MAC, link state and every IPv4 address");
    ListingFormatOption(pAdapters, &adapters.format);
    pAdapters->add_flag("--no-header", adapters.bNoHeader, "table and CSV without their header line");
    WideOption(pAdapters, &adapters.bWide);

    Command command;
    command.pApp = pAdapters;
    command.pFormat = &adapters.format;
    command.run = [&env, pOptions]() { return RunAdapters(env, *pOptions); };
    return command;
}
