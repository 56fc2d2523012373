// The command line assembled: the options of the program itself (-i,
// --format, -q, -v, --version, --help), the commands from their own files
// (commands.h), the screening of the line before CLI11 reads it, the
// hand-over of the shared options to the command chosen, and the setup its
// table entry asks for before its body runs.
#include "cliapp.h"

#include "argcheck.h"
#include "commands.h"
#include "helpformat.h"
#include "outputwidth.h"
#include "reporter.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>

#ifndef KESTROVA_VERSION
#define KESTROVA_VERSION "unknown"
#endif

namespace {

// The first option given with an empty value (--ip ''), which would
// otherwise read as "not given"; empty when there is none.
std::string EmptyValueOption(const CLI::App* pCommand)
{
    for (const CLI::Option* pOption : pCommand->get_options()) {
        if (pOption->count() == 0 || pOption->get_expected_min() == 0)
            continue;
        for (const std::string& value : pOption->results()) {
            if (value.empty())
                return pOption->get_name();
        }
    }
    return std::string();
}

const char* const EXIT_CODES_NOTE =
    "Exit codes: 0 everything asked was done (and verified, unless --no-verify); 1 nothing was done (every\n"
    "camera failed, no adapter, the link failed); 2 bad usage or input, nothing sent; 3 some cameras done and\n"
    "some not (see the result lines); 130 after Ctrl+C, 143 after SIGTERM (set, assign, apply: a result line\n"
    "for every camera and the --report are written first).";

std::string CommandList(const std::vector<std::string>& names)
{
    std::string list;
    for (const std::string& name : names)
        list += (list.empty() ? "" : ", ") + name;
    return list + ", help";
}

bool IsCommand(const std::vector<std::string>& names, const std::string& word)
{
    return std::find(names.begin(), names.end(), word) != names.end();
}

// Global options that take a value, so that the value is not taken for the
// command's name when they come first.
bool TakesValue(const std::string& arg)
{
    return arg == "-i" || arg == "--adapter" || arg == "--format";
}

// A word that may be repeated in a message: a mistyped command looks like
// one (lower-case letters and dashes, short); anything else may be a secret
// that lost its option.
bool IsPlainWord(const std::string& word)
{
    if (word.empty() || word.size() > 20)
        return false;
    for (char c : word) {
        if ((c < 'a' || c > 'z') && c != '-')
            return false;
    }
    return true;
}

// The position of the command's name among the arguments (after any global
// options), or args.size() when there is none.
size_t CommandPosition(const std::vector<std::string>& args)
{
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--")
            return i + 1 < args.size() ? i + 1 : args.size();
        if (args[i].size() > 1 && args[i][0] == '-') {
            if (TakesValue(args[i]))
                ++i;
            continue;
        }
        return i;
    }
    return args.size();
}

// "help" and "help COMMAND" become --help and COMMAND --help; a word that
// names no command is refused with the list of commands. Empty when the
// arguments may go to the parser (rewritten in place), else the message.
std::string CommandWordProblem(const std::vector<std::string>& names, std::vector<std::string>* pArgs)
{
    std::vector<std::string>& args = *pArgs;
    size_t n = CommandPosition(args);
    if (n == args.size()) {
        for (const std::string& arg : args) {
            if (arg == "-h" || arg == "--help" || arg == "--help-all" || arg == "-V" || arg == "--version")
                return std::string();
        }
        return "a command is required; the commands are: " + CommandList(names);
    }
    if (args[n] == "help") {
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(n));
        // "help help" asks how help is used: the program's own help says it.
        if (n < args.size() && args[n] == "help")
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(n));
        if (n == args.size() || (args[n].size() > 1 && args[n][0] == '-')) {
            args.insert(args.begin() + static_cast<std::ptrdiff_t>(n), "--help");
            return std::string();
        }
        if (IsCommand(names, args[n])) {
            args.insert(args.begin() + static_cast<std::ptrdiff_t>(n) + 1, "--help");
            return std::string();
        }
    }
    if (IsCommand(names, args[n]))
        return std::string();
    for (size_t i = n + 1; i < args.size(); ++i) {
        if (IsCommand(names, args[i]))
            return std::string();  // a stray value before the command: the parser names it by position
    }
    if (IsPlainWord(args[n]))
        return "unknown command \"" + args[n] + "\"; the commands are: " + CommandList(names);
    return "argument " + std::to_string(n + 1) +
           " is not a command (not repeated here, as it may be a secret); the commands are: " + CommandList(names);
}

// The options every command shares, given before the command's name: they
// go to the command as if given after it.
struct GlobalOptions {
    std::string adapter;
    std::string format;
    CLI::Option* pAdapter = nullptr;
    CLI::Option* pFormat = nullptr;
};

// Hands the global options to the command chosen; a message when the
// command does not take one of them or it was given twice.
std::string ShareGlobals(const GlobalOptions& globals, const Command& command)
{
    if (globals.pAdapter->count() > 0) {
        if (command.pAdapter == nullptr)
            return "-i/--adapter: the command " + command.pApp->get_name() + " takes no adapter";
        if (command.pApp->get_option("--adapter")->count() > 0)
            return "-i/--adapter is given twice";
        *command.pAdapter = globals.adapter;
    }
    if (globals.pFormat->count() > 0) {
        if (command.pFormat == nullptr)
            return "--format: the command " + command.pApp->get_name() + " has no output format";
        if (command.pApp->get_option("--format")->count() > 0)
            return "--format is given twice";
        *command.pFormat = globals.format;
    }
    return std::string();
}

}  // namespace

