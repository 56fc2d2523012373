#include "cliapp.h"

#include "argcheck.h"
#include "commands.h"

#include <CLI/CLI.hpp>

#include <set>
#include <sstream>

namespace {

const char* const SECRETS_NOTE =
    "The PPPoE password and the wireless key are never taken from the command line: they come from "
    "their file option, from KESTROVA_PPPOE_PASSWORD / KESTROVA_WIFI_KEY, or from a prompt without echo.";

void AdapterOption(CLI::App* pCommand, std::string* pAdapter)
{
    pCommand->add_option("-i,--adapter", *pAdapter,
                         "adapter: its name, its index or its MAC as `adapters` shows them (may be left out "
                         "when there is only one)");
}

void WaitOption(CLI::App* pCommand, int* pWaitMs)
{
    pCommand->add_option("--wait", *pWaitMs, "how long discovery collects replies, in ms")
        ->check(CLI::Range(1, 600000))
        ->capture_default_str();
}

void VerifyOptions(CLI::App* pCommand, bool* pNoVerify, double* pTimeout)
{
    pCommand->add_flag("--no-verify", *pNoVerify, "send only; do not ask the cameras again ('sent' counts as done)");
    pCommand->add_option("--timeout", *pTimeout,
                         "seconds to wait for the cameras to report the new values (they restart after a set)")
        ->check(CLI::Range(0.1, 3600.0))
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
                         "writing before anything is sent, and written also when Ctrl+C ends the command");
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

}  // namespace

