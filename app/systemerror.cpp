/*
 * Fetches the system's message for an error number, trims its end and sets the number in front.
 */
#include "systemerror.h"

#include <cstdio>

std::string SystemErrorText(DWORD dwError, bool bInSentence)
{
    char szReason[256] = "";
    DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, dwError, 0,
                               szReason, sizeof(szReason), nullptr);
    // System messages usually end in CR LF; if trimming leaves nothing, n is 0 and the colon below
    // goes too.
    while (n > 0 && (szReason[n - 1] == '\n' || szReason[n - 1] == '\r' || szReason[n - 1] == ' ' ||
                     (bInSentence && szReason[n - 1] == '.')))
        szReason[--n] = '\0';
    char szError[320];
    std::snprintf(szError, sizeof(szError), "Error %lu%s%s", static_cast<unsigned long>(dwError), n > 0 ? ": " : "",
                  szReason);
    return szError;
}