int RunCli(int argc, const char* const* argv, CliEnvironment& env)
{
    CLI::App app(std::string("Finds Kestrova cameras on the local segment and changes their settings. \"kestrova-cli "
                             "help COMMAND\" shows a command's options; -i, --format, -q and -v may come before the "
                             "command or after it.\n\n") +
                     EXIT_CODES_NOTE,
                 "kestrova-cli");
    // Help on a terminal is wrapped to its width; to a pipe or file (help2man) as it stands.
    app.formatter(std::make_shared<CHelpFormatter>(OutputColumns(env)));
    app.require_subcommand(1);
    // Options of the program itself may come after the command's name too.
    app.fallthrough();
    app.set_help_flag("-h,--help", "print this help and exit");
    app.set_help_all_flag("--help-all", "print the help of every command and exit");
    app.set_version_flag("-V,--version", std::string("kestrova-cli ") + KESTROVA_VERSION,
                         "print the version and exit");
    GlobalOptions globals;
    globals.pAdapter = app.add_option("-i,--adapter", globals.adapter,
                                      "the adapter, for every command that uses one (see the command)")
                           ->type_name("ADAPTER");
    globals.pFormat = app.add_option("--format", globals.format,
                                     "output format, for every command that has one (see the command)")
                          ->type_name("FORMAT");
    bool bQuiet = false, bVerbose = false;
    CLI::Option* pQuiet = app.add_flag("-q", bQuiet, "quiet: no progress and no counts on standard error, only "
                                                     "warnings and errors");
    app.add_flag("-v,--verbose", bVerbose, "also name the adapter used on standard error")->excludes(pQuiet);

    // The commands in the order the help lists them.
    const std::vector<Command> commands = {
        AddAdaptersCommand(app), AddListCommand(app),    AddSetCommand(app),   AddAssignCommand(app),
        AddApplyCommand(app),    AddWifiScanCommand(app), AddWifiSetCommand(app), AddWatchCommand(app),
        AddHistoryCommand(app),  AddDriftCommand(app),
    };
    std::vector<std::string> names;
    for (const Command& command : commands)
        names.push_back(command.pApp->get_name());

    // A secret typed on the command line is refused before anything reads
    // the line, and parse errors never repeat what was typed.
    std::vector<std::string> typed(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    CReporter report(*env.pErr, 0, false);
    std::string refusal = SecretArgumentRefusal(typed);
    if (!refusal.empty()) {
        report.Error(refusal);
        return EXIT_USAGE;
    }
    std::vector<std::string> forParser = typed;
    std::string problem = CommandWordProblem(names, &forParser);
    if (!problem.empty()) {
        report.Usage(problem);
        return EXIT_USAGE;
    }
    std::vector<std::string> args(forParser.rbegin(), forParser.rend());
    try {
        app.parse(args);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
            std::ostringstream out, err;  // --help and --help-all
            app.exit(e, out, err);
            *env.pOut << out.str();
            report.Verbatim(err.str());
            return EXIT_DONE;
        }
        std::set<std::string> words(names.begin(), names.end());
        bool bUnexpected = dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr;
        report.Usage(ParseErrorText(e.what(), bUnexpected, typed, words));
        return EXIT_USAGE;
    }
    std::vector<const CLI::App*> parsed = {&app};
    for (const CLI::App* pCommand : app.get_subcommands())
        parsed.push_back(pCommand);
    for (const CLI::App* pCommand : parsed) {
        std::string option = EmptyValueOption(pCommand);
        if (!option.empty()) {
            report.Error(option + ": an empty value is not allowed; nothing was sent");
            return EXIT_USAGE;
        }
    }

    for (const Command& command : commands) {
        if (!command.pApp->parsed())
            continue;
        std::string sharing = ShareGlobals(globals, command);
        if (!sharing.empty()) {
            report.Error(sharing + "; nothing was sent");
            return EXIT_USAGE;
        }
    }
    env.nVerbosity = bQuiet ? -1 : bVerbose ? 1 : 0;
    if (bQuiet)
        env.bProgress = false;

    for (const Command& command : commands) {
        if (command.pApp->parsed())
            return RunCommand(command, env);
    }
    return EXIT_USAGE;
}

int RunCommand(const Command& command, CliEnvironment& env)
{
    CommandContext context(env);
    if (command.formats != FORMATS_NONE) {
        std::string problem = TakeFormat(command.formats, *command.pFormat, &context.format);
        if (!problem.empty()) {
            context.report.Error(problem);
            return EXIT_USAGE;
        }
    }
    // What can be refused without the link is refused before it is opened:
    // a bad value never waits for an adapter, nor fails for want of one.
    if (command.check) {
        int code = command.check(context);
        if (code != EXIT_DONE)
            return code;
    }
    if ((command.setup & SETUP_LINK) != 0) {
        int code = context.Open(command.pAdapter != nullptr ? *command.pAdapter : std::string(),
                                (command.setup & SETUP_STOPPABLE) != 0);
        if (code != EXIT_DONE)
            return code;
    }
    return command.run(context);
}
