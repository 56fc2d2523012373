// Console and stop request on Windows.
#include <windows.h>

#include "console.h"

#include <atomic>
#include <cstdio>
#include <iostream>

namespace {

std::atomic<int> g_nStopCode{0};

BOOL WINAPI OnConsoleControl(DWORD dwType)
{
    if (dwType == CTRL_C_EVENT || dwType == CTRL_BREAK_EVENT || dwType == CTRL_CLOSE_EVENT) {
        // Ctrl+C ends as an interrupt does natively; closing the console as a termination.
        int expected = 0;
        g_nStopCode.compare_exchange_strong(expected, dwType == CTRL_CLOSE_EVENT ? 143 : 130);
        return TRUE;  // the program ends by itself once its wait sees the request
    }
    return FALSE;
}

bool IsConsole(DWORD nStdHandle)
{
    DWORD dwMode = 0;
    return GetConsoleMode(GetStdHandle(nStdHandle), &dwMode) != 0;
}

}  // namespace

bool IsStderrTerminal() { return IsConsole(STD_ERROR_HANDLE); }
bool IsStdoutTerminal() { return IsConsole(STD_OUTPUT_HANDLE); }
bool IsStdinTerminal() { return IsConsole(STD_INPUT_HANDLE); }
bool IsStdoutJournal() { return false; }

int StdoutColumns()
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info))
        return 0;
    int nColumns = info.srWindow.Right - info.srWindow.Left + 1;
    // The console moves to the next line as soon as its last column is
    // written, so a line that fills the window would show a blank line
    // after it: one column is kept free.
    return nColumns > 1 ? nColumns - 1 : 0;
}

bool PromptHidden(const char* pszPrompt, std::string* pLine)
{
    HANDLE hInput = GetStdHandle(STD_INPUT_HANDLE);
    DWORD dwMode = 0;
    if (!GetConsoleMode(hInput, &dwMode))
        return false;
    std::fputs(pszPrompt, stderr);
    std::fflush(stderr);
    SetConsoleMode(hInput, dwMode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    bool bRead = static_cast<bool>(std::getline(std::cin, *pLine));
    SetConsoleMode(hInput, dwMode);
    std::fputs("\n", stderr);
    if (!pLine->empty() && pLine->back() == '\r')
        pLine->pop_back();
    return bRead;
}

void InstallStopHandler() { SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

bool StopRequested() { return g_nStopCode != 0; }

int StopExitCode() { return g_nStopCode; }

void EndByStopSignal()
{
    // A console program has no death by signal: exit code 130 (143) tells.
}

bool OutputClosed()
{
    // Not known without writing: a zero-byte write to a byte-mode pipe can
    // read as end of file at the other end. On Windows watch ends at its
    // next write after the reader has gone.
    return false;
}
