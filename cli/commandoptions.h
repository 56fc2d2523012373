// Options that several commands register alike: one wording, one range,
// one default for each, so that the help and the completion say the same
// thing wherever they appear, and each value is checked in one place.
#pragma once

#include "recordoutput.h"

#include <string>

namespace CLI {
class App;
}

// The footer of the commands that may ask for the PPPoE password.
extern const char* const PPPOE_NOTE;

// -i/--adapter of a command that opens a link.
void AdapterOption(CLI::App* pCommand, std::string* pAdapter);
// --wait: how long discovery collects replies.
void WaitOption(CLI::App* pCommand, int* pWaitMs);
// --no-verify and --timeout of the commands that send set-network requests.
void VerifyOptions(CLI::App* pCommand, bool* pNoVerify, double* pTimeout);
// --no-verify alone, in the command's words.
void NoVerifyOption(CLI::App* pCommand, bool* pNoVerify, const char* pszHelp);
// --timeout, seconds or a time with its unit, 0.1 s to 1 hour, in the
// command's words.
void TimeoutOption(CLI::App* pCommand, double* pTimeout, const char* pszHelp);
// --no-probe and --force: the ARP probe of new addresses.
void ProbeOptions(CLI::App* pCommand, bool* pNoProbe, bool* pForce);
// --no-probe alone, in the command's words.
void NoProbeOption(CLI::App* pCommand, bool* pNoProbe, const char* pszHelp);
// --interval of watch: seconds or a time with its unit, 0.1 s to 1 hour.
void IntervalOption(CLI::App* pCommand, double* pInterval);
// --format of a command that prints a listing (adapters, list, wifi-scan).
void ListingFormatOption(CLI::App* pCommand, std::string* pFormat);
// --wide of a command that prints a table: on a terminal every column at
// its full width instead of the table fitted to the terminal.
void WideOption(CLI::App* pCommand, bool* pWide);
// --report and --format of set, assign and apply: the result records as
// CSV in a file, and on standard output as lines or in a data format.
void ResultOptions(CLI::App* pCommand, std::string* pReport, std::string* pFormat);

// The words a command's --format takes.
enum FormatWords {
    FORMATS_NONE,     // no --format
    FORMATS_RECORDS,  // table, csv, json, jsonl
    FORMATS_EVENTS,   // text (FORMAT_TABLE), json (FORMAT_JSON): watch's lines
};
// The format a --format word names; the message when it names none of the
// command's.
std::string TakeFormat(FormatWords words, const std::string& text, OutputFormat* pFormat);
