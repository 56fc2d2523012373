// The PPPoE password of a plan read from standard input is asked for on the
// terminal itself, with echo off; with no terminal at all the plan is
// refused naming the other ways to give it. Each run is a child process in
// a session of its own: with a pseudo-terminal as its controlling terminal,
// or with none, whatever terminal the tests themselves run on.
#include "fakesegment.h"

#include "console.h"
#include "recordtexts.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char TYPED[] = "Typed-On-The-Tty-7";

// What the child saw and did.
struct SessionRun {
    bool bFinished = false;  // the child ended within the bound
    int nExit = -1;          // apply's exit code
    int nSets = -1;          // sets the cameras applied
    int nNotDiscovery = -1;  // frames sent that were no discovery
    std::string password;    // camera 0's password afterwards
    std::string output;      // apply's standard output and error
    std::string terminal;    // everything the terminal showed
};

// Camera 0 switches to PPPoE: its line needs the password.
SimSegment DialSite()
{
    SimSegment cameras = TestSegment(3);
    CameraRecord& target = cameras.cameras[0].record;
    target.currentStatus = STATUS_ETHERNET_DHCP;
    std::memset(target.userName, 0, sizeof(target.userName));
    std::memset(target.password, 0, sizeof(target.password));
    return cameras;
}

void WriteAll(int fd, const std::string& text)
{
    size_t nDone = 0;
    while (nDone < text.size()) {
        ssize_t n = write(fd, text.data() + nDone, text.size() - nDone);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        nDone += static_cast<size_t>(n);
    }
}

// The child: apply - over a fake segment, the plan on its standard input
// stream and the real prompt; its findings go to fdResult.
[[noreturn]] void RunChild(const SimSegment& cameras, const std::string& plan, int fdResult)
{
    CFakeSegment segment(cameras, SimBehaviour());
    FakeRun run(segment);
    std::istringstream in(plan);
    run.env.pIn = &in;
    run.env.promptHidden = PromptHidden;
    // Ctrl+C as in the program: a stop request once the adapter is open.
    run.env.installStop = InstallStopHandler;
    run.env.stop = StopRequested;
    run.env.stopExitCode = StopExitCode;
    int code = run.Run({"apply", "-", "--wait", "200", "--timeout", "20"});
    int nNotDiscovery = static_cast<int>(segment.Sent().size()) - segment.SentWithOpcode(OP_DISCOVER);
    std::string result = std::to_string(code) + "\n" + std::to_string(segment.Simulator().GetAppliedSets()) + "\n" +
                         std::to_string(nNotDiscovery) + "\n" +
                         segment.Simulator().GetSegment().cameras[0].record.password + "\n" + run.out.str() +
                         run.err.str();
    WriteAll(fdResult, result);
    close(fdResult);
    _exit(0);
}

// Runs the child with a pseudo-terminal (bTerminal) or none. At the first
// sight of the prompt on the terminal, typed is typed there.
SessionRun RunInSession(const SimSegment& cameras, const std::string& plan, bool bTerminal, const std::string& typed)
{
    SessionRun run;
    int master = -1;
    std::string slaveName;
    if (bTerminal) {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname(master) == nullptr) {
            ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
            return run;
        }
        slaveName = ptsname(master);
    }
    int result[2];
    if (pipe(result) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return run;
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(result[0]);
        setsid();  // no controlling terminal from here on
        if (bTerminal) {
            close(master);
            // The first terminal a session leader opens becomes its own.
            if (open(slaveName.c_str(), O_RDWR) < 0)
                _exit(99);
        }
        // Nothing on the process's own standard input: a prompt that read it
        // would get end of input, not the password.
        int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, STDIN_FILENO);
        RunChild(cameras, plan, result[1]);
    }
    close(result[1]);
    std::string said;
    bool bTyped = false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool bResultOpen = true, bTerminalOpen = bTerminal;
    while ((bResultOpen || bTerminalOpen) && std::chrono::steady_clock::now() < deadline) {
        pollfd fds[2] = {{result[0], POLLIN, 0}, {master, POLLIN, 0}};
        if (!bResultOpen)
            fds[0].fd = -1;
        if (!bTerminalOpen)
            fds[1].fd = -1;
        if (poll(fds, 2, 500) < 0 && errno != EINTR)
            break;
        char buffer[4096];
        if (bResultOpen && (fds[0].revents & (POLLIN | POLLHUP)) != 0) {
            ssize_t n = read(result[0], buffer, sizeof(buffer));
            if (n > 0)
                said.append(buffer, static_cast<size_t>(n));
            else
                bResultOpen = false;
        }
        if (bTerminalOpen && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            ssize_t n = read(master, buffer, sizeof(buffer));
            if (n > 0)
                run.terminal.append(buffer, static_cast<size_t>(n));
            else
                bTerminalOpen = false;  // EIO: the child's side is closed
            if (!bTyped && run.terminal.find("PPPoE password: ") != std::string::npos) {
                WriteAll(master, typed);
                bTyped = true;
            }
        }
        // The result is whole once its pipe closes; a terminal whose child
        // has gone may stay readable only as an error.
        if (!bResultOpen)
            break;
    }
    // What the terminal still holds (an echo would be there by now).
    if (bTerminalOpen) {
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        char buffer[4096];
        ssize_t n;
        while ((n = read(master, buffer, sizeof(buffer))) > 0)
            run.terminal.append(buffer, static_cast<size_t>(n));
    }
    int status = 0;
    if (bResultOpen) {
        if (waitpid(pid, &status, WNOHANG) == 0)
            kill(pid, SIGKILL);
    }
    waitpid(pid, &status, 0);
    close(result[0]);
    if (master >= 0)
        close(master);
    run.bFinished = !bResultOpen && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::istringstream lines(said);
    std::string exitText, setsText, otherText;
    if (std::getline(lines, exitText) && std::getline(lines, setsText) && std::getline(lines, otherText) &&
        std::getline(lines, run.password)) {
        run.nExit = std::atoi(exitText.c_str());
        run.nSets = std::atoi(setsText.c_str());
        run.nNotDiscovery = std::atoi(otherText.c_str());
        run.output = said.substr(static_cast<size_t>(lines.tellg()));
    }
    return run;
}

