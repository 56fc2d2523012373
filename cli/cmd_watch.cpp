// watch: discovery again every interval, a line for each camera that
// appears, changes or goes silent, until Ctrl+C.
#include "clicontext.h"
#include "commandoptions.h"
#include "commands.h"
#include "timeoption.h"
#include "watchconflicts.h"
#include "watchkeep.h"
#include "watchtracker.h"
#include "planload.h"
#ifdef KESTROVA_SITE_MEMORY
#include "watchmemory.h"
#endif

#include <CLI/CLI.hpp>
#include <ctime>
#include <thread>
#include <memory>
#include <sstream>

// The engine's names this file uses.
using kestrova::cli::Clock;
using kestrova::cli::CCameraSession;
using kestrova::cli::WATCH_APPEARED;
using kestrova::cli::WATCH_OFFLINE;
using kestrova::cli::WatchEvent;
using kestrova::cli::CWatchTracker;
using kestrova::cli::WatchEventText;
using kestrova::cli::WatchEventJson;
using kestrova::cli::PlanLine;
using kestrova::cli::ConflictEvent;
using kestrova::cli::CConflictWatch;
using kestrova::cli::ConflictEventText;
using kestrova::cli::ConflictEventJson;
using kestrova::cli::LinkEventText;
using kestrova::cli::LinkEventJson;

