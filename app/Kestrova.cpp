// Entry point: COM and the common controls, the application module, the main
// window and its message loop.
#include "mainfrm.h"
#include "messageloop.h"
#include "packetdrivercheck.h"
#include "systemdll.h"
#include "trace.h"

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

namespace {

int Run(int nCmdShow)
{
    CMessageLoop theLoop;
    g_appModule.AddMessageLoop(&theLoop);

    CMainFrame* pFrame = new CMainFrame;
    if (pFrame->CreateMainWindow() == nullptr) {
        KTrace("Main window creation failed!\n");
        delete pFrame;
        g_appModule.RemoveMessageLoop();
        return 0;
    }
    pFrame->ShowWindow(nCmdShow);
    // Over the window, which runs on either way.
    WarnWhenNoPacketDriver(pFrame->m_hWnd);

    int nResult = theLoop.Run();

    g_appModule.RemoveMessageLoop();
    delete pFrame;
    return nResult;
}

}  // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int nCmdShow)
{
    // Before anything is loaded at run time: nothing from the program's
    // folder or the current directory (W32N55.dll, imported, is loaded by
    // then, from beside the program as it must be).
    RestrictDllSearchToSystem();

    HRESULT hRes = ::CoInitialize(nullptr);
    KASSERT(((HRESULT)(hRes) >= 0));
    (void)hRes;

    INITCOMMONCONTROLSEX iccx;
    iccx.dwSize = sizeof(iccx);
    iccx.dwICC = ICC_COOL_CLASSES | ICC_BAR_CLASSES;
    BOOL bRet = ::InitCommonControlsEx(&iccx);
    KASSERT(bRet);
    (void)bRet;

    hRes = g_appModule.Init(hInstance);
    KASSERT(((HRESULT)(hRes) >= 0));

    int nRet = Run(nCmdShow);

    g_appModule.Term();
    ::CoUninitialize();
    return nRet;
}
