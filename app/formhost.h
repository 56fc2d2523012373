// What the view offers the settings and wireless forms: how the user is
// told something, the start of a request, and the adapter box's words.
// The forms never include the view; the view is their host.
#pragma once

#include "adapterlist.h"

#include <windows.h>

#include <string>

// What a request that could not leave the machine tells the user, besides
// the adapter and the system's reason.
struct SendFailure {
    const char* pszWhat;     // what could not be sent
    const char* pszOutcome;  // what that means for the cameras
    const char* pszButton;   // the button to press again
};

class IFormHost {
public:
    // A message box of the view (empty title, OK only).
    virtual void ShowMessage(const char* pszText) = 0;
    // A message that may name a character the system code page lacks.
    virtual void ShowWideMessage(const wchar_t* pszText) = 0;
    virtual void OpenWebPage(const char* pszAddress) = 0;
    // Before a request whose answers matter: true when the worker receives
    // on the selected adapter; otherwise the user has been told why and
    // nothing may be sent.
    virtual bool EnsureReceiving() = 0;
    // A new request: the last verification ends and the status bar says
    // "Ready" again.
    virtual void BeginRequest() = 0;
    // Tells the user that a request did not leave the selected adapter, and why.
    virtual void ShowSendFailure(const SendFailure& failure, DWORD dwError) = 0;

protected:
    ~IFormHost() = default;
};

// "[i] label", as the adapter box shows row nIndex of the table ("[i] "
// alone for a row the table does not hold).
std::string AdapterItemText(CAdapterList& adapters, int nIndex);
