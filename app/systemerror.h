// The system's words for an error number, as the window shows them.
#pragma once

#include <windows.h>

#include <string>

// "Error 31: A device attached to the system is not functioning." (the
// number alone when the system has no text for it). bInSentence: the text
// stands inside a sentence of the caller's, so its own full stop goes too.
std::string SystemErrorText(DWORD dwError, bool bInSentence = false);
