// watch: discovery again every interval, a line for each camera that
// appears, changes or goes silent, until Ctrl+C.
#include "commands.h"
#include "console.h"
#include "watchtracker.h"

#include <ctime>

namespace {

std::string UtcNow()
{
    std::time_t now = std::time(nullptr);
    char text[32] = {};
    std::tm* pTime = std::gmtime(&now);
    if (pTime != nullptr)
        std::strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%SZ", pTime);
    return text;
}

}  // namespace

int RunWatch(CliEnvironment& env, const WatchOptions& options)
{
    CommandContext context(env);
    bool bJson = options.format == "json";
    if (!bJson && options.format != "text") {
        context.Error("--format must be text or json");
        return EXIT_USAGE;
    }
    if (options.intervalS < 0.1 || options.intervalS > 3600 || options.offlineAfterS < 0) {
        context.Error("--interval must be 0.1 to 3600 seconds, --offline-after not negative");
        return EXIT_USAGE;
    }
    int status = context.Open(options.adapter);
    if (status != EXIT_DONE)
        return status;
    InstallStopHandler();
    long long nIntervalMs = static_cast<long long>(options.intervalS * 1000);
    long long nOfflineMs = options.offlineAfterS > 0 ? static_cast<long long>(options.offlineAfterS * 1000)
                                                     : 3 * nIntervalMs;
    CWatchTracker tracker(nOfflineMs);
    Clock::time_point start = Clock::now();
    auto nowMs = [&]() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    };
    auto print = [&](const WatchEvent& event) {
        context.out << (bJson ? WatchEventJson(event, UtcNow()) : WatchEventText(event, UtcNow())) << "\n";
        context.out.flush();
    };
    Clock::time_point nextRound = start;
    while (!StopRequested()) {
        tracker.BeginRound();
        if (!context.session->SendDiscovery()) {
            context.Error("the link to " + context.adapter.name + " failed");
            return EXIT_FAILED;
        }
        nextRound += std::chrono::milliseconds(nIntervalMs);
        if (nextRound < Clock::now())
            nextRound = Clock::now();
        bool bLinkOk = context.session->Collect(nextRound, [&](const CameraRecord& record) {
            WatchEvent event;
            if (tracker.OnReply(record, nowMs(), &event))
                print(event);
            return true;
        });
        if (!bLinkOk) {
            context.Error("the link to " + context.adapter.name + " failed");
            return EXIT_FAILED;
        }
        for (const WatchEvent& event : tracker.CheckSilent(nowMs()))
            print(event);
    }
    return EXIT_DONE;
}
