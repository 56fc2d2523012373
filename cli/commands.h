// The commands of kestrova-cli, one file each (cmd_<name>.cpp), as git's
// builtins are: each file registers its command's options and holds its
// option struct and its body. RunCli (cliapp.cpp) only adds them in the
// order the help lists them and hands them the options every command shares.
#pragma once

#include "cliapp.h"

#include <functional>
#include <string>

namespace CLI {
class App;
}

// A command as its file hands it to the command line.
struct Command {
    CLI::App* pApp = nullptr;        // the subcommand, with its options
    std::string* pAdapter = nullptr; // where -i/--adapter goes; null: the command takes no adapter
    std::string* pFormat = nullptr;  // where --format goes; null: the command prints no records
    std::function<int()> run;        // the body, once parsed: the process exit code
};

Command AddAdaptersCommand(CLI::App& app, CliEnvironment& env);
Command AddListCommand(CLI::App& app, CliEnvironment& env);
Command AddSetCommand(CLI::App& app, CliEnvironment& env);
Command AddAssignCommand(CLI::App& app, CliEnvironment& env);
Command AddApplyCommand(CLI::App& app, CliEnvironment& env);
Command AddWifiScanCommand(CLI::App& app, CliEnvironment& env);
Command AddWifiSetCommand(CLI::App& app, CliEnvironment& env);
Command AddWatchCommand(CLI::App& app, CliEnvironment& env);
Command AddHistoryCommand(CLI::App& app, CliEnvironment& env);
Command AddDriftCommand(CLI::App& app, CliEnvironment& env);
