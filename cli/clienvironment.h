// What the command line runs over: its exit codes, and the link, terminal,
// streams and clocks the environment supplies, so that the very same code
// runs natively, on Windows and in tests. The commands reach it through
// their CommandContext; only main and the tests fill it in.
#pragma once

#include "arpprobe.h"
#include "console.h"
#include "link.h"

#include <chrono>
#include <functional>
#include <memory>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

enum ExitCode { EXIT_DONE = 0, EXIT_FAILED = 1, EXIT_USAGE = 2, EXIT_PARTLY = 3 };

struct CliEnvironment {
    std::function<std::vector<AdapterInfo>(std::string*)> listAdapters;
    std::function<std::unique_ptr<ILink>(const AdapterInfo&, std::string*)> openLink;
    std::function<std::string(const char*, bool*)> getEnv;            // value, and whether it is set
    // Asks on the terminal with echo off (PromptHidden); empty: no terminal.
    std::function<PromptOutcome(const char*, std::string*)> promptHidden;
    std::istream* pIn = nullptr;      // standard input: a plan given as "-"
    std::ostream* pOut = nullptr;
    std::ostream* pErr = nullptr;
    bool bProgress = false;          // standard error is a terminal
    bool bOutTerminal = false;       // standard output is a terminal
    int nOutColumns = 0;             // and its width, 0 when not known (outputwidth.h)
    bool bOutJournal = false;        // standard output is systemd's journal (watch marks each line's priority)
    int nVerbosity = 0;              // -1 with -q (no counts, no progress), 1 with -v
    int nVerifyRoundMs = 1000;       // how often verification asks again
    kestrova::cli::ArpProbeSettings arpProbe;       // rounds and waits of address probes
    // Ctrl+C and SIGTERM: from installStop on they no longer end the process
    // but make stop() true; stopExitCode() is then 130 or 143. Any may be
    // left empty (no stop request ever comes).
    std::function<void()> installStop;
    std::function<bool()> stop;
    std::function<int()> stopExitCode;
    // The engine's clock (its time-outs, verification rounds, watch's
    // intervals, address probes' waits); empty in the program: the steady clock.
    std::function<std::chrono::steady_clock::time_point()> now;
    // Waits this many milliseconds by that clock (watch between tries of a
    // failed link); empty: the thread sleeps. A test moves its clock instead.
    std::function<void(int)> pause;
    // Standard output is a pipe whose reader has gone (may be left empty).
    std::function<bool()> outputClosed;
    // A benchmark's clock: called as each stage of a listing ends, with the
    // stage's name ("received", "sorted", "conflicts", "cells", "formatted",
    // "written"). Empty in the program.
    std::function<void(const char* pszStage)> stageDone;
};
