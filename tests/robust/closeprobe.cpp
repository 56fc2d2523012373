// Closes Kestrova's main window in the middle of a flood and measures how
// the process ends.
//
//   robust_close TITLE MAX_EXIT_MS
//
// Waits for the visible window with that title, presses "Find IP Cam",
// waits until the camera list shows a camera (the burst, flood and all, is
// then on its way: the simulator logs a burst only once it has been sent
// whole), closes the window and waits for the process to end. Prints the
// time from the close to the end and the exit code; exit code 0 when the
// process ended with exit code 1 within MAX_EXIT_MS while the burst was
// still going, 1 otherwise. KESTROVA_TEST_SIMLOG names the simulator's log.
#include "simlog.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const int IDC_FIND_CAMERA = 1001;
const int IDC_CAMERA_LIST = 1003;

struct FindChild {
    int nId;
    HWND hFound;
};

// A control of the finder dialog: the edit inside the adapter combo box has
// an id of its own (1001, the same as "Find IP Cam"), so children of other
// controls do not count.
bool IsDialogControl(HWND hWnd)
{
    char szClass[64] = {};
    ::GetClassNameA(::GetParent(hWnd), szClass, sizeof(szClass));
    return std::strcmp(szClass, "#32770") == 0;
}

BOOL CALLBACK FindChildProc(HWND hWnd, LPARAM lParam)
{
    FindChild* pFind = reinterpret_cast<FindChild*>(lParam);
    if (::GetDlgCtrlID(hWnd) == pFind->nId && IsDialogControl(hWnd)) {
        pFind->hFound = hWnd;
        return FALSE;
    }
    return TRUE;
}

HWND Control(HWND hMain, int nId)
{
    FindChild find = {nId, nullptr};
    ::EnumChildWindows(hMain, FindChildProc, reinterpret_cast<LPARAM>(&find));
    return find.hFound;
}

template <typename Pred>
bool WaitFor(Pred pred, DWORD dwTimeoutMs)
{
    DWORD dwStart = ::GetTickCount();
    while (!pred()) {
        if (::GetTickCount() - dwStart > dwTimeoutMs)
            return false;
        ::Sleep(10);
    }
    return true;
}

std::string Env(const char* pszName)
{
    const char* psz = std::getenv(pszName);
    return psz != nullptr ? psz : "";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: robust_close TITLE MAX_EXIT_MS\n");
        return 2;
    }
    const char* pszTitle = argv[1];
    DWORD dwMaxExit = static_cast<DWORD>(std::atoi(argv[2]));
    std::string simLog = Env("KESTROVA_TEST_SIMLOG");

    HWND hMain = nullptr;
    if (!WaitFor([&] {
            hMain = ::FindWindowA(nullptr, pszTitle);
            return hMain != nullptr && ::IsWindowVisible(hMain);
        }, 60000)) {
        std::printf("close: no window \"%s\"\n", pszTitle);
        return 1;
    }
    DWORD dwPid = 0;
    ::GetWindowThreadProcessId(hMain, &dwPid);
    HANDLE hProcess = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, dwPid);
    if (hProcess == nullptr) {
        std::printf("close: cannot open the process\n");
        return 1;
    }

    HWND hList = Control(hMain, IDC_CAMERA_LIST);
    HWND hFind = Control(hMain, IDC_FIND_CAMERA);
    bool bListed = false;
    int nBursts = 0;
    for (int nAttempt = 0; nAttempt < 5 && !bListed; ++nAttempt) {
        nBursts = static_cast<int>(ReadSimBursts(simLog).size());
        ::PostMessageA(hFind, BM_CLICK, 0, 0);
        bListed = WaitFor([&] { return ::SendMessageA(hList, LVM_GETITEMCOUNT, 0, 0) > 0; }, 5000);
        // A request that went out before the worker listened still makes a
        // burst; let it pass before asking again.
        if (!bListed)
            WaitFor([&] { return static_cast<int>(ReadSimBursts(simLog).size()) > nBursts; }, 20000);
    }
    if (!bListed) {
        std::printf("close: no camera was ever listed\n");
        return 1;
    }
    DWORD dwClose = ::GetTickCount();
    ::PostMessageA(hMain, WM_CLOSE, 0, 0);
    bool bDuringBurst = static_cast<int>(ReadSimBursts(simLog).size()) == nBursts;
    DWORD dwWait = ::WaitForSingleObject(hProcess, dwMaxExit + 10000);
    DWORD dwSpent = ::GetTickCount() - dwClose;
    DWORD dwExitCode = 0;
    ::GetExitCodeProcess(hProcess, &dwExitCode);
    ::CloseHandle(hProcess);
    std::printf("close: during_burst=%d ended=%d exit_ms=%lu exit_code=%lu\n", bDuringBurst ? 1 : 0,
                dwWait == WAIT_OBJECT_0 ? 1 : 0, static_cast<unsigned long>(dwSpent),
                static_cast<unsigned long>(dwExitCode));
    bool bOk = bDuringBurst && dwWait == WAIT_OBJECT_0 && dwSpent <= dwMaxExit && dwExitCode == 1;
    return bOk ? 0 : 1;
}
