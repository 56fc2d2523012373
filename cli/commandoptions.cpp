/*
 * Registers command-line options with CLI11 and binds each to a variable of the caller, so parsing
 * writes straight into the command's own storage. Those variables must outlive the parse and hold
 * their defaults before registration, because capture_default_str copies the current value for the
 * help. Times pass through DurationOption before they become numbers, while a format word is
 * stored as typed and turned into an OutputFormat afterwards by TakeFormat.
 */
#include "commandoptions.h"

#include "timeoption.h"

#include <CLI/CLI.hpp>

// A const at namespace scope is local to its file in C++; the extern declaration in the header is
// what lets other files link to this one.
const char* const PPPOE_NOTE =
    "The PPPoE password is never taken from the command line: it comes from --pppoe-password-file, from "
    "KESTROVA_PPPOE_PASSWORD, or from a prompt without echo.";

void AdapterOption(CLI::App* pCommand, std::string* pAdapter)
{
    // Not marked as required: without -i the string keeps what the caller put in it.
    pCommand->add_option("-i,--adapter", *pAdapter,
                         "adapter: its name, its index or its MAC as `adapters` shows them (may be left out "
                         "when there is only one)")
        ->type_name("ADAPTER");
}

void WaitOption(CLI::App* pCommand, int* pWaitMs)
{
    // The bounds are in milliseconds: 10 minutes is 10 * 60 * 1000 = 600000. The transform
    // rewrites the text before CLI11 converts it, since "3s" by itself is no int.
    pCommand->add_option("--wait", *pWaitMs, "how long discovery collects replies: ms, or a time with its unit "
                                             "(3s, 500ms); 1 ms to 10 minutes")
        ->type_name("TIME")
        ->transform(DurationOption(0.001, true, 1, 600000))
        ->capture_default_str();
}

// CLI11 throws when a name is added twice to one command, so a command calls either this or the
// single-option functions below, not both.
void VerifyOptions(CLI::App* pCommand, bool* pNoVerify, double* pTimeout)
{
    NoVerifyOption(pCommand, pNoVerify, "send only; do not ask the cameras again ('sent' counts as done)");
    TimeoutOption(pCommand, pTimeout,
                  "how long to wait for the cameras to report the new values, as they restart after a set: seconds, "
                  "or a time with its unit (90s, 2m); 0.1 s to 1 hour");
}

void NoVerifyOption(CLI::App* pCommand, bool* pNoVerify, const char* pszHelp)
{
    pCommand->add_flag("--no-verify", *pNoVerify, pszHelp);
}

void TimeoutOption(CLI::App* pCommand, double* pTimeout, const char* pszHelp)
{
    // Here the bounds are in seconds, so 3600 is the hour the help texts speak of.
    pCommand->add_option("--timeout", *pTimeout, pszHelp)
        ->type_name("TIME")
        ->transform(DurationOption(1, false, 0.1, 3600))
        ->capture_default_str();
}

void ProbeOptions(CLI::App* pCommand, bool* pNoProbe, bool* pForce)
{
    NoProbeOption(pCommand, pNoProbe, "do not ask over ARP who holds the new addresses (segments that filter ARP)");
    pCommand->add_flag("--force", *pForce, "send an address even when another device answers for it over ARP");
}

void NoProbeOption(CLI::App* pCommand, bool* pNoProbe, const char* pszHelp)
{
    pCommand->add_flag("--no-probe", *pNoProbe, pszHelp);
}

void IntervalOption(CLI::App* pCommand, double* pInterval)
{
    // Faster than a tenth of a second would flood the segment; slower than
    // an hour is no watch.
    pCommand->add_option("--interval", *pInterval,
                         "time between discoveries: seconds, or a time with its unit (500ms, 5s, 1m)")
        ->type_name("TIME")
        ->transform(DurationOption(1, false, 0.1, 3600))
        ->capture_default_str();
}

// Takes the same name as the --format in ResultOptions, so one command can have only one of the
// two.
void ListingFormatOption(CLI::App* pCommand, std::string* pFormat)
{
    pCommand->add_option("--format", *pFormat, "table, csv, json or jsonl (one object a line)")
        ->type_name("FORMAT")
        ->capture_default_str();
}

void WideOption(CLI::App* pCommand, bool* pWide)
{
    pCommand->add_flag("--wide", *pWide,
                       "on a terminal, every column at its full width (else the table is fitted to the "
                       "terminal's width: columns left out, long cells cut)");
}

void ResultOptions(CLI::App* pCommand, std::string* pReport, std::string* pFormat)
{
    pCommand->add_option("--report", *pReport,
                         "write the result lines as CSV (mac,ip,result,detail,wanted_ip) to this file; it is checked for "
                         "writing before anything is sent, and written also when Ctrl+C ends the command")
        ->type_name("FILE");
    pCommand->add_option("--format", *pFormat,
                         "table (the result lines), or csv, json or jsonl: the records --report holds, on "
                         "standard output")
        ->type_name("FORMAT")
        ->capture_default_str();
}

// An empty string means success. The match on event words is exact, so "JSON" is refused there and
// *pFormat stays as it was.
std::string TakeFormat(FormatWords words, const std::string& text, OutputFormat* pFormat)
{
    if (words == FORMATS_EVENTS) {
        if (text == "text" || text == "json") {
            *pFormat = text == "json" ? FORMAT_JSON : FORMAT_TABLE;
            return std::string();
        }
        return "--format must be text or json";
    }
    // FORMATS_NONE skips the parser and gets the message below, whatever the text.
    if (words == FORMATS_RECORDS && ParseOutputFormat(text, pFormat))
        return std::string();
    return "--format must be table, csv, json or jsonl";
}