namespace {

// CLI11 writes the parsed command line straight into these fields, through the addresses
// AddWatchCommand gives it, and a field whose option is absent keeps the value set here. Times are
// held in seconds as typed; CheckWatch and RunWatch turn them into milliseconds.
struct WatchOptions {
    std::string adapter;
    double intervalS = 5;
    double offlineAfterS = 0;  // 0: three intervals
    std::string format = "text";
    std::string db;  // the site's memory across runs; empty: none
    std::string keep;  // a plan whose cameras are put back when they drift
    double keepEveryS = 600;
    bool bDryRun = false;
    bool bNoProbe = false;
};

// The result has whole seconds. A time that gmtime cannot represent leaves the zeroed buffer as it
// is, so the caller gets an empty string.
std::string UtcNow()
{
    std::time_t now = std::time(nullptr);
    char text[32] = {};
    std::tm* pTime = std::gmtime(&now);
    if (pTime != nullptr)
        std::strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%SZ", pTime);
    return text;
}

// What watch opened before the link: the site's memory and the plan it keeps.
struct WatchState {
    WatchOptions options;
#ifdef KESTROVA_SITE_MEMORY
    // Null unless --db was given; RunWatch tests the pointer, not the option.
    std::unique_ptr<kestrova::cli::CWatchMemory> pMemory;
#endif
    // Null unless --keep was given, and then no replies are gathered for it either.
    std::unique_ptr<kestrova::cli::CWatchKeep> pKeep;
};

// Refuses bad combinations of options and opens what needs no link, leaving the results in pState
// for RunWatch. A wrong option or plan gives EXIT_USAGE, a database that does not open
// EXIT_FAILED.
int CheckWatch(CommandContext& context, WatchState* pState)
{
    const WatchOptions& options = pState->options;
    // Sooner than an interval every camera would go offline between two rounds.
    if (options.offlineAfterS > 0 && options.offlineAfterS < options.intervalS) {
        // A stream drops trailing zeros, so the message says "5 s" where std::to_string would give
        // "5.000000 s".
        std::ostringstream interval;
        interval << options.intervalS;
        context.Error("--offline-after must be at least the interval (" + interval.str() + " s); nothing was sent");
        return EXIT_USAGE;
    }
#ifdef KESTROVA_SITE_MEMORY
    std::unique_ptr<kestrova::cli::CWatchMemory>& pMemory = pState->pMemory;
    if (!options.db.empty()) {
        pMemory.reset(new kestrova::cli::CWatchMemory);
        std::string error;
        if (!pMemory->Open(options.db, &error)) {
            context.Error(error + "; nothing was sent");
            return EXIT_FAILED;
        }
    }
#else
    if (!options.db.empty()) {
        context.Error("--db: the history of a site is kept by the Linux build of kestrova-cli; nothing was sent");
        return EXIT_USAGE;
    }
#endif
    if (!options.keep.empty()) {
        std::vector<PlanLine> plan;
        std::string planName;
        // Set for the loading of the plan only; after a good load the wording goes back to that of
        // the options.
        context.words = Words::PLAN;
        if (!LoadPlanFile(context, options.keep, &plan, &planName))
            return EXIT_USAGE;
        context.words = Words::OPTIONS;
        // The default of 600 s becomes 600000 ms. The last argument is the option turned round:
        // without --no-probe it is true.
        pState->pKeep.reset(new kestrova::cli::CWatchKeep(plan, static_cast<long long>(options.keepEveryS * 1000),
                                                  options.bDryRun, !options.bNoProbe));
    } else if (options.bDryRun) {
        context.Error("--dry-run goes with --keep PLAN; nothing was sent");
        return EXIT_USAGE;
    }
    return EXIT_DONE;
}

// Each round sends a discovery, collects replies until the next round is due, then looks for
// silent cameras and conflicts, lets the plan be kept and closes the round in the history. A link
// failure skips the rest of its round. Returns EXIT_DONE when stopped, EXIT_FAILED when the
// history cannot be restored or OnRound returns false.
int RunWatch(CommandContext& context, WatchState* pState)
{
    const WatchOptions& options = pState->options;
    CliEnvironment& env = context.env;
    bool bJson = context.format == FORMAT_JSON;
#ifdef KESTROVA_SITE_MEMORY
    std::unique_ptr<kestrova::cli::CWatchMemory>& pMemory = pState->pMemory;
#endif
    std::unique_ptr<kestrova::cli::CWatchKeep>& pKeep = pState->pKeep;
    // Ends on Ctrl+C and as soon as the reader of the output has gone.
    bool bOutputGone = false;
    // Once the output is found closed, the answer stays true without asking again. outputClosed
    // may be unset; then only a failed write or Ctrl+C ends the watch.
    auto stop = [&]() {
        if (!bOutputGone && env.outputClosed && env.outputClosed())
            bOutputGone = true;
        return bOutputGone || context.Stopped();
    };
    // The session is given the same stop test that the loops below use, so both end for the same
    // reasons.
    context.session.reset(new CCameraSession(*context.link, stop, env.now));
    long long nIntervalMs = static_cast<long long>(options.intervalS * 1000);
    // With the default interval of 5 s and no --offline-after this is 3 * 5000 = 15000 ms.
    long long nOfflineMs = options.offlineAfterS > 0 ? static_cast<long long>(options.offlineAfterS * 1000)
                                                     : 3 * nIntervalMs;
    // The tracker and the conflict watch share one silence limit and are both fed from nowMs(), so
    // their times can be compared.
    CWatchTracker tracker(nOfflineMs);
    CConflictWatch conflicts(nOfflineMs);
    // The zero point of nowMs(). It is kept when the session is rebuilt, which works because each
    // session reads the same env.now.
    Clock::time_point start = context.session->Now();
    // The watch's time stands still while its link is down: a camera that
    // was silent only because nothing could be heard is not offline for it.
    long long nDownMs = 0;
    // An outage is subtracted only once linkBack has added it to nDownMs. Between linkFailed and
    // linkBack this must not be called, or the time given to the tracker would later step
    // backwards.
    auto nowMs = [&]() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(context.session->Now() - start).count() - nDownMs;
    };
#ifdef KESTROVA_SITE_MEMORY
    if (pMemory) {
        std::string error;
        // Has to come before the first round, so that the first replies meet a tracker that
        // already holds what was restored.
        if (!pMemory->Restore(&tracker, nowMs(), &error)) {
            context.Error(error + "; nothing was sent");
            return EXIT_FAILED;
        }
    }
    // Every round's events reach the file together; a file that cannot be
    // written is said once, and watching goes on.
    auto endRound = [&]() {
        if (!pMemory)
            return;
        std::string error;
        bool bResumed = false;
        // A failure with an empty error text prints nothing; this is how a lasting failure is not
        // repeated every round.
        if (!pMemory->EndRound(&error, &bResumed) && !error.empty())
            context.Warning(error + "; watching goes on, but the history is not being kept");
        if (bResumed)
            context.Warning(options.db + ": the history is being kept again");
    };
    // The history gets wall-clock time, since nowMs() starts at zero in each run and leaves out
    // the outages.
    auto remember = [&](const WatchEvent& event) {
        if (pMemory)
            pMemory->OnEvent(event, kestrova::cli::UnixNowMs());
    };
    auto rememberKeep = [&](const kestrova::cli::KeepEvent& event) {
        if (pMemory)
            pMemory->OnKeepEvent(event, kestrova::cli::UnixNowMs());
    };
    // However the watch ends, what it learnt is kept.
    auto finish = [&]() {
        if (!pMemory)
            return;
        // Events of a round that was cut short have not been through endRound yet, so they are
        // written before the file is closed.
        endRound();
        std::string error;
        if (!pMemory->Close(&error))
            context.Warning(error + "; the last-seen times of this run were not kept");
    };
#else
    // Empty versions with the same parameters let the code below call all four in either build
    // without further #ifdefs.
    auto endRound = []() {};
    auto remember = [](const WatchEvent&) {};
    auto rememberKeep = [](const kestrova::cli::KeepEvent&) {};
    auto finish = []() {};
#endif
    // Under systemd each line carries its priority, which the journal takes
    // off again: a camera gone, a conflict or a failed keep is a warning.
    auto priority = [&](int level) { return env.bOutJournal ? "<" + std::to_string(level) + ">" : std::string(); };
    // The event is remembered before it is printed, so it reaches the history even when the output
    // has gone.
    auto print = [&](const WatchEvent& event) {
        remember(event);
        // These are syslog levels: offline is 4 (warning), appeared 6 (informational), any other
        // change 5 (notice). An offline line in the journal thus begins with "<4>".
        int level = event.kind == WATCH_OFFLINE ? 4 : event.kind == WATCH_APPEARED ? 6 : 5;
        context.out << priority(level)
                    << (bJson ? WatchEventJson(event, UtcNow()) : WatchEventText(event, UtcNow())) << "\n";
        // Flushed per line so that a reader on a pipe sees it at once, and so that a failed write
        // shows in the stream state now and ends the watch.
        context.out.flush();
        bOutputGone = bOutputGone || !context.out;
    };
    auto printKeep = [&](const kestrova::cli::KeepEvent& event) {
        rememberKeep(event);
        // rfind with position 0 is a test for a prefix, so a dry-run detail may carry more text
        // after it. Any other kind or detail is printed as a warning.
        bool bWell = event.kind == "drift" ||
                     (event.kind == "keep" && (event.detail == "verified" || event.detail.rfind("not sent (dry run)", 0) == 0));
        context.out << priority(bWell ? 5 : 4)
                    << (bJson ? KeepEventJson(event, UtcNow()) : KeepEventText(event, UtcNow())) << "\n";
        context.out.flush();
        bOutputGone = bOutputGone || !context.out;
    };
    // A link that fails is said once, then opened again every interval
    // until a discovery works; the watch goes on rather than ending.
    bool bLinkDown = false;
    // Valid only while bLinkDown is true: linkFailed sets it and linkBack reads it.
    Clock::time_point downSince;
    auto printLink = [&](bool bFailed, const std::string& reason) {
        context.out << priority(bFailed ? 3 : 5)
                    << (bJson ? LinkEventJson(bFailed, context.adapter.name, reason, UtcNow())
                              : LinkEventText(bFailed, context.adapter.name, reason, UtcNow()))
                    << "\n";
        context.out.flush();
        bOutputGone = bOutputGone || !context.out;
    };
    Clock::time_point retryAt;
    // Only the first failure of an outage counts. Failed retries return at once, so the message is
    // not repeated and downSince keeps marking the real beginning.
    auto linkFailed = [&]() {
        if (bLinkDown)
            return;
        bLinkDown = true;
        downSince = context.session->Now();
        retryAt = downSince + std::chrono::milliseconds(nIntervalMs);
        printLink(true, context.session->LinkError());
    };
    // Said before anything heard over the link again; from here on the
    // watch's time runs again.
    auto linkBack = [&]() {
        // Called for every reply and after every good round, so it must do nothing while the link
        // is up.
        if (!bLinkDown)
            return;
        bLinkDown = false;
        // A link lost at 20 s and back at 50 s adds 30000 here; 60 s after the start nowMs() then
        // gives 30000.
        nDownMs += std::chrono::duration_cast<std::chrono::milliseconds>(context.session->Now() - downSince).count();
        printLink(false, std::string());
    };
    // Waits by the session's clock in short steps, so that Ctrl+C ends it promptly.
    auto waitUntil = [&](Clock::time_point deadline) {
        while (!stop()) {
            int nLeftMs = context.session->MillisecondsLeft(deadline);
            if (nLeftMs <= 0)
                return;
            // With 250 ms left the steps are 100, 100 and 50 ms, and stop() is asked before each.
            int nStepMs = nLeftMs < 100 ? nLeftMs : 100;
            // A pause from the environment replaces the real sleep. It has to go with env.now: if
            // that clock does not advance, the loop ends only through stop().
            if (env.pause)
                env.pause(nStepMs);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(nStepMs));
        }
    };
    Clock::time_point nextRound = start;
    // Filled only with --keep, and emptied at the start of each round so that OnRound sees the
    // replies of one round.
    std::vector<CameraRecord> heard;
    while (!stop()) {
        if (bLinkDown) {
            waitUntil(retryAt);
            if (stop())
                break;
            // The next attempt is fixed before this one is made, so any failure below can simply
            // go on to the next turn of the loop. If waiting or opening took longer than an
            // interval, missed attempts are dropped, not made up in a burst.
            retryAt += std::chrono::milliseconds(nIntervalMs);
            if (retryAt < context.session->Now())
                retryAt = context.session->Now();
            // The session is rebuilt over the new link; while none opens, the
            // old one (and its clock) stays.
            std::string error;
            std::unique_ptr<ILink> pLink = env.openLink(context.adapter, &error);
            // Told only in verbose output, because the outage itself has already been printed by
            // linkFailed.
            if (!pLink) {
                context.report.Verbose(error);
                continue;
            }
            // The session refers to *context.link, so it must go before the link it uses is
            // replaced. bLinkDown stays true here: an opened link counts as back only after a
            // reply or a whole round without failure.
            context.session.reset();
            context.link = std::move(pLink);
            context.session.reset(new CCameraSession(*context.link, stop, env.now));
            // The old schedule lies in the past after an outage; starting from now gives the first
            // round a full interval to listen.
            nextRound = context.session->Now();
        }
        tracker.BeginRound();
        heard.clear();
        if (!context.session->SendDiscovery()) {
            linkFailed();
            continue;
        }
        // Counted from the planned time and not from now, so work between rounds does not shift
        // the rhythm: at 5 s intervals, 2 s spent after the round ending at 5 s leave 3 s of
        // listening until 10 s. A schedule that has fallen behind is moved up to the present.
        nextRound += std::chrono::milliseconds(nIntervalMs);
        if (nextRound < context.session->Now())
            nextRound = context.session->Now();
        // Listening until the next round is due is also the pause between rounds; there is no
        // separate sleep while the link is up.
        bool bLinkOk = context.session->Collect(nextRound, [&](const CameraRecord& record) {
            // Must come before nowMs() is used below, so that the outage is already taken out of
            // this reply's time.
            linkBack();
            WatchEvent event;
            if (tracker.OnReply(record, nowMs(), &event))
                print(event);
            if (pKeep)
                heard.push_back(record);
#ifdef KESTROVA_SITE_MEMORY
            if (pMemory)
                pMemory->OnHeard(record, kestrova::cli::UnixNowMs());
#endif
            // Gets every reply, also those that gave no event in the tracker.
            conflicts.OnReply(record, nowMs());
            return true;
        });
        // Silence in a broken round proves nothing, so no camera is judged by it. Events already
        // remembered wait for the next endRound or for finish.
        if (!bLinkOk) {
            linkFailed();
            continue;
        }
        // A round without any reply but also without an error shows that the link works; without
        // this call a site with no answering camera would stay marked as down.
        linkBack();
        for (const WatchEvent& event : tracker.CheckSilent(nowMs()))
            print(event);
        for (const ConflictEvent& event : conflicts.Update(nowMs())) {
#ifdef KESTROVA_SITE_MEMORY
            if (pMemory)
                pMemory->OnConflict(event, kestrova::cli::UnixNowMs());
#endif
            context.out << priority(event.bBegins ? 4 : 5)
                        << (bJson ? ConflictEventJson(event, UtcNow()) : ConflictEventText(event, UtcNow())) << "\n";
            context.out.flush();
            bOutputGone = bOutputGone || !context.out;
        }
        // Only after a round whose link held, and only the plan's cameras.
        if (pKeep && !stop() && !pKeep->OnRound(context, heard, nowMs(), printKeep)) {
            // This way out bypasses both the endRound and the finish below, so the round's events
            // are saved here.
            finish();
            return EXIT_FAILED;
        }
        endRound();
    }
    finish();
    return EXIT_DONE;
}

}  // namespace

