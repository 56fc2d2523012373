#include "cliapp.h"

#include "argcheck.h"
#include "commands.h"
#include "helpformat.h"
#include "safetext.h"
#include "timeoption.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <set>
#include <sstream>

#ifndef KESTROVA_VERSION
#define KESTROVA_VERSION "unknown"
#endif

namespace {

const char* const PPPOE_NOTE =
    "The PPPoE password is never taken from the command line: it comes from --pppoe-password-file, from "
    "KESTROVA_PPPOE_PASSWORD, or from a prompt without echo.";
const char* const WIFI_NOTE =
    "The wireless key is never taken from the command line: it comes from --key-file, from KESTROVA_WIFI_KEY, "
    "or from a prompt without echo.";

void AdapterOption(CLI::App* pCommand, std::string* pAdapter)
{
    pCommand->add_option("-i,--adapter", *pAdapter,
                         "adapter: its name, its index or its MAC as `adapters` shows them (may be left out "
                         "when there is only one)")
        ->type_name("ADAPTER");
}

void WaitOption(CLI::App* pCommand, int* pWaitMs)
{
    pCommand->add_option("--wait", *pWaitMs, "how long discovery collects replies: ms, or a time with its unit "
                                             "(3s, 500ms); 1 ms to 10 minutes")
        ->type_name("TIME")
        ->transform(DurationOption(0.001, true, 1, 600000))
        ->capture_default_str();
}

void VerifyOptions(CLI::App* pCommand, bool* pNoVerify, double* pTimeout)
{
    pCommand->add_flag("--no-verify", *pNoVerify, "send only; do not ask the cameras again ('sent' counts as done)");
    pCommand->add_option("--timeout", *pTimeout,
                         "how long to wait for the cameras to report the new values, as they restart after a "
                         "set: seconds, or a time with its unit (90s, 2m); 0.1 s to 1 hour")
        ->type_name("TIME")
        ->transform(DurationOption(1, false, 0.1, 3600))
        ->capture_default_str();
}

void ProbeOptions(CLI::App* pCommand, bool* pNoProbe, bool* pForce)
{
    pCommand->add_flag("--no-probe", *pNoProbe, "do not ask over ARP who holds the new addresses (segments that filter ARP)");
    pCommand->add_flag("--force", *pForce, "send an address even when another device answers for it over ARP");
}

void ReportOption(CLI::App* pCommand, std::string* pReport)
{
    pCommand->add_option("--report", *pReport,
                         "write the result lines as CSV (mac,ip,result,detail) to this file; it is checked for "
                         "writing before anything is sent, and written also when Ctrl+C ends the command")
        ->type_name("FILE");
}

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

const char* const COMMAND_NAMES[] = {"adapters", "list", "set", "assign", "apply", "wifi-scan", "wifi-set", "watch"};

std::string CommandList()
{
    std::string list;
    for (const char* pszName : COMMAND_NAMES)
        list += std::string(list.empty() ? "" : ", ") + pszName;
    return list + ", help";
}

bool IsCommand(const std::string& word)
{
    for (const char* pszName : COMMAND_NAMES) {
        if (word == pszName)
            return true;
    }
    return false;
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
std::string CommandWordProblem(std::vector<std::string>* pArgs)
{
    std::vector<std::string>& args = *pArgs;
    size_t n = CommandPosition(args);
    if (n == args.size()) {
        for (const std::string& arg : args) {
            if (arg == "-h" || arg == "--help" || arg == "--help-all" || arg == "-V" || arg == "--version")
                return std::string();
        }
        return "a command is required; the commands are: " + CommandList();
    }
    if (args[n] == "help") {
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(n));
        if (n == args.size() || (args[n].size() > 1 && args[n][0] == '-')) {
            args.insert(args.begin() + static_cast<std::ptrdiff_t>(n), "--help");
            return std::string();
        }
        if (IsCommand(args[n])) {
            args.insert(args.begin() + static_cast<std::ptrdiff_t>(n) + 1, "--help");
            return std::string();
        }
    }
    if (IsCommand(args[n]))
        return std::string();
    for (size_t i = n + 1; i < args.size(); ++i) {
        if (IsCommand(args[i]))
            return std::string();  // a stray value before the command: the parser names it by position
    }
    if (IsPlainWord(args[n]))
        return "unknown command \"" + args[n] + "\"; the commands are: " + CommandList();
    return "argument " + std::to_string(n + 1) +
           " is not a command (not repeated here, as it may be a secret); the commands are: " + CommandList();
}

// The options every command shares, given before the command's name: they
// go to the command as if given after it.
struct GlobalOptions {
    std::string adapter;
    std::string format;
    CLI::Option* pAdapter = nullptr;
    CLI::Option* pFormat = nullptr;
};

struct CommandShared {
    CLI::App* pCommand;
    std::string* pAdapter;  // null: the command takes no adapter
    std::string* pFormat;   // null: the command prints no records
};

// Hands the global options to the command chosen; a message when the
// command does not take one of them or it was given twice.
std::string ShareGlobals(const GlobalOptions& globals, const CommandShared& command)
{
    if (globals.pAdapter->count() > 0) {
        if (command.pAdapter == nullptr)
            return "-i/--adapter: the command " + command.pCommand->get_name() + " takes no adapter";
        if (command.pCommand->get_option("--adapter")->count() > 0)
            return "-i/--adapter is given twice";
        *command.pAdapter = globals.adapter;
    }
    if (globals.pFormat->count() > 0) {
        if (command.pFormat == nullptr)
            return "--format: the command " + command.pCommand->get_name() + " has no output format";
        if (command.pCommand->get_option("--format")->count() > 0)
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
    app.formatter(std::make_shared<CHelpFormatter>());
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

    std::string adaptersFormat = "table";
    bool bAdaptersNoHeader = false;
    CLI::App* pAdapters = app.add_subcommand("adapters", "list the network adapters with MAC and IPv4 address");
    pAdapters->add_option("--format", adaptersFormat, "table, csv, json or jsonl (one object a line)")->type_name("FORMAT")->capture_default_str();
    pAdapters->add_flag("--no-header", bAdaptersNoHeader, "table and CSV without their header line");

    ListOptions list;
    CLI::App* pList = app.add_subcommand("list", "discover and print every camera once (the count goes to standard error)");
    AdapterOption(pList, &list.adapter);
    WaitOption(pList, &list.nWaitMs);
    pList->add_option("--expect", list.nExpected, "stop as soon as this many rows (a camera heard at two addresses: two) are there to print")->type_name("N")->check(CLI::Range(1, 1000000));
    pList->add_option("--quiet", list.nQuietMs, "stop once no new camera was heard for this long after the first: ms, or a time with its unit (500ms, 2s)")->type_name("TIME")->transform(DurationOption(0.001, true, 1, 600000));
    pList->add_option("--format", list.format, "table, csv, json or jsonl (one object a line)")->type_name("FORMAT")->capture_default_str();
    pList->add_option("--sort", list.sort, "mac, ip, name or status (default: the order of the replies)")->type_name("KEY");
    pList->add_flag("--no-header", list.bNoHeader, "table and CSV without their header line");
    pList->add_flag("--probe", list.bProbe, "also ask over ARP who answers for each camera's address");

    SetOptions set;
    CLI::App* pSet = app.add_subcommand("set", "send one camera a set-network request built from its own settings");
    pSet->footer(PPPOE_NOTE);
    pSet->add_option("MAC", set.mac, "the camera's MAC address")->required();
    AdapterOption(pSet, &set.adapter);
    ProbeOptions(pSet, &set.bNoProbe, &set.bForce);
    pSet->add_option("--ip", set.ip, "new IP address (not 0.0.0.0, loopback, multicast, reserved, nor the network or "
                                     "broadcast address of the mask)")->type_name("IP");
    pSet->add_option("--mask", set.mask, "new net mask (/1 to /31)")->type_name("MASK");
    pSet->add_option("--gateway", set.gateway, "new gateway (0.0.0.0: none)")->type_name("IP");
    pSet->add_option("--dns", set.dns,
                     "name servers A[,B[,C]]: the camera's become exactly these (without --dns it keeps its own)")->type_name("A[,B[,C]]");
    CLI::Option* pStatic = pSet->add_flag("--static", set.bStatic, "manual addressing");
    CLI::Option* pDhcp = pSet->add_flag("--dhcp", set.bDhcp, "addressing by DHCP");
    CLI::Option* pPppoe = pSet->add_flag("--pppoe", set.bPppoe,
                                         "PPPoE: needs a user name (--pppoe-user or the camera's own) and the "
                                         "password (file, environment or prompt)");
    pStatic->excludes(pDhcp)->excludes(pPppoe);
    pDhcp->excludes(pPppoe);
    pSet->add_option("--pppoe-user", set.pppoeUser, "PPPoE user name")->type_name("USER");
    pSet->add_option("--pppoe-password-file", set.pppoePasswordFile, "file whose first line is the PPPoE password")->type_name("FILE");
    pSet->add_option("--name", set.name, "new camera name")->type_name("NAME");
    pSet->add_option("--port", set.port, "new web port")->type_name("PORT");
    ReportOption(pSet, &set.report);
    VerifyOptions(pSet, &set.bNoVerify, &set.timeoutS);
    WaitOption(pSet, &set.nWaitMs);

    AssignOptions assign;
    CLI::App* pAssign = app.add_subcommand("assign", "give the found cameras consecutive addresses from a range, in MAC order");
    AdapterOption(pAssign, &assign.adapter);
    pAssign->footer("The range must lie inside the gateway's subnet under the mask. Never planned: the subnet's "
                    "network and broadcast address, the gateway, the adapter's own address, an address another "
                    "camera holds. Each camera keeps its name servers.");
    pAssign->add_option("--range", assign.range, "FIRST-LAST, such as 192.168.1.100-192.168.1.160")->type_name("FIRST-LAST")->required();
    pAssign->add_option("--mask", assign.mask, "net mask for every camera")->type_name("MASK")->required();
    pAssign->add_option("--gateway", assign.gateway, "gateway for every camera")->type_name("IP")->required();
    pAssign->add_option("--dns", assign.dns,
                        "name servers A[,B[,C]] for every camera (without --dns each keeps its own)")->type_name("A[,B[,C]]");
    pAssign->add_option("--only", assign.only, "only these cameras (MAC addresses, comma-separated; each once)")->type_name("MAC[,MAC...]")->delimiter(',');
    pAssign->add_flag("--apply", assign.bApply, "send the plan (without it, the plan is printed and nothing sent)");
    ReportOption(pAssign, &assign.report);
    pAssign->add_flag("--no-probe", assign.bNoProbe, "do not ask over ARP who holds the planned addresses (segments that filter ARP)");
    VerifyOptions(pAssign, &assign.bNoVerify, &assign.timeoutS);
    WaitOption(pAssign, &assign.nWaitMs);

    ApplyOptions apply;
    CLI::App* pApply = app.add_subcommand(
        "apply", "apply a plan: CSV, one camera a line, with the columns mac, ip, mask, gateway, mode, name, port "
                 "and optionally dns1, dns2, dns3, pppoe_user");
    pApply->footer(std::string("An empty cell leaves the setting unchanged; mode is static, dhcp or pppoe (pppoe "
                               "lines need a user name and the password). A plan that gives two cameras one address, "
                               "or an address a camera outside the plan holds, is refused. ") +
                   PPPOE_NOTE);
    pApply->add_option("PLAN", apply.plan, "the plan file (- reads it from standard input)")->required();
    AdapterOption(pApply, &apply.adapter);
    pApply->add_flag("--dry-run", apply.bDryRun, "check the plan and find the cameras; send nothing");
    ReportOption(pApply, &apply.report);
    ProbeOptions(pApply, &apply.bNoProbe, &apply.bForce);
    pApply->add_option("--pppoe-password-file", apply.pppoePasswordFile, "PPPoE password for the plan's pppoe lines")->type_name("FILE");
    VerifyOptions(pApply, &apply.bNoVerify, &apply.timeoutS);
    WaitOption(pApply, &apply.nWaitMs);

    WifiScanOptions wifiScan;
    CLI::App* pWifiScan = app.add_subcommand("wifi-scan", "the access points the cameras see, merged as the window shows them");
    AdapterOption(pWifiScan, &wifiScan.adapter);
    WaitOption(pWifiScan, &wifiScan.nWaitMs);
    pWifiScan->add_option("--format", wifiScan.format, "table, csv, json or jsonl (one object a line)")->type_name("FORMAT")->capture_default_str();
    pWifiScan->add_flag("--no-header", wifiScan.bNoHeader, "table and CSV without their header line");

    WifiSetOptions wifiSet;
    CLI::App* pWifiSet = app.add_subcommand("wifi-set", "send one camera a set-wireless request");
    pWifiSet->footer(WIFI_NOTE);
    pWifiSet->add_option("MAC", wifiSet.mac, "the camera's MAC address")->required();
    AdapterOption(pWifiSet, &wifiSet.adapter);
    pWifiSet->add_option("--ssid", wifiSet.ssid, "network name")->type_name("SSID")->required();
    pWifiSet->add_option("--enc", wifiSet.enc, "none, wep5, wep13, wep10hex, wep26hex, wpa-tkip or wpa-aes")->type_name("ENC")->required();
    pWifiSet->add_flag("--adhoc", wifiSet.bAdhoc, "ad-hoc network (default: infrastructure)");
    pWifiSet->add_option("--key-file", wifiSet.keyFile, "file whose first line is the key")->type_name("FILE");
    pWifiSet->add_flag("--no-verify", wifiSet.bNoVerify, "do not wait for the camera's acknowledgement");
    pWifiSet->add_option("--timeout", wifiSet.timeoutS,
                         "how long to wait for the acknowledgement: seconds, or a time with its unit (10s, 1m)")
        ->type_name("TIME")
        ->transform(DurationOption(1, false, 0.1, 3600))
        ->capture_default_str();
    WaitOption(pWifiSet, &wifiSet.nWaitMs);

    WatchOptions watch;
    CLI::App* pWatch = app.add_subcommand("watch", "discover every interval; a line when a camera appears, changes or goes silent");
    pWatch->footer("Runs until Ctrl+C.");
    AdapterOption(pWatch, &watch.adapter);
    pWatch->add_option("--interval", watch.intervalS,
                       "time between discoveries: seconds, or a time with its unit (500ms, 5s, 1m)")
        ->type_name("TIME")
        ->transform(DurationOption(1, false, 0, 86400))
        ->capture_default_str();
    pWatch->add_option("--offline-after", watch.offlineAfterS,
                       "silence before a camera is reported offline, at least the interval: seconds, or a time with "
                       "its unit (default: three intervals)")
        ->type_name("TIME")
        ->transform(DurationOption(1, false, 0, 86400 * 7));
    pWatch->add_option("--format", watch.format, "text or json")->type_name("FORMAT")->capture_default_str();

    // A secret typed on the command line is refused before anything reads
    // the line, and parse errors never repeat what was typed.
    std::vector<std::string> typed(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    std::string refusal = SecretArgumentRefusal(typed);
    if (!refusal.empty()) {
        *env.pErr << "kestrova-cli: " << refusal << "\n";
        return EXIT_USAGE;
    }
    std::vector<std::string> forParser = typed;
    std::string problem = CommandWordProblem(&forParser);
    if (!problem.empty()) {
        *env.pErr << "kestrova-cli: " << problem << "\n"
                  << "Run \"kestrova-cli help\" for more information.\n";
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
            *env.pErr << err.str();
            return EXIT_DONE;
        }
        std::set<std::string> words;
        for (const CLI::App* pCommand : {pAdapters, pList, pSet, pAssign, pApply, pWifiScan, pWifiSet, pWatch})
            words.insert(pCommand->get_name());
        bool bUnexpected = dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr;
        *env.pErr << "kestrova-cli: " << ParseErrorText(e.what(), bUnexpected, typed, words) << "\n"
                  << "Run \"kestrova-cli help\" for more information.\n";
        return EXIT_USAGE;
    }
    std::vector<const CLI::App*> parsed = {&app};
    for (const CLI::App* pCommand : app.get_subcommands())
        parsed.push_back(pCommand);
    for (const CLI::App* pCommand : parsed) {
        std::string option = EmptyValueOption(pCommand);
        if (!option.empty()) {
            *env.pErr << "kestrova-cli: " << option << ": an empty value is not allowed; nothing was sent\n";
            return EXIT_USAGE;
        }
    }

    const CommandShared shared[] = {
        {pAdapters, nullptr, &adaptersFormat}, {pList, &list.adapter, &list.format},
        {pSet, &set.adapter, nullptr},         {pAssign, &assign.adapter, nullptr},
        {pApply, &apply.adapter, nullptr},     {pWifiScan, &wifiScan.adapter, &wifiScan.format},
        {pWifiSet, &wifiSet.adapter, nullptr}, {pWatch, &watch.adapter, &watch.format},
    };
    for (const CommandShared& command : shared) {
        if (!command.pCommand->parsed())
            continue;
        std::string sharing = ShareGlobals(globals, command);
        if (!sharing.empty()) {
            *env.pErr << "kestrova-cli: " << sharing << "; nothing was sent\n";
            return EXIT_USAGE;
        }
    }
    env.nVerbosity = bQuiet ? -1 : bVerbose ? 1 : 0;
    if (bQuiet)
        env.bProgress = false;

    if (pAdapters->parsed())
        return RunAdapters(env, adaptersFormat, bAdaptersNoHeader);
    if (pList->parsed())
        return RunList(env, list);
    if (pSet->parsed())
        return RunSet(env, set);
    if (pAssign->parsed())
        return RunAssign(env, assign);
    if (pApply->parsed())
        return RunApply(env, apply);
    if (pWifiScan->parsed())
        return RunWifiScan(env, wifiScan);
    if (pWifiSet->parsed())
        return RunWifiSet(env, wifiSet);
    if (pWatch->parsed())
        return RunWatch(env, watch);
    return EXIT_USAGE;
}
