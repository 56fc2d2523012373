// The commands of kestrova-cli, one file each (cmd_<name>.cpp), as git's
// builtins are: each file registers its command's options and holds its
// option struct and its body. RunCli (cliapp.cpp) adds them in the order the
// help lists them, hands them the options every command shares and, as git's
// command table does with RUN_SETUP, sets up what the table says a command
// needs before its body runs: the format checked, the command's own checks,
// the adapter found and its link opened.
#pragma once

#include "clienvironment.h"
#include "clicontext.h"
#include "commandoptions.h"

#include <functional>
#include <string>

namespace CLI {
class App;
}

// What the dispatcher opens for a command before its body.
enum CommandSetup : unsigned {
    SETUP_NONE = 0,
    // The adapter -i names (any, when only one is offered) and its link:
    // context.adapter, context.link, context.session. A failure is said
    // and ends the command (CommandContext::Open's messages and codes).
    SETUP_LINK = 1,
    // With the link: Ctrl+C and SIGTERM from then on end the command's
    // waits rather than the process.
    SETUP_STOPPABLE = 2,
};

// A command as its file hands it to the command line.
struct Command {
    CLI::App* pApp = nullptr;        // the subcommand, with its options
    std::string* pAdapter = nullptr; // where -i/--adapter goes; null: the command takes no adapter
    std::string* pFormat = nullptr;  // where --format goes; null: the command prints no records
    FormatWords formats = FORMATS_NONE;  // what --format may say; the dispatcher checks it into context.format
    unsigned setup = SETUP_NONE;     // CommandSetup bits
    // What the command refuses before any link is opened (values, files,
    // secrets): EXIT_DONE to go on, else the exit code, its message said.
    // May be left empty.
    std::function<int(CommandContext&)> check;
    // The body, once set up: the process exit code.
    std::function<int(CommandContext&)> run;
};

// The table's setup for the command, then its body (git's run_builtin).
int RunCommand(const Command& command, CliEnvironment& env);

Command AddAdaptersCommand(CLI::App& app);
Command AddListCommand(CLI::App& app);
Command AddSetCommand(CLI::App& app);
Command AddAssignCommand(CLI::App& app);
Command AddApplyCommand(CLI::App& app);
Command AddWifiScanCommand(CLI::App& app);
Command AddWifiSetCommand(CLI::App& app);
Command AddWatchCommand(CLI::App& app);
Command AddHistoryCommand(CLI::App& app);
Command AddDriftCommand(CLI::App& app);
