// Repeatable profile of `kestrova-cli list` of N cameras, without a wire:
// the simulator's discovery burst (camsim's cameras for the same count and
// seed) is built once and replayed to the program's own command line
// (RunCli) through an in-memory link that hands the whole burst over in one
// receive, as a busy adapter does. Every stage the program reports is timed,
// and the run is the same instructions each time, so that
//
//   valgrind --tool=callgrind --toggle-collect='RunCli*' cli_list_profile 10000 1 csv
//
// counts what a listing costs, whatever else the machine does.
//
//   cli_list_profile N ROUNDS [FORMAT...] [--out FILE] [--seed S] [--hostile K]
//
// FORMAT: table, csv, json or jsonl (default: table csv json). --out: where
// the listing goes (default a file of its own in /tmp, removed at the end). --hostile K: the first K cameras get
// names that need escaping (control bytes, bytes that are not UTF-8, a
// formula), to time the slow path too.
#include "stageclock.h"

#include "cameraframes.h"
#include "camerasimulator.h"
#include "cliapp.h"
#include "segmentgenerator.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

typedef std::chrono::steady_clock Clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Hands the recorded burst to the program once per discovery it sends.
class CReplayLink : public ILink {
public:
    CReplayLink(const std::vector<Frame>& burst, Clock::time_point* pLastReply, double* pHandlerMs)
        : m_burst(burst), m_pLastReply(pLastReply), m_pHandlerMs(pHandlerMs)
    {
    }
    bool Send(unsigned char* pFrame, int nLength) override
    {
        m_bPending = nLength > OPCODE_OFFSET;
        (void)pFrame;
        return true;
    }
    bool Receive(int nTimeoutMs, const FrameHandler& handler) override
    {
        (void)nTimeoutMs;
        if (!m_bPending)
            return true;
        m_bPending = false;
        Clock::time_point start = Clock::now();
        for (const Frame& frame : m_burst)
            handler(static_cast<int>(frame.size()), frame.data());
        *m_pLastReply = Clock::now();
        // receive-to-record: parsing, keying and keeping every reply.
        *m_pHandlerMs = Ms(*m_pLastReply - start);
        return true;
    }

private:
    const std::vector<Frame>& m_burst;
    Clock::time_point* m_pLastReply;
    double* m_pHandlerMs;
    bool m_bPending = false;
};

const char* const HOSTILE_NAMES[] = {
    "\x1b]0;owned\x07", "Gate\r\nnorth", "=cmd|' /c calc'!A1", "Cam\xff\xfe\xe9", "Cam\xc3\xa9ra S\xc3\xbc" "d",
    "a\xc2\x9b" "2J\there", "cam\xe2\x80\xae" "gpj", "-2+3,\"x\"",
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: cli_list_profile N ROUNDS [FORMAT...] [--out FILE] [--seed S] [--hostile K]\n");
        return 2;
    }
    int nCameras = std::atoi(argv[1]);
    int nRounds = std::atoi(argv[2]);
    std::vector<std::string> formats;
    std::string outPath;
    uint64_t seed = 1;  // camsim's default
    int nHostile = 0;
    for (int i = 3; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--out" && i + 1 < argc)
            outPath = argv[++i];
        else if (arg == "--seed" && i + 1 < argc)
            seed = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--hostile" && i + 1 < argc)
            nHostile = std::atoi(argv[++i]);
        else
            formats.push_back(arg);
    }
    bool bOwnFile = outPath.empty();
    if (bOwnFile)
        outPath = "/tmp/cli_list_profile." + std::to_string(getpid()) + ".out";
    if (formats.empty())
        formats = {"table", "csv", "json"};
    if (nCameras < 1 || nCameras > MAX_SIM_CAMERAS || nRounds < 1) {
        std::fprintf(stderr, "cli_list_profile: N from 1 to %d, ROUNDS at least 1\n", MAX_SIM_CAMERAS);
        return 2;
    }

    SimSegment segment;
    GenerateSegment(nCameras, seed, &segment);
    for (int i = 0; i < nHostile && i < nCameras; ++i) {
        const char* pszName = HOSTILE_NAMES[i % (sizeof(HOSTILE_NAMES) / sizeof(HOSTILE_NAMES[0]))];
        char* pName = segment.cameras[static_cast<size_t>(i)].record.cameraName;
        std::memset(pName, 0, TEXT_FIELD_SIZE);
        std::memcpy(pName, pszName, std::strlen(pszName));
    }
    CCameraSimulator simulator(segment, SimBehaviour());
    CDiscoveryPacket request;
    BuildDiscoveryRequest(request);
    FrameResult result;
    simulator.HandleFrame(request.GetLength(), request.GetData(), &result);
    const std::vector<Frame>& burst = result.replies;

    AdapterInfo adapter;
    adapter.name = adapter.device = "replay0";
    adapter.mac[0] = 0x02;
    adapter.hasMac = true;

    std::string names;
    for (const char* pszName : CStageClock::Names())
        names += std::string(names.empty() ? "" : " ") + pszName + "_ms";
    std::printf("format round rows handler_ms per_row_us %s after_last_ms after_per_row_us bytes\n", names.c_str());
    int status = 0;
    for (const std::string& format : formats) {
        for (int round = 1; round <= nRounds; ++round) {
            Clock::time_point lastReply;
            double handlerMs = 0;
            CStageClock stages;
            std::filebuf file;
            file.open(outPath, std::ios::out | std::ios::trunc);
            std::ostream out(&file);
            std::ostringstream err;
            CliEnvironment env;
            env.listAdapters = [&adapter](std::string*) { return std::vector<AdapterInfo>{adapter}; };
            env.openLink = [&](const AdapterInfo&, std::string*) -> std::unique_ptr<ILink> {
                return std::unique_ptr<ILink>(new CReplayLink(burst, &lastReply, &handlerMs));
            };
            env.getEnv = [](const char*, bool* pSet) { *pSet = false; return std::string(); };
            env.pOut = &out;
            env.pErr = &err;
            env.stageDone = [&stages](const char* pszStage) { stages.Mark(pszStage); };
            std::string count = std::to_string(burst.size());
            const char* args[] = {"kestrova-cli", "list", "-i", "replay0", "--format", format.c_str(),
                                  "--wait", "30000", "--expect", count.c_str()};
            int rc = RunCli(10, args, env);
            std::streamoff nBytes = file.pubseekoff(0, std::ios::cur, std::ios::out);
            file.close();
            Clock::time_point written;
            if (rc != 0 || !stages.At("written", &written)) {
                std::fprintf(stderr, "cli_list_profile: %s: exit code %d: %s", format.c_str(), rc, err.str().c_str());
                status = 1;
                continue;
            }
            std::string values;
            for (double ms : stages.StageMs(lastReply)) {
                char sz[32];
                std::snprintf(sz, sizeof(sz), ms >= 0 ? "%.2f" : "-", ms);
                values += (values.empty() ? "" : " ") + std::string(sz);
            }
            double afterMs = Ms(written - lastReply);
            std::printf("%s %d %zu %.2f %.3f %s %.2f %.3f %lld\n", format.c_str(), round, burst.size(), handlerMs,
                        1000 * handlerMs / static_cast<double>(burst.size()), values.c_str(), afterMs,
                        1000 * afterMs / static_cast<double>(burst.size()), static_cast<long long>(nBytes));
            std::fflush(stdout);
        }
    }
    if (bOwnFile)
        std::remove(outPath.c_str());
    return status;
}
