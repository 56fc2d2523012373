// Native benchmark of `kestrova-cli list` against N simulated cameras, beside
// its anchor, a plain libpcap loop on a capture handle of its own that hears
// the very same burst at the same time: the same capture settings and kernel
// filter, counting discovery replies and nothing else.
//
//   cli_list_bench IFACE N ROUNDS
//
// Per round and receiver: replies received, first-to-last reply time and
// rate; for kestrova-cli also how long after the last reply its output (the
// CSV of every camera, written to a file) was complete and flushed, and its
// line count.
#include "cameraframes.h"
#include "cliapp.h"
#include "link.h"

#include <pcap/pcap.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <cstdio>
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

// The anchor: the library's own loop, nothing between it and the count. It
// opens its handle first (ready is set then) and counts until nExpected
// replies or the deadline.
void PlainLoop(const AdapterInfo& adapter, int nExpected, std::atomic<bool>* pReady, Burst* pBurst)
{
    char szError[PCAP_ERRBUF_SIZE] = {};
    pcap_t* p = pcap_create(adapter.device.c_str(), szError);
    pcap_set_snaplen(p, 2048);
    pcap_set_promisc(p, 1);
    pcap_set_immediate_mode(p, 1);
    pcap_set_buffer_size(p, 8 * 1024 * 1024);
    pcap_set_timeout(p, 100);
    if (pcap_activate(p) < 0) {
        std::fprintf(stderr, "plain loop: %s\n", pcap_geterr(p));
        *pReady = true;
        return;
    }
    bpf_program program;
    pcap_compile(p, &program, "ether proto 0x232a", 1, PCAP_NETMASK_UNKNOWN);
    pcap_setfilter(p, &program);
    pcap_freecode(&program);
    pcap_setdirection(p, PCAP_D_IN);
    *pReady = true;
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
    while (pBurst->nReplies < nExpected && Clock::now() < deadline) {
        pcap_pkthdr* pHeader = nullptr;
        const u_char* pBytes = nullptr;
        int got = pcap_next_ex(p, &pHeader, &pBytes);
        if (got == 1 && IsReply(static_cast<int>(pHeader->caplen), pBytes)) {
            Clock::time_point now = Clock::now();
            if (pBurst->nReplies++ == 0)
                pBurst->first = now;
            pBurst->last = now;
        } else if (got < 0) {
            break;
        }
    }
    pcap_close(p);
}

// The program's own link, timed where the program sees each frame.
class CTimedLink : public ILink {
public:
    CTimedLink(std::unique_ptr<ILink> inner, Burst* pBurst) : m_inner(std::move(inner)), m_pBurst(pBurst) {}
    bool Send(unsigned char* pFrame, int nLength) override { return m_inner->Send(pFrame, nLength); }
    bool Receive(int nTimeoutMs, const FrameHandler& handler) override
    {
        return m_inner->Receive(nTimeoutMs, [&](int nLength, const unsigned char* pFrame) {
            if (IsReply(nLength, pFrame)) {
                Clock::time_point now = Clock::now();
                if (m_pBurst->nReplies++ == 0)
                    m_pBurst->first = now;
                m_pBurst->last = now;
            }
            handler(nLength, pFrame);
        });
    }

private:
    std::unique_ptr<ILink> m_inner;
    Burst* m_pBurst;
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

int CountLines(const std::string& path)
{
    std::ifstream in(path);
    int n = 0;
    std::string line;
    while (std::getline(in, line))
        ++n;
    return n;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: cli_list_bench IFACE N ROUNDS\n");
        return 2;
    }
    std::string iface = argv[1];
    int nCameras = std::atoi(argv[2]);
    int nRounds = std::atoi(argv[3]);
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
    std::string outPath = "/tmp/cli_list_bench." + std::to_string(getpid()) + ".csv";
    std::printf("receiver round received lost first_last_ms frames_per_s output_after_last_ms lines\n");
    int status = 0;
    for (int round = 1; round <= nRounds; ++round) {
        Burst plain;
        std::atomic<bool> bPlainReady{false};
        std::thread plainLoop(PlainLoop, adapter, nCameras, &bPlainReady, &plain);
        while (!bPlainReady)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));

        Burst cli;
        CTimedFileBuf file;
        file.open(outPath, std::ios::out | std::ios::trunc);
        std::ostream out(&file);
        std::ostringstream err;
        CliEnvironment env;
        env.listAdapters = ListAdapters;
        env.openLink = [&cli](const AdapterInfo& a, std::string* pError) -> std::unique_ptr<ILink> {
            std::unique_ptr<ILink> inner = OpenLink(a, pError);
            if (!inner)
                return nullptr;
            return std::unique_ptr<ILink>(new CTimedLink(std::move(inner), &cli));
        };
        env.getEnv = [](const char*, bool* pSet) { *pSet = false; return std::string(); };
        env.pOut = &out;
        env.pErr = &err;
        std::string count = std::to_string(nCameras);
        const char* args[] = {"kestrova-cli", "list", "-i", iface.c_str(), "--format", "csv",
                              "--wait", "30000", "--expect", count.c_str()};
        int rc = RunCli(10, args, env);
        // The camera lines are flushed before the count goes to standard error.
        Clock::time_point done = file.lastFlush;
        file.close();
        plainLoop.join();
        double plainRate = plain.nReplies > 1 ? (plain.nReplies - 1) / (Ms(plain.last - plain.first) / 1000) : 0;
        std::printf("plain-pcap %d %d %d %.1f %.0f - -\n", round, plain.nReplies, nCameras - plain.nReplies,
                    Ms(plain.last - plain.first), plainRate);
        double cliRate = cli.nReplies > 1 ? (cli.nReplies - 1) / (Ms(cli.last - cli.first) / 1000) : 0;
        int nLines = CountLines(outPath);
        std::printf("kestrova-cli %d %d %d %.1f %.0f %.1f %d\n", round, cli.nReplies, nCameras - cli.nReplies,
                    Ms(cli.last - cli.first), cliRate, Ms(done - cli.last), nLines);
        std::printf("ratio %d %.2f\n", round, plainRate > 0 ? cliRate / plainRate : 0.0);
        std::fflush(stdout);
        if (rc != 0)
            status = 1;
    }
    std::remove(outPath.c_str());
    return status;
}
