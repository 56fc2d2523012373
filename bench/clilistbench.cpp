// Native benchmark of `kestrova-cli list` against N simulated cameras, beside
// its anchor, a plain libpcap loop on a capture handle of its own that hears
// the very same burst at the same time: the same capture settings and kernel
// filter, counting discovery replies and nothing else.
//
//   cli_list_bench IFACE N ROUNDS [FORMAT...]      (default formats: table csv json)
//
// Per round, format and receiver: replies received and lost, first-to-last
// reply time and rate; for kestrova-cli also how long after the last reply
// its output (every camera, written to a file) was complete and flushed, how
// many cameras the output holds, and the time of each stage it reports
// (receive-to-record per reply, then each stage after the last reply).
// Every round ends: a receiver that loses replies stops waiting once the
// burst has been over for a while (QUIET_MS), never later than its deadline.
#include "stageclock.h"

#include "cameraframes.h"
#include "cliapp.h"
#include "link.h"

#include <nlohmann/json.hpp>
#include <pcap/pcap.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

typedef std::chrono::steady_clock Clock;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Burst {
    int nReplies = 0;
    Clock::time_point first, last;
};

bool IsReply(int nLength, const unsigned char* pFrame)
{
    return IsProtocolFrame(nLength, pFrame) && IsDiscoverReplyOpcode(FrameOpcode(nLength, pFrame));
}

// After the last reply, how long a receiver still waits for the rest of a
// burst it did not get whole (a burst of 10,000 lasts some tens of ms), and
// how long any round may take at most.
const int QUIET_MS = 2000;
const int ROUND_DEADLINE_MS = 30000;

void CountReply(u_char* pUser, const pcap_pkthdr* pHeader, const u_char* pBytes)
{
    Burst* pBurst = reinterpret_cast<Burst*>(pUser);
    if (!IsReply(static_cast<int>(pHeader->caplen), pBytes))
        return;
    Clock::time_point now = Clock::now();
    if (pBurst->nReplies++ == 0)
        pBurst->first = now;
    pBurst->last = now;
}

// The anchor: the library's own loop, nothing between it and the count. It
// opens its handle first (ready is set then) and counts until nExpected
// replies, QUIET_MS after the last one, or the round's deadline. It reads
// as the program's link does (non-blocking, every waiting frame at once,
// then a wait on the handle's descriptor in short slices): a blocking read
// would wait for ever once the rest of the burst was lost.
void PlainLoop(const AdapterInfo& adapter, int nExpected, std::atomic<bool>* pReady, Burst* pBurst)
{
    char szError[PCAP_ERRBUF_SIZE] = {};
    pcap_t* p = pcap_create(adapter.device.c_str(), szError);
    if (p == nullptr) {
        std::fprintf(stderr, "plain loop: %s\n", szError);
        *pReady = true;
        return;
    }
    pcap_set_snaplen(p, 2048);
    pcap_set_promisc(p, 1);
    pcap_set_immediate_mode(p, 1);
    pcap_set_buffer_size(p, 8 * 1024 * 1024);
    if (pcap_activate(p) < 0 || pcap_setnonblock(p, 1, szError) != 0) {
        std::fprintf(stderr, "plain loop: %s\n", pcap_geterr(p));
        pcap_close(p);
        *pReady = true;
        return;
    }
    bpf_program program;
    pcap_compile(p, &program, "ether proto 0x232a", 1, PCAP_NETMASK_UNKNOWN);
    pcap_setfilter(p, &program);
    pcap_freecode(&program);
    pcap_setdirection(p, PCAP_D_IN);
    *pReady = true;
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ROUND_DEADLINE_MS);
    while (pBurst->nReplies < nExpected) {
        int got = pcap_dispatch(p, -1, CountReply, reinterpret_cast<u_char*>(pBurst));
        if (got < 0) {
            std::fprintf(stderr, "plain loop: %s\n", pcap_geterr(p));
            break;
        }
        Clock::time_point now = Clock::now();
        if (now >= deadline ||
            (pBurst->nReplies > 0 && now - pBurst->last >= std::chrono::milliseconds(QUIET_MS)))
            break;
        if (got == 0) {
            pollfd waiter = {pcap_get_selectable_fd(p), POLLIN, 0};
            poll(&waiter, 1, 50);
        }
    }
    pcap_close(p);
}

// The program's own link, timed where the program sees each frame; the time
// its handler takes for a reply is receive-to-record (parse, key, keep).
class CTimedLink : public ILink {
public:
    CTimedLink(std::unique_ptr<ILink> inner, Burst* pBurst, double* pRecordMs)
        : m_inner(std::move(inner)), m_pBurst(pBurst), m_pRecordMs(pRecordMs)
    {
    }
    bool Send(unsigned char* pFrame, int nLength) override { return m_inner->Send(pFrame, nLength); }
    bool Receive(int nTimeoutMs, const FrameHandler& handler) override
    {
        return m_inner->Receive(nTimeoutMs, [&](int nLength, const unsigned char* pFrame) {
            if (!IsReply(nLength, pFrame)) {
                handler(nLength, pFrame);
                return;
            }
            Clock::time_point now = Clock::now();
            if (m_pBurst->nReplies++ == 0)
                m_pBurst->first = now;
            m_pBurst->last = now;
            handler(nLength, pFrame);
            *m_pRecordMs += Ms(Clock::now() - now);
        });
    }
    std::string LastError() const override { return m_inner->LastError(); }

private:
    std::unique_ptr<ILink> m_inner;
    Burst* m_pBurst;
    double* m_pRecordMs;
};

