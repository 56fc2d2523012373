// Terminal and stop request on Linux.
#include "console.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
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

void WriteAll(int fd, const char* pszText)
{
    size_t nLeft = std::strlen(pszText);
    while (nLeft > 0) {
        ssize_t n = write(fd, pszText, nLeft);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        pszText += n;
        nLeft -= static_cast<size_t>(n);
    }
}

}  // namespace

bool IsStderrTerminal() { return isatty(STDERR_FILENO) == 1; }
bool IsStdoutTerminal() { return isatty(STDOUT_FILENO) == 1; }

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

PromptOutcome PromptHidden(const char* pszPrompt, std::string* pLine)
{
    pLine->clear();
    // The controlling terminal, whatever standard input is: `apply -` reads
    // its plan there, and the password must not be taken for plan lines.
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return PROMPT_NO_TERMINAL;
    termios saved;
    if (tcgetattr(fd, &saved) != 0) {
        close(fd);
        return PROMPT_NO_TERMINAL;
    }
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
    quiet.c_lflag |= ICANON;
    // Ctrl+C at the prompt interrupts the read (no SA_RESTART); echo comes
    // back on before the signal takes its usual course.
    struct sigaction action, savedInt, savedTerm;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = OnPromptSignal;
    g_nPromptSignal = 0;
    sigaction(SIGINT, &action, &savedInt);
    sigaction(SIGTERM, &action, &savedTerm);
    // Echo is off before the prompt shows: what is typed once it is seen
    // is neither shown nor flushed away.
    tcsetattr(fd, TCSAFLUSH, &quiet);
    WriteAll(fd, pszPrompt);
    // The line is read byte by byte, so that nothing of it is buffered
    // beyond the string (which the caller wipes).
    pLine->reserve(256);
    bool bTyped = false;
    char c = 0;
    while (g_nPromptSignal == 0) {
        ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bTyped = true;
        if (c == '\n')
            break;
        pLine->push_back(c);
    }
    c = 0;
    tcsetattr(fd, TCSAFLUSH, &saved);
    WriteAll(fd, "\n");
    close(fd);
    sigaction(SIGINT, &savedInt, nullptr);
    sigaction(SIGTERM, &savedTerm, nullptr);
    if (g_nPromptSignal != 0) {
        std::fill(pLine->begin(), pLine->end(), '\0');
        pLine->clear();
        raise(g_nPromptSignal);
        return PROMPT_ENDED;
    }
    return bTyped ? PROMPT_READ : PROMPT_ENDED;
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
