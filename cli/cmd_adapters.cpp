// adapters: the network adapters as -i names them, with MAC, link state and
// every IPv4 address.
#include "adapterinfo.h"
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

struct AdaptersOptions {
    std::string format = "table";
    bool bNoHeader = false;
    bool bWide = false;
};

// Lists the adapters through the environment alone and needs no open link. The table is printed
// even when the list is empty, and the error and exit code 1 come after it.
int RunAdapters(CommandContext& context, const AdaptersOptions& options)
{
    std::string error;
    std::vector<AdapterInfo> adapters = context.env.listAdapters(&error);
    TableFit fit = OutputTableFit(context.env, context.format, options.bWide);
    PrintTable(context.out, AdapterTable(adapters, !options.bNoHeader), context.format, context.env.bOutTerminal, &fit);
    // Flushed before anything goes to standard error, so that on a shared terminal the table comes
    // ahead of the messages about it.
    context.out.flush();
    TellTableFit(context.report, fit);
    if (adapters.empty()) {
        context.report.Error(error.empty() ? "no network adapter found" : error);
        return EXIT_FAILED;
    }
    return EXIT_DONE;
}

}  // namespace

Command AddAdaptersCommand(CLI::App& app)
{
    // The parser writes into these fields after this function has returned. The copy of the shared
    // pointer held by command.run keeps them alive, and with them the target of command.pFormat.
    auto pOptions = std::make_shared<AdaptersOptions>();
    AdaptersOptions& adapters = *pOptions;
    CLI::App* pAdapters = app.add_subcommand("adapters", "list the network adapters: MAC, link state and every IPv4 address");
    ListingFormatOption(pAdapters, &adapters.format);
    pAdapters->add_flag("--no-header", adapters.bNoHeader, "table and CSV without their header line");
    WideOption(pAdapters, &adapters.bWide);

    Command command;
    command.pApp = pAdapters;
    command.pFormat = &adapters.format;
    command.formats = FORMATS_RECORDS;
    command.run = [pOptions](CommandContext& context) { return RunAdapters(context, *pOptions); };
    return command;
}