int RunCli(int argc, const char* const* argv, CliEnvironment& env)
{
    CLI::App app(std::string("Finds Kestrova cameras on the local segment and changes their settings.\n") +
                     EXIT_CODES_NOTE,
                 "kestrova-cli");
    app.require_subcommand(1);
    app.set_help_all_flag("--help-all", "help of every command");

    std::string adaptersFormat = "table";
    CLI::App* pAdapters = app.add_subcommand("adapters", "list the network adapters with MAC and IPv4 address");
    pAdapters->add_option("--format", adaptersFormat, "table, csv or json")->capture_default_str();

    ListOptions list;
    CLI::App* pList = app.add_subcommand("list", "discover and print every camera once (the count goes to standard error)");
    AdapterOption(pList, &list.adapter);
    WaitOption(pList, &list.nWaitMs);
    pList->add_option("--expect", list.nExpected, "stop as soon as this many rows (a camera heard at two addresses: two) are there to print")->check(CLI::Range(1, 1000000));
    pList->add_option("--quiet", list.nQuietMs, "stop once no new camera was heard for this many ms after the first")->check(CLI::Range(1, 600000));
    pList->add_option("--format", list.format, "table, csv or json")->capture_default_str();
    pList->add_option("--sort", list.sort, "mac, ip, name or status (default: the order of the replies)");
    pList->add_flag("--probe", list.bProbe, "also ask over ARP who answers for each camera's address");

    SetOptions set;
    CLI::App* pSet = app.add_subcommand("set", "send one camera a set-network request built from its own settings");
    pSet->footer(SECRETS_NOTE);
    pSet->add_option("MAC", set.mac, "the camera's MAC address")->required();
    AdapterOption(pSet, &set.adapter);
    ProbeOptions(pSet, &set.bNoProbe, &set.bForce);
    pSet->add_option("--ip", set.ip, "new IP address (not 0.0.0.0, loopback, multicast, reserved, nor the network or "
                                     "broadcast address of the mask)");
    pSet->add_option("--mask", set.mask, "new net mask (/1 to /31)");
    pSet->add_option("--gateway", set.gateway, "new gateway (0.0.0.0: none)");
    pSet->add_option("--dns", set.dns,
                     "name servers A[,B[,C]]: the camera's become exactly these (without --dns it keeps its own)");
    CLI::Option* pStatic = pSet->add_flag("--static", set.bStatic, "manual addressing");
    CLI::Option* pDhcp = pSet->add_flag("--dhcp", set.bDhcp, "DHCP");
    CLI::Option* pPppoe = pSet->add_flag("--pppoe", set.bPppoe,
                                         "PPPoE: needs a user name (--pppoe-user or the camera's own) and the "
                                         "password (file, environment or prompt)");
    pStatic->excludes(pDhcp)->excludes(pPppoe);
    pDhcp->excludes(pPppoe);
    pSet->add_option("--pppoe-user", set.pppoeUser, "PPPoE user name");
    pSet->add_option("--pppoe-password-file", set.pppoePasswordFile, "file whose first line is the PPPoE password");
    pSet->add_option("--name", set.name, "new camera name");
    pSet->add_option("--port", set.port, "new web port");
    ReportOption(pSet, &set.report);
    VerifyOptions(pSet, &set.bNoVerify, &set.timeoutS);
    WaitOption(pSet, &set.nWaitMs);

    AssignOptions assign;
    CLI::App* pAssign = app.add_subcommand("assign", "give the found cameras consecutive addresses from a range, in MAC order");
    AdapterOption(pAssign, &assign.adapter);
    pAssign->footer("The range must lie inside the gateway's subnet under the mask. Never planned: the subnet's "
                    "network and broadcast address, the gateway, the adapter's own address, an address another "
                    "camera holds. Each camera keeps its name servers.");
    pAssign->add_option("--range", assign.range, "FIRST-LAST, such as 192.168.1.100-192.168.1.160")->required();
    pAssign->add_option("--mask", assign.mask, "net mask for every camera")->required();
    pAssign->add_option("--gateway", assign.gateway, "gateway for every camera")->required();
    pAssign->add_option("--dns", assign.dns,
                        "name servers A[,B[,C]] for every camera (without --dns each keeps its own)");
    pAssign->add_option("--only", assign.only, "only these cameras (MAC addresses, comma-separated; each once)")->delimiter(',');
    pAssign->add_flag("--apply", assign.bApply, "send the plan (without it, the plan is printed and nothing sent)");
    ReportOption(pAssign, &assign.report);
    pAssign->add_flag("--no-probe", assign.bNoProbe, "do not ask over ARP who holds the planned addresses (segments that filter ARP)");
    VerifyOptions(pAssign, &assign.bNoVerify, &assign.timeoutS);
    WaitOption(pAssign, &assign.nWaitMs);

    ApplyOptions apply;
    CLI::App* pApply = app.add_subcommand(
        "apply", "apply a plan: CSV with columns mac,ip,mask,gateway,mode,name,port[,dns1,dns2,dns3,pppoe_user]");
    pApply->footer(std::string("An empty cell leaves the setting unchanged; mode is static, dhcp or pppoe (pppoe "
                               "lines need a user name and the password). A plan that gives two cameras one address, "
                               "or an address a camera outside the plan holds, is refused. ") +
                   SECRETS_NOTE);
    pApply->add_option("PLAN", apply.plan, "the plan file")->required();
    AdapterOption(pApply, &apply.adapter);
    pApply->add_flag("--dry-run", apply.bDryRun, "check the plan and find the cameras; send nothing");
    ReportOption(pApply, &apply.report);
    ProbeOptions(pApply, &apply.bNoProbe, &apply.bForce);
    pApply->add_option("--pppoe-password-file", apply.pppoePasswordFile, "PPPoE password for the plan's pppoe lines");
    VerifyOptions(pApply, &apply.bNoVerify, &apply.timeoutS);
    WaitOption(pApply, &apply.nWaitMs);

    WifiScanOptions wifiScan;
    CLI::App* pWifiScan = app.add_subcommand("wifi-scan", "the access points the cameras see, merged as the window shows them");
    AdapterOption(pWifiScan, &wifiScan.adapter);
    WaitOption(pWifiScan, &wifiScan.nWaitMs);
    pWifiScan->add_option("--format", wifiScan.format, "table, csv or json")->capture_default_str();

    WifiSetOptions wifiSet;
    CLI::App* pWifiSet = app.add_subcommand("wifi-set", "send one camera a set-wireless request");
    pWifiSet->footer(SECRETS_NOTE);
    pWifiSet->add_option("MAC", wifiSet.mac, "the camera's MAC address")->required();
    AdapterOption(pWifiSet, &wifiSet.adapter);
    pWifiSet->add_option("--ssid", wifiSet.ssid, "network name")->required();
    pWifiSet->add_option("--enc", wifiSet.enc, "none, wep5, wep13, wep10hex, wep26hex, wpa-tkip or wpa-aes")->required();
    pWifiSet->add_flag("--adhoc", wifiSet.bAdhoc, "ad-hoc network (default: infrastructure)");
    pWifiSet->add_option("--key-file", wifiSet.keyFile, "file whose first line is the key");
    pWifiSet->add_flag("--no-verify", wifiSet.bNoVerify, "do not wait for the camera's acknowledgement");
    pWifiSet->add_option("--timeout", wifiSet.timeoutS, "seconds to wait for the acknowledgement")
        ->check(CLI::Range(0.1, 3600.0))
        ->capture_default_str();
    WaitOption(pWifiSet, &wifiSet.nWaitMs);

    WatchOptions watch;
    CLI::App* pWatch = app.add_subcommand("watch", "discover every interval; a line when a camera appears, changes or goes silent");
    pWatch->footer("Runs until Ctrl+C.");
    AdapterOption(pWatch, &watch.adapter);
    pWatch->add_option("--interval", watch.intervalS, "seconds between discoveries")->capture_default_str();
    pWatch->add_option("--offline-after", watch.offlineAfterS,
                       "seconds of silence before a camera is reported offline, at least the interval (default: "
                       "three intervals)");
    pWatch->add_option("--format", watch.format, "text or json")->capture_default_str();

    // A secret typed on the command line is refused before anything reads
    // the line, and parse errors never repeat what was typed.
    std::vector<std::string> typed(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    std::string refusal = SecretArgumentRefusal(typed);
    if (!refusal.empty()) {
        *env.pErr << "kestrova-cli: " << refusal << "\n";
        return EXIT_USAGE;
    }
    std::vector<std::string> args(typed.rbegin(), typed.rend());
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
                  << "Run with --help for more information.\n";
        return EXIT_USAGE;
    }
    for (const CLI::App* pCommand : app.get_subcommands()) {
        std::string option = EmptyValueOption(pCommand);
        if (!option.empty()) {
            *env.pErr << "kestrova-cli: " << option << ": an empty value is not allowed; nothing was sent\n";
            return EXIT_USAGE;
        }
    }

    if (pAdapters->parsed())
        return RunAdapters(env, adaptersFormat);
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
