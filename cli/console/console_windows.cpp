// Console and stop request on Windows.
#include <windows.h>

#include "console.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

std::atomic<int> g_nStopCode{0};
// Whether Ctrl+C stops the command (InstallStopHandler) or ends the process.
std::atomic<bool> g_bStopHandler{false};
// Ctrl+C or Ctrl+Break while a prompt reads, with echo off.
std::atomic<bool> g_bPromptInterrupted{false};
// The console input a prompt reads from, while it reads.
std::mutex g_promptInputLock;
HANDLE g_hPromptInput = nullptr;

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

// Ahead of any other handler while a prompt reads: the read ends, and the
// prompt sets the console back before the interrupt takes effect.
BOOL WINAPI OnPromptControl(DWORD dwType)
{
    if (dwType == CTRL_C_EVENT || dwType == CTRL_BREAK_EVENT) {
        g_bPromptInterrupted = true;
        // Windows ends the read by itself; Wine's console goes on reading
        // until the read is cancelled.
        std::lock_guard<std::mutex> lock(g_promptInputLock);
        if (g_hPromptInput != nullptr)
            CancelIoEx(g_hPromptInput, nullptr);
        return TRUE;
    }
    return FALSE;
}

// The interrupt reaches the prompt on a thread of its own, possibly after
// the read has returned: a read that ended without a line waits for it a
// little.
bool PromptWasInterrupted(bool bNoLine)
{
    for (int i = 0; i < 100 && bNoLine && !g_bPromptInterrupted; ++i)
        Sleep(10);
    return g_bPromptInterrupted;
}

bool IsConsole(DWORD nStdHandle)
{
    DWORD dwMode = 0;
    return GetConsoleMode(GetStdHandle(nStdHandle), &dwMode) != 0;
}

}  // namespace

bool IsStderrTerminal() { return IsConsole(STD_ERROR_HANDLE); }
bool IsStdoutTerminal() { return IsConsole(STD_OUTPUT_HANDLE); }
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

PromptOutcome PromptHidden(const char* pszPrompt, std::string* pLine)
{
    pLine->clear();
    // The console itself, whatever standard input is: `apply -` reads its
    // plan there, and the password must not be taken for plan lines.
    HANDLE hInput = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD dwMode = 0;
    if (hInput == INVALID_HANDLE_VALUE)
        return PROMPT_NO_TERMINAL;
    if (!GetConsoleMode(hInput, &dwMode)) {
        CloseHandle(hInput);
        return PROMPT_NO_TERMINAL;
    }
    HANDLE hOutput = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    auto say = [hOutput](const char* pszText) {
        DWORD dwWritten = 0;
        if (hOutput != INVALID_HANDLE_VALUE)
            WriteConsoleA(hOutput, pszText, static_cast<DWORD>(std::strlen(pszText)), &dwWritten, nullptr);
    };
    // Echo is off before the prompt shows, and stays off only as long as it
    // reads: Ctrl+C is the prompt's until the console is set back. The
    // bytes come in the console's code page, as standard input gave them
    // before.
    g_bPromptInterrupted = false;
    {
        std::lock_guard<std::mutex> lock(g_promptInputLock);
        g_hPromptInput = hInput;
    }
    SetConsoleCtrlHandler(OnPromptControl, TRUE);
    SetConsoleMode(hInput, (dwMode | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT) & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    say(pszPrompt);
    char buffer[256];
    bool bTyped = false;
    for (;;) {
        DWORD dwRead = 0;
        // Ctrl+C ends the read with nothing.
        if (!ReadConsoleA(hInput, buffer, sizeof(buffer), &dwRead, nullptr) || dwRead == 0)
            break;
        bTyped = true;
        pLine->append(buffer, dwRead);
        if (pLine->find('\n') != std::string::npos)
            break;
    }
    SecureZeroMemory(buffer, sizeof(buffer));
    SetConsoleMode(hInput, dwMode);
    say("\r\n");
    if (hOutput != INVALID_HANDLE_VALUE)
        CloseHandle(hOutput);
    {
        std::lock_guard<std::mutex> lock(g_promptInputLock);
        g_hPromptInput = nullptr;
    }
    CloseHandle(hInput);
    bool bInterrupted = PromptWasInterrupted(pLine->find('\n') == std::string::npos);
    SetConsoleCtrlHandler(OnPromptControl, FALSE);
    if (bInterrupted) {
        std::fill(pLine->begin(), pLine->end(), '\0');
        pLine->clear();
        // As the interrupt would have done without the prompt: a command
        // that stops on it ends as stopped, any other ends here, before it
        // has sent anything.
        int expected = 0;
        g_nStopCode.compare_exchange_strong(expected, 130);
        if (!g_bStopHandler) {
            std::fflush(nullptr);
            std::exit(130);
        }
        return PROMPT_ENDED;
    }
    size_t nEnd = pLine->find('\n');
    if (nEnd != std::string::npos) {
        std::fill(pLine->begin() + static_cast<long>(nEnd), pLine->end(), '\0');
        pLine->resize(nEnd);
    }
    if (!pLine->empty() && pLine->back() == '\r')
        pLine->pop_back();
    // Ctrl+Z at the start of the line is the console's end of input.
    if (!pLine->empty() && pLine->front() == '\x1a') {
        std::fill(pLine->begin(), pLine->end(), '\0');
        pLine->clear();
        return PROMPT_ENDED;
    }
    return bTyped ? PROMPT_READ : PROMPT_ENDED;
}

void InstallStopHandler()
{
    g_bStopHandler = true;
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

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
