// camsim: plays a segment of cameras on one network interface.
#include "camerasimulator.h"
#include "capturefile.h"
#include "commandline.h"
#include "framelog.h"
#include "packetsocket.h"
#include "segmentfile.h"
#include "segmentgenerator.h"
#include "statefiles.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <unistd.h>

namespace {

// The handlers only set these flags; the loop in Run does the work. A volatile sig_atomic_t is
// what a handler may portably write.
volatile sig_atomic_t g_bStop = 0;
volatile sig_atomic_t g_bDump = 0;

void OnStopSignal(int) { g_bStop = 1; }
void OnDumpSignal(int) { g_bDump = 1; }

const int RECEIVE_CAPACITY = 65536;
// Frames handled before signals are looked at again.
const int FRAMES_PER_ROUND = 256;

// Writes to standard error until Open succeeds, and goes on doing so if Open fails. Only a file
// opened here is closed by the destructor.
class CRunLog {
public:
    CRunLog() : m_pFile(stderr), m_nStartNs(NowNs()) {}
    ~CRunLog()
    {
        if (m_pFile != stderr)
            std::fclose(m_pFile);
    }
    bool Open(const std::string& path)
    {
        FILE* pFile = std::fopen(path.c_str(), "w");
        if (pFile == nullptr)
            return false;
        // Line buffering hands each finished line to the system at once, so the log can be
        // followed while the simulator runs.
        setvbuf(pFile, nullptr, _IOLBF, 0);
        m_pFile = pFile;
        return true;
    }
    // One line, prefixed with the seconds since start.
    void Line(const std::string& text)
    {
        double seconds = static_cast<double>(NowNs() - m_nStartNs) / 1e9;
        std::fprintf(m_pFile, "[%10.6f] %s\n", seconds, text.c_str());
    }

private:
    static long long NowNs()
    {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    }

    FILE* m_pFile;
    long long m_nStartNs;
};

// Fills the segment from the camera file, or from the generator when no file is named. The same
// count and seed are passed on for generation, while a file makes both irrelevant.
bool LoadSegment(const SimConfig& config, SimSegment* pSegment, std::string* pError)
{
    if (config.camerasFile.empty()) {
        GenerateSegment(config.nCount, config.seed, pSegment);
    } else {
        std::ifstream file(config.camerasFile, std::ios::binary);
        if (!file) {
            *pError = config.camerasFile + ": cannot read";
            return false;
        }
        std::ostringstream text;
        // An empty file leaves the text empty, which ParseSegment refuses because it has no camera
        // lines.
        text << file.rdbuf();
        if (!ParseSegment(text.str(), pSegment, pError)) {
            *pError = config.camerasFile + ": " + *pError;
            return false;
        }
    }
    AssignChangedAddresses(pSegment, config.nChangedIp);
    return true;
}

const char* OutcomeName(FrameOutcome outcome)
{
    switch (outcome) {
    case OUTCOME_OWN_FRAME: return "ignored";
    case OUTCOME_DISCOVERY: return "discovery";
    case OUTCOME_ACCESS_POINTS: return "access points";
    case OUTCOME_SET_NETWORK: return "set-network";
    case OUTCOME_SET_WIRELESS: return "set-wireless";
    case OUTCOME_ARP_ANSWERED: return "arp";
    default: return "ignored";
    }
}

// While frames are handled the stop signals are blocked, so g_bStop cannot change and the pending
// set has to be asked instead. Asking does not consume the signal: the next ppoll still delivers
// it and the handler sets the flag.
bool StopSignalPending()
{
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, SIGTERM) == 1 || sigismember(&pending, SIGINT) == 1;
}

// Ties the socket, the simulator, the log and the dump file together for one run. It holds
// references only, so the objects passed in, all locals of Run, must outlive it.
class CSimulatorRun {
public:
    CSimulatorRun(const SimConfig& config, CCameraSimulator& simulator, CPacketSocket& socket, CRunLog& log)
        : m_config(config), m_simulator(simulator), m_socket(socket), m_log(log), m_nDumps(0)
    {
    }

