// Terminal and stop request on Linux.
#include "console.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <poll.h>
#include <termios.h>
#include <cstdlib>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t g_nStopSignal = 0;

void OnStopSignal(int nSignal) { g_nStopSignal = nSignal; }

// While the prompt has echo off: a signal must not leave the terminal so.
volatile sig_atomic_t g_nPromptSignal = 0;
void OnPromptSignal(int nSignal) { g_nPromptSignal = nSignal; }

}  // namespace

bool IsStderrTerminal() { return isatty(STDERR_FILENO) == 1; }
bool IsStdoutTerminal() { return isatty(STDOUT_FILENO) == 1; }
bool IsStdinTerminal() { return isatty(STDIN_FILENO) == 1; }

int StdoutColumns()
{
    winsize size;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

bool IsStdoutJournal()
{
    // systemd sets "DEVICE:INODE" of the stream it connected; a variable
    // inherited by a program whose output went elsewhere does not match.
    const char* pszStream = std::getenv("JOURNAL_STREAM");
    unsigned long long device = 0, inode = 0;
    struct stat info;
    if (pszStream == nullptr || std::sscanf(pszStream, "%llu:%llu", &device, &inode) != 2 ||
        fstat(STDOUT_FILENO, &info) != 0)
        return false;
    return static_cast<unsigned long long>(info.st_dev) == device && static_cast<unsigned long long>(info.st_ino) == inode;
}

bool PromptHidden(const char* pszPrompt, std::string* pLine)
{
    if (!IsStdinTerminal())
        return false;
    termios saved;
    if (tcgetattr(STDIN_FILENO, &saved) != 0)
        return false;
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // Ctrl+C at the prompt interrupts the read (no SA_RESTART); echo comes
    // back on before the signal takes its usual course.
    struct sigaction action, savedInt, savedTerm;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = OnPromptSignal;
    g_nPromptSignal = 0;
    sigaction(SIGINT, &action, &savedInt);
    sigaction(SIGTERM, &action, &savedTerm);
    std::fputs(pszPrompt, stderr);
    std::fflush(stderr);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    bool bRead = g_nPromptSignal == 0 && static_cast<bool>(std::getline(std::cin, *pLine));
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fputs("\n", stderr);
    sigaction(SIGINT, &savedInt, nullptr);
    sigaction(SIGTERM, &savedTerm, nullptr);
    if (g_nPromptSignal != 0) {
        pLine->clear();
        raise(g_nPromptSignal);
        return false;
    }
    return bRead;
}

void InstallStopHandler()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    // No SA_RESTART: a wait in progress returns at once.
    action.sa_handler = OnStopSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool StopRequested() { return g_nStopSignal != 0; }

int StopExitCode()
{
    return g_nStopSignal == 0 ? 0 : 128 + static_cast<int>(g_nStopSignal);
}

void EndByStopSignal()
{
    int nSignal = g_nStopSignal;
    if (nSignal == 0)
        return;
    std::fflush(nullptr);
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = SIG_DFL;
    sigaction(nSignal, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, nSignal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(nSignal);
}

bool OutputClosed()
{
    // The write end of a pipe reports an error once its reader is gone.
    pollfd out = {STDOUT_FILENO, 0, 0};
    return poll(&out, 1, 0) == 1 && (out.revents & (POLLERR | POLLHUP)) != 0;
}
