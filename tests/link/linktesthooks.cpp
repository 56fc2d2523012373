/*
 * Replaces three entries of the program's own import table so that tests can record trace lines,
 * make event creation fail on demand and count extended waits. InstallLinkTestHooks saves each
 * original address, and the replacements pass their calls on through it. Traces and the event
 * countdown each have their own lock, since the code under test calls from several threads. Only
 * calls that go through this program's import table are caught; other modules keep their own.
 */
#include "linktesthooks.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

typedef void(WINAPI* PFN_OUTPUT)(LPCSTR);
typedef HANDLE(WINAPI* PFN_CREATE_EVENT)(LPSECURITY_ATTRIBUTES, BOOL, BOOL, LPCSTR);
typedef DWORD(WINAPI* PFN_WAIT_EX)(HANDLE, DWORD, BOOL);

PFN_OUTPUT s_pfnOutput = nullptr;
PFN_CREATE_EVENT s_pfnCreateEvent = nullptr;
PFN_WAIT_EX s_pfnWaitEx = nullptr;

std::mutex s_traceLock;
std::vector<std::string> s_trace;

std::mutex s_eventLock;
int s_nEventSucceed = 0;
int s_nEventFail = 0;

std::atomic<long> s_nExWaits{0};

void WINAPI CapturedOutput(LPCSTR pszText)
{
    {
        std::lock_guard<std::mutex> guard(s_traceLock);
        s_trace.push_back(pszText != nullptr ? pszText : "");
    }
    // Passed on after the lock is released, so that a slow debugger does not hold up threads that
    // read the trace.
    s_pfnOutput(pszText);
}

HANDLE WINAPI FaultyCreateEvent(LPSECURITY_ATTRIBUTES pAttributes, BOOL bManual, BOOL bInitial, LPCSTR pszName)
{
    {
        std::lock_guard<std::mutex> guard(s_eventLock);
        // The successes are used up before the failures: after FailEventCreation(2, 1) the first
        // two calls work, the third returns null with ERROR_NOT_ENOUGH_MEMORY, and the fourth
        // works again.
        if (s_nEventSucceed > 0) {
            --s_nEventSucceed;
        } else if (s_nEventFail > 0) {
            --s_nEventFail;
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }
    return s_pfnCreateEvent(pAttributes, bManual, bInitial, pszName);
}

DWORD WINAPI CountedWaitEx(HANDLE hObject, DWORD nMilliseconds, BOOL bAlertable)
{
    ++s_nExWaits;
    return s_pfnWaitEx(hObject, nMilliseconds, bAlertable);
}

// The import address slot of a function in this program's own import table.
void** FindImportSlot(const char* pszFunction)
{
    BYTE* pBase = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
    auto* pDos = reinterpret_cast<IMAGE_DOS_HEADER*>(pBase);
    auto* pNt = reinterpret_cast<IMAGE_NT_HEADERS*>(pBase + pDos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = pNt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (dir.VirtualAddress == 0)
        return nullptr;
    for (auto* pImport = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(pBase + dir.VirtualAddress); pImport->Name != 0;
         ++pImport) {
        // Without the separate name table the names cannot be looked up, because the loader has
        // overwritten the other table with addresses.
        if (pImport->OriginalFirstThunk == 0)
            continue;
        auto* pNames = reinterpret_cast<IMAGE_THUNK_DATA*>(pBase + pImport->OriginalFirstThunk);
        auto* pSlots = reinterpret_cast<IMAGE_THUNK_DATA*>(pBase + pImport->FirstThunk);
        // The two tables run in parallel: entry n of the first names the function whose address is
        // in entry n of the second.
        for (; pNames->u1.AddressOfData != 0; ++pNames, ++pSlots) {
            // An import by ordinal has no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL(pNames->u1.Ordinal))
                continue;
            auto* pByName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(pBase + pNames->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(pByName->Name), pszFunction) == 0)
                return reinterpret_cast<void**>(&pSlots->u1.Function);
        }
    }
    return nullptr;
}

// The import table is normally write-protected, so the page is opened for the write and then gets
// its old protection back. The original address is stored before the slot changes, so a
// replacement that is called at once already has somewhere to forward to.
template <typename T>
bool Patch(const char* pszFunction, T pfnReplacement, T* ppfnOriginal)
{
    void** ppSlot = FindImportSlot(pszFunction);
    if (ppSlot == nullptr)
        return false;
    DWORD dwOld = 0;
    if (!VirtualProtect(ppSlot, sizeof(void*), PAGE_READWRITE, &dwOld))
        return false;
    *ppfnOriginal = reinterpret_cast<T>(*ppSlot);
    *ppSlot = reinterpret_cast<void*>(pfnReplacement);
    VirtualProtect(ppSlot, sizeof(void*), dwOld, &dwOld);
    return true;
}

}  // namespace

bool InstallLinkTestHooks()
{
    // Stops at the first function the program does not import, leaving the earlier hooks in place;
    // the caller must treat false as fatal.
    return Patch("OutputDebugStringA", &CapturedOutput, &s_pfnOutput) &&
           Patch("CreateEventA", &FaultyCreateEvent, &s_pfnCreateEvent) &&
           Patch("WaitForSingleObjectEx", &CountedWaitEx, &s_pfnWaitEx);
}

std::vector<std::string> TraceLines()
{
    std::lock_guard<std::mutex> guard(s_traceLock);
    return s_trace;
}

void ClearTrace()
{
    std::lock_guard<std::mutex> guard(s_traceLock);
    s_trace.clear();
}

int CountTrace(const std::string& line)
{
    int n = 0;
    // Works on a copy of the lines, so the trace lock is not held while comparing. The whole
    // string must match, including its line break.
    for (const std::string& text : TraceLines())
        n += text == line ? 1 : 0;
    return n;
}

int CountTracePrefix(const std::string& prefix)
{
    int n = 0;
    for (const std::string& text : TraceLines())
        n += text.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    return n;
}

bool WaitForTrace(const std::string& line, DWORD nMilliseconds)
{
    return WaitUntil([&] { return CountTrace(line) > 0; }, nMilliseconds);
}

void FailEventCreation(int nSucceed, int nFail)
{
    std::lock_guard<std::mutex> guard(s_eventLock);
    s_nEventSucceed = nSucceed;
    s_nEventFail = nFail;
}

void ClearEventFailures()
{
    FailEventCreation(0, 0);
}

long CountExWaits()
{
    return s_nExWaits;
}

bool WaitUntil(const std::function<bool()>& condition, DWORD nMilliseconds)
{
    ULONGLONG nEnd = GetTickCount64() + nMilliseconds;
    for (;;) {
        // Tested before the clock, so the condition is evaluated at least once even with a time of
        // 0. The time bounds the polling, not a condition that itself blocks.
        if (condition())
            return true;
        if (GetTickCount64() >= nEnd)
            return false;
        Sleep(5);
    }
}
