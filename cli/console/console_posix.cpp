// Terminal and stop request on Linux.
#include "console.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <termios.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t g_bStop = 0;

void OnStopSignal(int) { g_bStop = 1; }

}  // namespace

bool IsStderrTerminal() { return isatty(STDERR_FILENO) == 1; }
bool IsStdoutTerminal() { return isatty(STDOUT_FILENO) == 1; }
bool IsStdinTerminal() { return isatty(STDIN_FILENO) == 1; }

bool PromptHidden(const char* pszPrompt, std::string* pLine)
{
    if (!IsStdinTerminal())
        return false;
    termios saved;
    if (tcgetattr(STDIN_FILENO, &saved) != 0)
        return false;
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    std::fputs(pszPrompt, stderr);
    std::fflush(stderr);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    bool bRead = static_cast<bool>(std::getline(std::cin, *pLine));
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::fputs("\n", stderr);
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

bool StopRequested() { return g_bStop != 0; }