std::string DialPlan(const SimSegment& cameras)
{
    return "mac,mode,pppoe_user\n" + FormatMacColons(cameras.cameras[0].record.mac) + ",pppoe,dialer7\n";
}

TEST(PromptOnTheTerminal, APlanFromStandardInputAsksThereWithEchoOff)
{
    SimSegment cameras = DialSite();
    SessionRun run = RunInSession(cameras, DialPlan(cameras), true, std::string(TYPED) + "\n");
    ASSERT_TRUE(run.bFinished) << run.terminal;
    EXPECT_EQ(run.nExit, 0) << run.output;
    EXPECT_EQ(run.nSets, 1);
    EXPECT_EQ(run.password, TYPED);
    // Asked once, on the terminal; what was typed never came back.
    size_t nPrompt = run.terminal.find("PPPoE password: ");
    ASSERT_NE(nPrompt, std::string::npos) << run.terminal;
    EXPECT_EQ(run.terminal.find("PPPoE password: ", nPrompt + 1), std::string::npos) << run.terminal;
    EXPECT_EQ(run.terminal.find(TYPED), std::string::npos) << run.terminal;
    EXPECT_EQ(run.output.find(TYPED), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("PPPoE password: "), std::string::npos) << run.output;
}

// A prompt that ends with nothing typed sends nothing: Ctrl+D refuses the
// plan, Ctrl+C stops it as a stop does anywhere else (every line not sent).
struct EndCase {
    const char* pszName;
    const char* pszTyped;
    int nExit;
    const char* pszSaid;
    const char* pszNotSaid;
};

class PromptEnds : public ::testing::TestWithParam<EndCase> {};

TEST_P(PromptEnds, WithNothingSent)
{
    const EndCase& c = GetParam();
    SimSegment cameras = DialSite();
    SessionRun run = RunInSession(cameras, DialPlan(cameras), true, c.pszTyped);
    ASSERT_TRUE(run.bFinished) << run.terminal;
    EXPECT_EQ(run.nExit, c.nExit) << run.output;
    EXPECT_EQ(run.nSets, 0);
    EXPECT_EQ(run.nNotDiscovery, 0);
    EXPECT_NE(run.output.find(c.pszSaid), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(c.pszNotSaid), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    PromptOnTheTerminal, PromptEnds,
    ::testing::Values(EndCase{"CtrlD", "\x04", 2, "no PPPoE password was typed (the prompt ended); nothing was sent",
                              "stopped before it was sent"},
                      EndCase{"CtrlC", "\x03", 130, "stopped before it was sent", "no PPPoE password was typed"}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.pszName); });

TEST(PromptOnTheTerminal, WithoutATerminalThePlanIsRefusedNamingTheOtherWays)
{
    SimSegment cameras = DialSite();
    SessionRun run = RunInSession(cameras, DialPlan(cameras), false, std::string());
    ASSERT_TRUE(run.bFinished);
    EXPECT_EQ(run.nExit, 2) << run.output;
    EXPECT_EQ(run.nSets, 0);
    EXPECT_EQ(run.nNotDiscovery, 0);
    EXPECT_EQ(run.password, "");
    EXPECT_NE(run.output.find("kestrova-cli: PPPoE needs a password (standard input, line 2) and there is no "
                              "terminal to ask for it: give --pppoe-password-file FILE (its first line) or set "
                              "KESTROVA_PPPOE_PASSWORD; nothing was sent"),
              std::string::npos)
        << run.output;
}

}  // namespace
