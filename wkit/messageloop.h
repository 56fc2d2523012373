// The message loop of a user-interface thread, with the hook the application
// shell needs: message filters, offered every message before it is
// translated and dispatched (the last registered first).
#pragma once

#include <windows.h>

#include <vector>

class IMessageLoopFilter {
public:
    // TRUE when the filter consumed the message.
    virtual BOOL PreTranslateMessage(MSG* pMsg) = 0;

protected:
    ~IMessageLoopFilter() = default;
};

class CMessageLoop {
public:
    BOOL AddMessageFilter(IMessageLoopFilter* pFilter);
    BOOL RemoveMessageFilter(IMessageLoopFilter* pFilter);

    // Runs until WM_QUIT and returns its wParam.
    int Run();

    // Offers the message to the filters, the last registered first.
    BOOL PreTranslateMessage(MSG* pMsg);

private:
    std::vector<IMessageLoopFilter*> m_filters;
};

// The process-wide application module: the instance handle and the message
// loops of the user-interface threads, by thread id.
class CAppModule {
public:
    HRESULT Init(HINSTANCE hInstance);
    void Term();


    BOOL AddMessageLoop(CMessageLoop* pLoop);
    BOOL RemoveMessageLoop();
    // The loop registered by the calling thread, or null.
    CMessageLoop* GetMessageLoop(DWORD dwThreadId = ::GetCurrentThreadId()) const;

private:
    struct LOOP_ENTRY {
        DWORD dwThreadId;
        CMessageLoop* pLoop;
    };
    std::vector<LOOP_ENTRY> m_loops;
    mutable CRITICAL_SECTION m_lock;
    bool m_bInitialised = false;
};

extern CAppModule g_appModule;
