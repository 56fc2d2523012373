// Drives a running Kestrova window from another process. Commands run in
// order, so one Wine start does a whole script:
//
//   kprobe wait-window TITLE MS      wait until a visible top-level window has that title
//   kprobe title                     print the main window's title
//   kprobe status                    print the status bar's text
//   kprobe click ID                  press the push button with that control id
//   kprobe wait-rows ID N MS         wait until list view ID has at least N rows
//   kprobe find BUTTON LIST MS       press BUTTON until list view LIST shows a row, as a
//                                    user does whose first press came before the adapter was ready
//   kprobe rows ID                   print every row of list view ID, cells separated by " | "
//   kprobe combo ID                  print every item of combo box ID, the selected one marked "*"
//   kprobe select ID N               select item N of combo box ID, as the user does
//   kprobe close                     close the main window
//
// Exit code 0 when every command succeeded, 2 at the first that failed.
#include "windowfind.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

HWND g_hMain = nullptr;

struct FindChild {
    int nId;
    HWND hFound;
};

// A control of the window's dialogs or of the frame itself; the edit inside
// the adapter combo box has an id of its own (1001, like a button), so
// children of other controls do not count.
bool IsControlOf(HWND hWnd)
{
    HWND hParent = GetParent(hWnd);
    return hParent == g_hMain || WindowClassOf(hParent) == "#32770";
}

BOOL CALLBACK FindChildProc(HWND hWnd, LPARAM lParam)
{
    FindChild* pFind = reinterpret_cast<FindChild*>(lParam);
    if (GetDlgCtrlID(hWnd) == pFind->nId && IsControlOf(hWnd)) {
        pFind->hFound = hWnd;
        return FALSE;
    }
    return TRUE;
}

HWND Control(int nId)
{
    FindChild find = {nId, nullptr};
    if (g_hMain != nullptr)
        EnumChildWindows(g_hMain, FindChildProc, reinterpret_cast<LPARAM>(&find));
    return find.hFound;
}

// Reads one list-view cell of a window in another process: the LVITEM and
// its text buffer must live in that process.
class CRemoteCellReader {
public:
    explicit CRemoteCellReader(HWND hList) : m_hList(hList)
    {
        DWORD dwPid = 0;
        GetWindowThreadProcessId(hList, &dwPid);
        m_hProcess = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, dwPid);
        if (m_hProcess != nullptr)
            m_pRemote = static_cast<char*>(
                VirtualAllocEx(m_hProcess, nullptr, sizeof(LVITEMA) + TEXT_SIZE, MEM_COMMIT, PAGE_READWRITE));
    }
    ~CRemoteCellReader()
    {
        if (m_pRemote != nullptr)
            VirtualFreeEx(m_hProcess, m_pRemote, 0, MEM_RELEASE);
        if (m_hProcess != nullptr)
            CloseHandle(m_hProcess);
    }
    bool Ok() const { return m_pRemote != nullptr; }

    std::string Cell(int iItem, int iSubItem)
    {
        LVITEMA item;
        std::memset(&item, 0, sizeof(item));
        item.iSubItem = iSubItem;
        item.cchTextMax = TEXT_SIZE;
        item.pszText = m_pRemote + sizeof(LVITEMA);
        SIZE_T n = 0;
        WriteProcessMemory(m_hProcess, m_pRemote, &item, sizeof(item), &n);
        SendMessageA(m_hList, LVM_GETITEMTEXTA, static_cast<WPARAM>(iItem), reinterpret_cast<LPARAM>(m_pRemote));
        char szText[TEXT_SIZE + 1] = {};
        ReadProcessMemory(m_hProcess, m_pRemote + sizeof(LVITEMA), szText, TEXT_SIZE, &n);
        return szText;
    }

private:
    static const int TEXT_SIZE = 260;
    HWND m_hList;
    HANDLE m_hProcess = nullptr;
    char* m_pRemote = nullptr;
};

int Columns(HWND hList)
{
    HWND hHeader = reinterpret_cast<HWND>(SendMessageA(hList, LVM_GETHEADER, 0, 0));
    return hHeader != nullptr ? static_cast<int>(SendMessageA(hHeader, HDM_GETITEMCOUNT, 0, 0)) : 1;
}

bool PrintRows(int nId)
{
    HWND hList = Control(nId);
    if (hList == nullptr)
        return false;
    CRemoteCellReader reader(hList);
    if (!reader.Ok())
        return false;
    int nRows = static_cast<int>(SendMessageA(hList, LVM_GETITEMCOUNT, 0, 0));
    int nColumns = Columns(hList);
    for (int i = 0; i < nRows; ++i) {
        std::string line;
        for (int c = 0; c < nColumns; ++c) {
            if (c > 0)
                line += " | ";
            line += reader.Cell(i, c);
        }
        std::printf("%s\n", line.c_str());
    }
    return true;
}

