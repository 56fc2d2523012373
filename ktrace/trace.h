// Debug trace output and debug-only assertions. Trace lines go to the
// debugger (OutputDebugStringA); they are never shown to the user and never
// carry passwords or keys.
#pragma once

// Formats printf-style into at most 511 characters and writes the result to
// the debugger's output, when anyone reads it (KTraceEnabled).
void KTrace(const char* pszFormat, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Whether anyone reads trace lines now: a debugger, Wine's debugstr channel
// (WINEDEBUG), a system-wide trace monitor, or a listener in the process
// that took over OutputDebugStringA. KTrace writes nothing otherwise; callers
// that format a line in pieces of their own ask first.
bool KTraceEnabled();

// Whether Wine, given this WINEDEBUG setting, writes the text handed to
// OutputDebugStringA to its standard error (the "debugstr" channel).
bool WineDebugWritesStrings(const char* pszSetting);

// Reports a failed assertion with its expression text, file and line.
void KAssertFailed(const char* pszExpression, const char* pszFile, int nLine);

#ifdef NDEBUG
#define KASSERT(expr) ((void)0)
#else
#define KASSERT(expr) ((expr) ? (void)0 : KAssertFailed(#expr, __FILE__, __LINE__))
#endif
