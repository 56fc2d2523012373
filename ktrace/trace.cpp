#include "trace.h"

#include <windows.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Wine writes what OutputDebugStringA is given to its "debugstr" channel, in
// the warn class, when WINEDEBUG turns that on. The items are taken in order
// as Wine takes them: an optional class (err, warn, fixme, trace), + or -,
// and a channel or "all"; a channel once named starts from what "all" said
// until then, and keeps its own setting whatever a later "all" says.
bool WineDebugWritesStrings(const char* pszSetting)
{
    std::string setting = pszSetting != nullptr ? pszSetting : "";
    bool bAllWarn = false;  // Wine's default: errors and fixmes only
    int nChannelWarn = -1;  // -1: "debugstr" not named yet
    char* pszItem = &setting[0];
    while (pszItem != nullptr) {
        char* pszNext = std::strchr(pszItem, ',');
        if (pszNext != nullptr)
            *pszNext++ = '\0';
        char* pszSign = std::strpbrk(pszItem, "+-");
        const char* pszChannel = pszSign != nullptr ? pszSign + 1 : pszItem;
        bool bOn = pszSign == nullptr || *pszSign == '+';
        // A class before the sign limits the item to that class.
        bool bWarn = pszSign == nullptr || pszSign == pszItem ||
                     (pszSign - pszItem == 4 && std::strncmp(pszItem, "warn", 4) == 0);
        if (std::strcmp(pszChannel, "all") == 0) {
            if (bWarn)
                bAllWarn = bOn;
        } else if (std::strcmp(pszChannel, "debugstr") == 0) {
            if (nChannelWarn < 0)
                nChannelWarn = bAllWarn ? 1 : 0;  // a named channel starts from "all"
            if (bWarn)
                nChannelWarn = bOn ? 1 : 0;
        }
        pszItem = pszNext;
    }
    return nChannelWarn >= 0 ? nChannelWarn == 1 : bAllWarn;
}

namespace {

const int TRACE_BUFFER_SIZE = 512;  // 511 characters and the terminator

// How long the answer to "is a system-wide trace monitor running" is kept.
const DWORD MONITOR_RECHECK_MS = 100;

bool WineDebugstrChannelOn()
{
    char szValue[1024];
    DWORD n = ::GetEnvironmentVariableA("WINEDEBUG", szValue, sizeof(szValue));
    if (n == 0)
        return false;
    if (n >= sizeof(szValue))
        return true;  // too long to read: rather trace than lose lines
    return WineDebugWritesStrings(szValue);
}

// A system-wide monitor of the DBWIN protocol (DebugView and the like) keeps
// the DBWIN_BUFFER section; OutputDebugStringA writes into it. Looking the
// section up costs a kernel call, so the answer is kept for a short while: a
// monitor started meanwhile sees the lines from at most that long later.
bool SystemMonitorRunning()
{
    static std::atomic<DWORD> s_dwCheckedAt{0};
    static std::atomic<int> s_nRunning{-1};
    DWORD dwNow = ::GetTickCount();
    int nRunning = s_nRunning.load();
    if (nRunning < 0 || dwNow - s_dwCheckedAt.load() >= MONITOR_RECHECK_MS) {
        HANDLE hSection = ::OpenFileMappingA(FILE_MAP_READ, FALSE, "DBWIN_BUFFER");
        nRunning = hSection != nullptr ? 1 : 0;
        if (hSection != nullptr)
            ::CloseHandle(hSection);
        s_dwCheckedAt = dwNow;
        s_nRunning = nRunning;
    }
    return nRunning == 1;
}

// A listener inside the process that took over this program's import of
// OutputDebugStringA (test doubles and API monitors do) sees every line.
bool OutputIntercepted()
{
    static void* const s_pSystemOutput = reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "OutputDebugStringA"));
    void* pImported = reinterpret_cast<void*>(&::OutputDebugStringA);
    return s_pSystemOutput != nullptr && pImported != s_pSystemOutput;
}

}  // namespace

bool KTraceEnabled()
{
    // Without anyone to read them, formatting and writing the lines only
    // costs time (OutputDebugStringA takes tens of microseconds under Wine
    // even then), and the receive path writes two for every frame.
    static const bool s_bWineChannel = WineDebugstrChannelOn();
    return ::IsDebuggerPresent() || s_bWineChannel || OutputIntercepted() || SystemMonitorRunning();
}

void KTrace(const char* pszFormat, ...)
{
    if (!KTraceEnabled())
        return;
    char szBuffer[TRACE_BUFFER_SIZE];
    va_list args;
    va_start(args, pszFormat);
    int n = std::vsnprintf(szBuffer, sizeof(szBuffer), pszFormat, args);
    va_end(args);
    if (n < 0)
        return;
    OutputDebugStringA(szBuffer);
}

void KAssertFailed(const char* pszExpression, const char* pszFile, int nLine)
{
    // Rare and important: written whoever listens, also to a listener that
    // cannot be seen from here.
    char szBuffer[TRACE_BUFFER_SIZE];
    std::snprintf(szBuffer, sizeof(szBuffer), "%s(%d): Assertion failed: %s\n", pszFile, nLine, pszExpression);
    OutputDebugStringA(szBuffer);
    if (IsDebuggerPresent())
        DebugBreak();
}
