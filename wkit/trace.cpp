/*
 * Formats diagnostic text into a fixed stack buffer and hands it to the debugger; a failed
 * assertion is reported the same way and then breaks only if a debugger is attached.
 */
#include "trace.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>

namespace {
const int TRACE_BUFFER_SIZE = 512;  // 511 characters and the terminator
}

void KTrace(const char* pszFormat, ...)
{
    char szBuffer[TRACE_BUFFER_SIZE];
    va_list args;
    va_start(args, pszFormat);
    int n = std::vsnprintf(szBuffer, sizeof(szBuffer), pszFormat, args);
    va_end(args);
    // Negative means a formatting error. A result of 512 or more only means that the text was cut,
    // and it is still terminated.
    if (n < 0)
        return;
    OutputDebugStringA(szBuffer);
}

void KAssertFailed(const char* pszExpression, const char* pszFile, int nLine)
{
    KTrace("%s(%d): Assertion failed: %s\n", pszFile, nLine, pszExpression);
    if (IsDebuggerPresent())
        DebugBreak();
}