// The parser keeps pointers into the shared state, and so do pAdapter and pFormat. The two lambdas
// each hold a share of it, which keeps those pointers valid after this function returns and lets
// RunWatch use what CheckWatch opened.
Command AddWatchCommand(CLI::App& app)
{
    auto pState = std::make_shared<WatchState>();
    WatchOptions& watch = pState->options;
    CLI::App* pWatch = app.add_subcommand("watch", "discover every interval; a line when a camera appears, changes or goes silent");
    pWatch->footer("Runs until Ctrl+C.");
    AdapterOption(pWatch, &watch.adapter);
    IntervalOption(pWatch, &watch.intervalS);
    // The default is written out in the text instead of captured, because the help would show the
    // stored 0, which means three intervals.
    pWatch->add_option("--offline-after", watch.offlineAfterS,
                       "silence before a camera is reported offline, at least the interval: seconds, or a time with "
                       "its unit (default: three intervals)")
        ->type_name("TIME")
        ->transform(DurationOption(1, false, 0, 86400 * 7));
    pWatch->add_option("--format", watch.format, "text or json")->type_name("FORMAT")->capture_default_str();
    pWatch->add_option("--keep", watch.keep,
                       "a plan, as apply reads it: a camera of it that reports other settings than its line is "
                       "named (drift) and put back as apply would, the address probed first")
        ->type_name("PLAN");
    pWatch->add_option("--keep-every", watch.keepEveryS,
                       "at most one attempt per camera in this time: seconds, or a time with its unit (10m)")
        ->type_name("TIME")
        ->transform(DurationOption(1, false, 1, 86400 * 7))
        ->capture_default_str();
    pWatch->add_flag("--dry-run", watch.bDryRun, "with --keep: name the drift and what would be sent, send nothing");
    NoProbeOption(pWatch, &watch.bNoProbe, "with --keep: do not ask over ARP who holds a planned address");
    // Offered in both builds, so that a build without the history answers with CheckWatch's
    // explanation and not with the parser's unknown-option error.
    pWatch->add_option("--db", watch.db,
                       "keep the site's cameras and events in this SQLite database across runs (Linux build)")
        ->type_name("FILE");

    Command command;
    command.pApp = pWatch;
    command.pAdapter = &watch.adapter;
    command.pFormat = &watch.format;
    command.formats = FORMATS_EVENTS;
    command.setup = SETUP_LINK | SETUP_STOPPABLE;
    command.check = [pState](CommandContext& context) { return CheckWatch(context, pState.get()); };
    command.run = [pState](CommandContext& context) { return RunWatch(context, pState.get()); };
    return command;
}