// A file's stream buffer that notes when the program last flushed its output.
class CTimedFileBuf : public std::filebuf {
public:
    Clock::time_point lastFlush;

protected:
    int sync() override
    {
        int result = std::filebuf::sync();
        lastFlush = Clock::now();
        return result;
    }
};

// Cameras in the output: the lines after the header, or the JSON array's
// objects; -1 when the JSON does not parse.
int CountCameras(const std::string& path, const std::string& format)
{
    std::ifstream in(path, std::ios::binary);
    if (format == "json") {
        try {
            return static_cast<int>(nlohmann::json::parse(in).size());
        } catch (const std::exception&) {
            return -1;
        }
    }
    int n = 0;
    std::string line;
    while (std::getline(in, line))
        ++n;
    return n > 0 ? n - 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: cli_list_bench IFACE N ROUNDS [FORMAT...]\n");
        return 2;
    }
    std::string iface = argv[1];
    int nCameras = std::atoi(argv[2]);
    int nRounds = std::atoi(argv[3]);
    std::vector<std::string> formats(argv + 4, argv + argc);
    if (formats.empty())
        formats = {"table", "csv", "json"};
    std::string error;
    AdapterInfo adapter;
    for (const AdapterInfo& a : ListAdapters(&error)) {
        if (a.name == iface)
            adapter = a;
    }
    if (adapter.name.empty()) {
        std::fprintf(stderr, "no adapter %s\n", iface.c_str());
        return 1;
    }
    // The listing goes to a file in memory: on a disk shared with other
    // work, writing megabytes waits for that work's write-back, which is
    // the machine's time and not the program's. KESTROVA_BENCH_OUTDIR names
    // another folder (such as /tmp, to include the disk).
    const char* pszDir = std::getenv("KESTROVA_BENCH_OUTDIR");
    std::string outDir = pszDir != nullptr && pszDir[0] != '\0' ? pszDir : access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string outPath = outDir + "/cli_list_bench." + std::to_string(getpid()) + ".out";
    std::printf("receiver format round received lost first_last_ms frames_per_s output_after_last_ms cameras\n");
    int status = 0;
    for (int round = 1; round <= nRounds; ++round) {
        for (const std::string& format : formats) {
            Burst plain;
            std::atomic<bool> bPlainReady{false};
            std::thread plainLoop(PlainLoop, adapter, nCameras, &bPlainReady, &plain);
            while (!bPlainReady)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));

            Burst cli;
            double recordMs = 0;
            CStageClock stages;
            CTimedFileBuf file;
            file.open(outPath, std::ios::out | std::ios::trunc);
            std::ostream out(&file);
            std::ostringstream err;
            CliEnvironment env;
            env.listAdapters = ListAdapters;
            env.openLink = [&cli, &recordMs](const AdapterInfo& a, std::string* pError) -> std::unique_ptr<ILink> {
                std::unique_ptr<ILink> inner = OpenLink(a, pError);
                if (!inner)
                    return nullptr;
                return std::unique_ptr<ILink>(new CTimedLink(std::move(inner), &cli, &recordMs));
            };
            env.getEnv = [](const char*, bool* pSet) { *pSet = false; return std::string(); };
            env.pOut = &out;
            env.pErr = &err;
            env.stageDone = [&stages](const char* pszStage) { stages.Mark(pszStage); };
            std::string count = std::to_string(nCameras);
            std::string wait = std::to_string(ROUND_DEADLINE_MS);
            std::string quiet = std::to_string(QUIET_MS);
            // --quiet only matters when replies are lost: --expect ends the wait at the last one.
            const char* args[] = {"kestrova-cli", "list",   "-i",           iface.c_str(), "--format",    format.c_str(),
                                  "--wait",       wait.c_str(), "--expect", count.c_str(), "--quiet", quiet.c_str()};
            int rc = RunCli(12, args, env);
            // The camera lines are flushed before the count goes to standard error.
            Clock::time_point done = file.lastFlush;
            file.close();
            plainLoop.join();
            const char* pszFormat = format.c_str();
            double plainRate = plain.nReplies > 1 ? (plain.nReplies - 1) / (Ms(plain.last - plain.first) / 1000) : 0;
            std::printf("plain-pcap %s %d %d %d %.1f %.0f - -\n", pszFormat, round, plain.nReplies,
                        nCameras - plain.nReplies, Ms(plain.last - plain.first), plainRate);
            double cliRate = cli.nReplies > 1 ? (cli.nReplies - 1) / (Ms(cli.last - cli.first) / 1000) : 0;
            std::printf("kestrova-cli %s %d %d %d %.1f %.0f %.1f %d\n", pszFormat, round, cli.nReplies,
                        nCameras - cli.nReplies, Ms(cli.last - cli.first), cliRate, Ms(done - cli.last),
                        CountCameras(outPath, format));
            std::printf("ratio %s %d %.2f\n", pszFormat, round, plainRate > 0 ? cliRate / plainRate : 0.0);
            std::printf("stages %s %d record_us=%.2f %s\n", pszFormat, round,
                        cli.nReplies > 0 ? 1000 * recordMs / cli.nReplies : 0.0, stages.Breakdown(cli.last).c_str());
            std::fflush(stdout);
            if (rc != 0) {
                std::fprintf(stderr, "cli_list_bench: %s round %d: exit code %d: %s", pszFormat, round, rc,
                             err.str().c_str());
                status = 1;
            }
        }
    }
    std::remove(outPath.c_str());
    return status;
}