    void WriteDump()
    {
        if (m_config.dumpFile.empty())
            return;
        std::string error;
        // The dump holds passwords and keys: readable by its owner only.
        if (!WriteFileAtomically(m_config.dumpFile, FormatDump(m_simulator, m_nDumps), 0600, &error))
            m_log.Line("dump failed: " + error);
        // Failed attempts are counted too, so the first dump is given 0 and a gap in the numbers
        // means a dump that could not be written. A failure is logged but does not end the run.
        ++m_nDumps;
    }

    // Handles what is waiting on the socket; false on a receive error.
    bool HandleWaitingFrames(unsigned char* pBuffer)
    {
        // The limit lets a dump request through even when frames arrive without a pause. Frames
        // left over are not lost: ppoll returns at once while the socket still has some.
        for (int i = 0; i < FRAMES_PER_ROUND; ++i) {
            int nLength = 0;
            int got = m_socket.Receive(pBuffer, RECEIVE_CAPACITY, &nLength);
            if (got < 0) {
                m_log.Line(std::string("receive failed: ") + std::strerror(errno));
                return false;
            }
            if (got == 0)
                return true;
            // Receive reports the real length, which can exceed what was stored; the rest of the
            // code must see only bytes that are in the buffer.
            HandleFrame(nLength < RECEIVE_CAPACITY ? nLength : RECEIVE_CAPACITY, pBuffer);
            if (StopSignalPending())
                return true;
        }
        return true;
    }

private:
    void HandleFrame(int nLength, const unsigned char* pFrame)
    {
        FrameResult result;
        m_simulator.HandleFrame(nLength, pFrame, &result);
        std::string line = "rx " + DescribeFrame(nLength, pFrame) + " -> " + OutcomeName(result.outcome);
        if (result.nCamera >= 0)
            line += " camera " + std::to_string(result.nCamera);
        if (!result.note.empty())
            line += ": " + result.note;
        // The frame is logged before its replies go out, so the tx line follows the rx line that
        // caused it. The dump comes last and does not delay the replies.
        m_log.Line(line);
        if (!result.replies.empty())
            SendReplies(result);
        if (result.outcome == OUTCOME_SET_NETWORK || result.outcome == OUTCOME_SET_WIRELESS)
            WriteDump();
    }

    void SendReplies(const FrameResult& result)
    {
        // Passing StopSignalPending lets a long burst end early; the log line then says it was
        // interrupted.
        BurstStats stats = SendBurst(m_socket, result.replies, m_config.nGapUs, StopSignalPending);
        char text[256];
        double us = static_cast<double>(stats.nDurationNs) / 1e3;
        // For example, 100 frames in 2,000,000 ns give 50,000 per second. A duration of zero would
        // divide by zero, so it gives a rate of 0.
        double rate = stats.nDurationNs > 0 ? stats.nFrames * 1e9 / static_cast<double>(stats.nDurationNs) : 0.0;
        std::snprintf(text, sizeof(text),
                      "tx %s burst frames=%d bytes=%lld wire_us=%.1f frames_per_s=%.0f failed=%d%s",
                      OutcomeName(result.outcome), stats.nFrames, stats.nBytes, us, rate, stats.nFailed,
                      stats.bInterrupted ? " interrupted" : "");
        m_log.Line(text);
    }

    const SimConfig& m_config;
    CCameraSimulator& m_simulator;
    CPacketSocket& m_socket;
    CRunLog& m_log;
    int m_nDumps;
};

