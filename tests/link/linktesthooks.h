// What the link tests watch and break in their own process: the trace lines
// (OutputDebugStringA), event creation (CreateEventA) and the receive loop's
// waits (WaitForSingleObjectEx). Each is caught by rewriting the program's
// own import of that function, so the code under test stays as shipped.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// Installs the hooks; once, before the first test.
bool InstallLinkTestHooks();

// Trace lines written since the last ClearTrace, each as one string.
std::vector<std::string> TraceLines();
void ClearTrace();
int CountTrace(const std::string& line);
int CountTracePrefix(const std::string& prefix);
bool WaitForTrace(const std::string& line, DWORD nMilliseconds);

// The next nSucceed event creations work, the nFail after them fail with
// ERROR_NOT_ENOUGH_MEMORY; then all work again.
void FailEventCreation(int nSucceed, int nFail);
void ClearEventFailures();

// Calls of WaitForSingleObjectEx so far.
long CountExWaits();

// Polls a condition every few milliseconds until it holds or the time is up.
bool WaitUntil(const std::function<bool()>& condition, DWORD nMilliseconds);
