// adapters: the network adapters, with MAC and IPv4 address, as -i names them.
#include "commands.h"
#include "recordoutput.h"
#include "recordtexts.h"
#include "safetext.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <string>
#include <vector>

namespace {

struct AdaptersOptions {
    std::string format = "table";
    bool bNoHeader = false;
};

int RunAdapters(CliEnvironment& env, const AdaptersOptions& options)
{
    OutputFormat outputFormat;
    if (!ParseOutputFormat(options.format, &outputFormat)) {
        *env.pErr << "kestrova-cli: --format must be table, csv, json or jsonl\n";
        return EXIT_USAGE;
    }
    std::string error;
    std::vector<AdapterInfo> adapters = env.listAdapters(&error);
    TextTable table;
    table.header = {"index", "name", "mac", "ipv4"};
    table.numeric = {true, false, false, false};
    table.bHeader = !options.bNoHeader;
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

}  // namespace

Command AddAdaptersCommand(CLI::App& app, CliEnvironment& env)
{
    auto pOptions = std::make_shared<AdaptersOptions>();
    AdaptersOptions& adapters = *pOptions;
    CLI::App* pAdapters = app.add_subcommand("adapters", "list the network adapters with MAC and IPv4 address");
    pAdapters->add_option("--format", adapters.format, "table, csv, json or jsonl (one object a line)")->type_name("FORMAT")->capture_default_str();
    pAdapters->add_flag("--no-header", adapters.bNoHeader, "table and CSV without their header line");

    Command command;
    command.pApp = pAdapters;
    command.pFormat = &adapters.format;
    command.run = [&env, pOptions]() { return RunAdapters(env, *pOptions); };
    return command;
}
