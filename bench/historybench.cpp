// History out of a big database: builds one of nCameras x nPerCamera events
// (changes spread over a year, as a site's watcher would record them), then
// times one camera's history, the whole last day, and prints the bytes an
// event takes.
//   cli_history_bench DB CAMERAS EVENTS_PER_CAMERA
#include "sitememory.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

using kestrova::cli::CSiteMemory;
using kestrova::cli::StoredChange;
using kestrova::cli::StoredEvent;

namespace {

double MsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

long long FileBytes(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: cli_history_bench DB CAMERAS EVENTS_PER_CAMERA\n");
        return 2;
    }
    const std::string path = argv[1];
    const int nCameras = std::atoi(argv[2]);
    const int nPerCamera = std::atoi(argv[3]);
    // SQLite keeps its log and index beside the database, so they go together with the lock file.
    // Events left from an earlier run would be counted again in the one-camera check that sets the
    // exit code.
    for (const char* suffix : {"", "-wal", "-shm", ".lock"})
        std::remove((path + suffix).c_str());
    // The LL suffix keeps the product in 64 bits: 31,536,000,000 ms does not fit a 32-bit int.
    const long long yearMs = 365LL * 86400 * 1000;
    const long long startMs = kestrova::cli::UnixNowMs() - yearMs;
    const long long nEvents = static_cast<long long>(nCameras) * nPerCamera;

    // The time covers opening, each commit and the store's destructor, since the block ends before
    // MsSince runs and before the reader opens.
    auto build = std::chrono::steady_clock::now();
    {
        CSiteMemory store;
        std::string error;
        if (!store.OpenForWatch(path, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        // One round a time step: every camera's change of that step.
        for (int step = 0; step < nPerCamera; ++step) {
            for (int camera = 0; camera < nCameras; ++camera) {
                StoredEvent event;
                // Multiplying before dividing keeps the fraction of the year: with 4 events per
                // camera, step 1 lies 7,884,000,000 ms after the start. Adding the camera number
                // sets events of one step 1 ms apart.
                event.timeMs = startMs + yearMs * step / nPerCamera + camera;
                event.mac = 0x024B00000000ULL + static_cast<unsigned>(camera);
                event.kind = "changed";
                StoredChange change;
                change.field = "ip";
                change.before = "10.9." + std::to_string(camera / 250) + "." + std::to_string(camera % 250 + 1);
                change.after = "10.9." + std::to_string(camera / 250) + "." + std::to_string((camera + step) % 250 + 1);
                change.bHasBefore = change.bHasAfter = true;
                event.changes.push_back(change);
                store.AddEvent(event);
            }
            // One commit takes a whole step, so it carries nCameras events.
            if (!store.Commit(&error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                return 1;
            }
        }
    }
    double buildMs = MsSince(build);
    // Committed pages may still sit in the log, so its size counts too; a missing log adds 0.
    long long bytes = FileBytes(path) + FileBytes(path + "-wal");
    std::printf("database %lld events of %d cameras built in %.0f ms: %lld bytes, %.1f bytes per event\n", nEvents,
                nCameras, buildMs, bytes, static_cast<double>(bytes) / static_cast<double>(nEvents));

    CSiteMemory reader;
    std::string error;
    if (!reader.OpenForReading(path, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::vector<double> times;
    size_t nRead = 0;
    for (int i = 0; i < 21; ++i) {
        std::vector<StoredEvent> events;
        auto start = std::chrono::steady_clock::now();
        // The stride of 37 spreads the queries: with 100 cameras they ask for 0, 37, 74, 11 and so
        // on. An odd number of runs leaves one middle time as the median.
        if (!reader.ReadEvents(0x024B00000000ULL + static_cast<unsigned>((i * 37) % nCameras), 0, &events, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        times.push_back(MsSince(start));
        nRead = events.size();
    }
    std::sort(times.begin(), times.end());
    std::printf("one-camera history: %.2f ms median (%.2f min, %.2f max) for %zu events\n", times[times.size() / 2],
                times.front(), times.back(), nRead);
    std::vector<StoredEvent> day;
    auto start = std::chrono::steady_clock::now();
    // With 1000 events per camera the steps are 8.76 hours apart, so about two steps fall within
    // these 24 hours.
    reader.ReadEvents(0, kestrova::cli::UnixNowMs() - 86400000LL, &day, &error);
    std::printf("last-day history of every camera: %.2f ms for %zu events\n", MsSince(start), day.size());
    return nRead == static_cast<size_t>(nPerCamera) ? 0 : 1;
}