// Returns the exit status: 0 after a normal stop or a printed camera list, 1 when setup, polling
// or receiving fails.
int Run(const SimConfig& config)
{
    SimSegment segment;
    std::string error;
    if (!LoadSegment(config, &segment, &error)) {
        std::fprintf(stderr, "camsim: %s\n", error.c_str());
        return 1;
    }
    // Leaves before the socket is opened, so printing the cameras needs neither an interface nor
    // the right to open raw sockets.
    if (config.bPrintCameras) {
        std::fputs(FormatSegment(segment).c_str(), stdout);
        return 0;
    }
    CRunLog log;
    if (!config.logFile.empty() && !log.Open(config.logFile)) {
        std::fprintf(stderr, "camsim: %s: %s\n", config.logFile.c_str(), std::strerror(errno));
        return 1;
    }

    // The signals are blocked except while waiting, so they are handled
    // between frames and never cut a dump or a log line in half.
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = OnStopSignal;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    action.sa_handler = OnDumpSignal;
    sigaction(SIGUSR1, &action, nullptr);
    sigset_t blocked, waiting;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGUSR1);
    // The previous mask is saved in waiting and the three signals are taken out of it, so they can
    // arrive during ppoll even if the process was started with them blocked.
    sigprocmask(SIG_BLOCK, &blocked, &waiting);
    sigdelset(&waiting, SIGTERM);
    sigdelset(&waiting, SIGINT);
    sigdelset(&waiting, SIGUSR1);

    CPacketSocket socket;
    if (!socket.Open(config.iface, &error)) {
        std::fprintf(stderr, "camsim: %s\n", error.c_str());
        return 1;
    }
    CCaptureFile capture;
    if (!config.pcapFile.empty()) {
        if (!capture.Open(config.pcapFile, &error)) {
            std::fprintf(stderr, "camsim: %s\n", error.c_str());
            return 1;
        }
        // The tap refers to the local capture object, which therefore has to exist for as long as
        // frames are sent or received.
        socket.SetTap([&capture](const unsigned char* pFrame, int nCaptured, int nLength) {
            capture.Write(pFrame, nCaptured, nLength);
        });
    }
    SimBehaviour behaviour;
    behaviour.bDuplicates = config.bDuplicates;
    behaviour.bMalformed = config.bMalformed;
    behaviour.nFlood = config.nFlood;
    behaviour.quirks = config.quirks;
    behaviour.arpHosts = config.arpHosts;
    CCameraSimulator simulator(segment, behaviour);
    CSimulatorRun run(config, simulator, socket, log);
    // The first dump comes before the ready message, so whoever waits for that message does not
    // have to wait for the starting state as well.
    run.WriteDump();

    std::string ready = "ready iface=" + config.iface + " cameras=" + std::to_string(segment.cameras.size()) +
                        " pid=" + std::to_string(getpid());
    // Announced only once the socket is bound: a request sent in answer to it queues in the socket
    // even if the loop has not started yet.
    if (!config.readyFile.empty() && !WriteFileAtomically(config.readyFile, ready + "\n", 0644, &error)) {
        std::fprintf(stderr, "camsim: %s\n", error.c_str());
        return 1;
    }
    log.Line(ready);
    std::printf("ready\n");
    // Output to a pipe is buffered in blocks, so without the flush a waiting parent process would
    // not see the line.
    std::fflush(stdout);

    std::vector<unsigned char> buffer(RECEIVE_CAPACITY);
    int status = 0;
    while (!g_bStop) {
        if (g_bDump) {
            g_bDump = 0;
            run.WriteDump();
            log.Line("dump written on request");
        }
        pollfd waiter = {socket.GetDescriptor(), POLLIN, 0};
        // ppoll swaps the signal mask and starts waiting in one step. A signal that arrives after
        // the flags were tested stays pending and ends the wait with EINTR, and the loop then
        // tests them again. Unblocking the signals separately would leave a gap in which the
        // process could go to sleep with a stop already noted.
        int n = ppoll(&waiter, 1, nullptr, &waiting);
        if (n < 0 && errno != EINTR) {
            log.Line(std::string("poll failed: ") + std::strerror(errno));
            status = 1;
            break;
        }
        if (n > 0 && !run.HandleWaitingFrames(buffer.data())) {
            status = 1;
            break;
        }
        capture.Flush();
        // A stop that arrived during a burst is still pending; the next
        // ppoll takes it.
    }
    // Written after an error too, so the dump shows the state in which the run ended.
    run.WriteDump();
    log.Line(status == 0 ? "stopped" : "stopped after an error");
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    SimConfig config;
    std::string error;
    if (!ParseCommandLine(argc, argv, &config, &error)) {
        std::fprintf(stderr, "camsim: %s\n%s", error.c_str(), USAGE_TEXT);
        // Status 2 sets a wrong command line apart from the failures Run reports with 1.
        return 2;
    }
    if (config.bHelp) {
        std::fputs(USAGE_TEXT, stdout);
        return 0;
    }
    return Run(config);
}