// What a button tells its dialog when the user clicks it. (BM_CLICK sent
// from another process does not always get through the button's own mouse
// handling, which wants the capture.)
bool Press(HWND hButton)
{
    return hButton != nullptr &&
           PostMessageA(GetParent(hButton), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hButton), BN_CLICKED),
                        reinterpret_cast<LPARAM>(hButton));
}

bool WaitRows(int nId, int nRows, DWORD dwTimeout)
{
    DWORD dwStart = GetTickCount();
    for (;;) {
        HWND hList = Control(nId);
        if (hList != nullptr && SendMessageA(hList, LVM_GETITEMCOUNT, 0, 0) >= nRows)
            return true;
        if (GetTickCount() - dwStart > dwTimeout)
            return false;
        Sleep(50);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        std::string cmd = argv[i];
        bool ok = false;
        auto arg = [&](int k) -> const char* { return i + k < argc ? argv[i + k] : ""; };
        if (cmd == "wait-window") {
            g_hMain = WaitForTopWindow(arg(1), static_cast<DWORD>(std::atoi(arg(2))));
            ok = g_hMain != nullptr;
            i += 2;
        } else if (cmd == "title" && g_hMain != nullptr) {
            char sz[256] = {};
            GetWindowTextA(g_hMain, sz, sizeof(sz));
            std::printf("%s\n", sz);
            ok = true;
        } else if (cmd == "status") {
            HWND hStatus = Control(59393);
            if (hStatus != nullptr) {
                char sz[256] = {};
                SendMessageA(hStatus, WM_GETTEXT, sizeof(sz), reinterpret_cast<LPARAM>(sz));
                std::printf("%s\n", sz);
                ok = true;
            }
        } else if (cmd == "click") {
            HWND hButton = Control(std::atoi(arg(1)));
            ok = Press(hButton);
            i += 1;
        } else if (cmd == "wait-rows") {
            ok = WaitRows(std::atoi(arg(1)), std::atoi(arg(2)), static_cast<DWORD>(std::atoi(arg(3))));
            i += 3;
        } else if (cmd == "find") {
            HWND hButton = Control(std::atoi(arg(1)));
            int nList = std::atoi(arg(2));
            DWORD dwTimeout = static_cast<DWORD>(std::atoi(arg(3)));
            DWORD dwStart = GetTickCount();
            while (hButton != nullptr && !ok && GetTickCount() - dwStart < dwTimeout) {
                Press(hButton);
                ok = WaitRows(nList, 1, 2000);
            }
            i += 3;
        } else if (cmd == "rows") {
            ok = PrintRows(std::atoi(arg(1)));
            i += 1;
        } else if (cmd == "combo") {
            HWND hCombo = Control(std::atoi(arg(1)));
            if (hCombo != nullptr) {
                int nCount = static_cast<int>(SendMessageA(hCombo, CB_GETCOUNT, 0, 0));
                int nSel = static_cast<int>(SendMessageA(hCombo, CB_GETCURSEL, 0, 0));
                for (int k = 0; k < nCount; ++k) {
                    // The system marshals CB_GETLBTEXT across processes; the
                    // wide form comes back whole however the combo was made.
                    wchar_t wsz[512] = {};
                    char sz[1024] = {};
                    if (SendMessageW(hCombo, CB_GETLBTEXTLEN, static_cast<WPARAM>(k), 0) < 511)
                        SendMessageW(hCombo, CB_GETLBTEXT, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(wsz));
                    WideCharToMultiByte(CP_ACP, 0, wsz, -1, sz, sizeof(sz), nullptr, nullptr);
                    std::printf("%s%s\n", k == nSel ? "* " : "  ", sz);
                }
                ok = true;
            }
            i += 1;
        } else if (cmd == "select") {
            HWND hCombo = Control(std::atoi(arg(1)));
            if (hCombo != nullptr) {
                int nItem = std::atoi(arg(2));
                ok = SendMessageA(hCombo, CB_SETCURSEL, static_cast<WPARAM>(nItem), 0) == nItem;
                // The owner learns of a user's choice through CBN_SELCHANGE.
                HWND hOwner = GetParent(hCombo);
                PostMessageA(hOwner, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hCombo), CBN_SELCHANGE),
                             reinterpret_cast<LPARAM>(hCombo));
            }
            i += 2;
        } else if (cmd == "close" && g_hMain != nullptr) {
            ok = PostMessageA(g_hMain, WM_CLOSE, 0, 0);
        }
        std::fflush(stdout);
        if (!ok) {
            std::fprintf(stderr, "kprobe: %s failed\n", cmd.c_str());
            return 2;
        }
    }
    return 0;
}
