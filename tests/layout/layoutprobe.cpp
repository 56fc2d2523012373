// Looks at a running Kestrova window from another process and says whether
// its layout holds at the system's DPI. Commands run in order:
//
//   layoutprobe wait TITLE MS   wait until a visible top-level window has that title
//   layoutprobe warning         print "warning: TEXT" for a message box over it, or "no warning"
//   layoutprobe dismiss         press OK on that message box
//   layoutprobe layout          print the DPI and the sizes; a line "problem: ..." for each
//                               control of the finder view that lies outside the part of
//                               the view the frame shows, crosses another control or a
//                               group box's edge, or whose text does not fit it; the
//                               widths of the list views' columns
//   layoutprobe spoil A B       spoil the layout, so that the checks can be seen to fail:
//                               move control A of the view onto control B and make the
//                               frame half as high
//   layoutprobe close           close the main window
//
// Exit code 0 when every command succeeded, 2 at the first that failed
// (layout: when it found a problem).
#include "windowfind.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

HWND g_hMain = nullptr;

struct Control {
    HWND hWnd;
    int nId;
    std::string strClass;
    std::string strText;
    LONG lStyle;
    RECT rc;  // screen coordinates
};

std::string TextOf(HWND hWnd)
{
    char sz[512] = {};
    // From another process: WM_GETTEXT is marshalled, GetWindowText is not.
    SendMessageTimeoutA(hWnd, WM_GETTEXT, sizeof(sz), reinterpret_cast<LPARAM>(sz), SMTO_ABORTIFHUNG, 5000, nullptr);
    return sz;
}

// A message box over the main window: a top-level dialog of its thread. Once
// a message sent to the main window has been answered, the program has gone
// past its start-up check: a warning is up by then, or there is none.
HWND g_hBox = nullptr;
BOOL CALLBACK FindBoxProc(HWND hWnd, LPARAM)
{
    if (hWnd != g_hMain && WindowClassOf(hWnd) == "#32770" && IsWindowVisible(hWnd)) {
        g_hBox = hWnd;
        return FALSE;
    }
    return TRUE;
}
HWND MessageBoxOver()
{
    DWORD_PTR dwResult = 0;
    SendMessageTimeoutA(g_hMain, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 10000, &dwResult);
    g_hBox = nullptr;
    EnumThreadWindows(GetWindowThreadProcessId(g_hMain, nullptr), FindBoxProc, 0);
    return g_hBox;
}

// The message box's text: its static control (id 0xFFFF).
std::string BoxText(HWND hBox)
{
    HWND hText = GetDlgItem(hBox, 0xFFFF);
    return hText != nullptr ? TextOf(hText) : TextOf(hBox);
}

HWND FindView()
{
    for (HWND hChild = GetWindow(g_hMain, GW_CHILD); hChild != nullptr; hChild = GetWindow(hChild, GW_HWNDNEXT))
        if (WindowClassOf(hChild) == "#32770")
            return hChild;
    return nullptr;
}

bool Inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

bool Overlap(const RECT& a, const RECT& b)
{
    RECT r;
    return IntersectRect(&r, &a, &b) != FALSE;
}

std::string Name(const Control& c)
{
    char sz[600];
    std::snprintf(sz, sizeof(sz), "%s %d \"%s\" (%ld,%ld %ldx%ld)", c.strClass.c_str(), c.nId, c.strText.c_str(),
                  c.rc.left, c.rc.top, c.rc.right - c.rc.left, c.rc.bottom - c.rc.top);
    return sz;
}

std::string WithoutMnemonic(const std::string& str)
{
    std::string out;
    for (size_t i = 0; i < str.size(); ++i) {
        if (str[i] == '&' && i + 1 < str.size())
            ++i;
        out += str[i];
    }
    return out;
}

// The size a control's text takes in its own font, and the room it has:
// push buttons lose their edges, radio buttons their circle and its gap.
bool TextFits(const Control& c, HDC hdc, std::string* pWhy)
{
    bool bButton = c.strClass == "Button";
    bool bStatic = c.strClass == "Static";
    if ((!bButton && !bStatic) || c.strText.empty())
        return true;
    UINT nType = static_cast<UINT>(c.lStyle) & 0x0F;
    if (bButton && nType == BS_GROUPBOX)
        return true;  // a group box's caption is cut by nothing but the box
    if (bStatic && (nType == SS_ICON || nType == SS_BITMAP || (c.lStyle & SS_SUNKEN)))
        return true;
    HFONT hFont = reinterpret_cast<HFONT>(SendMessageA(c.hWnd, WM_GETFONT, 0, 0));
    HGDIOBJ hOld = SelectObject(hdc, hFont != nullptr ? hFont : GetStockObject(DEFAULT_GUI_FONT));
    std::string strText = WithoutMnemonic(c.strText);
    int nWidth = c.rc.right - c.rc.left;
    int nHeight = c.rc.bottom - c.rc.top;
    int nRoom = nWidth;
    if (bButton && (nType == BS_AUTORADIOBUTTON || nType == BS_RADIOBUTTON || nType == BS_AUTOCHECKBOX ||
                    nType == BS_CHECKBOX))
        nRoom -= GetSystemMetrics(SM_CXMENUCHECK) + GetSystemMetrics(SM_CXEDGE);
    else if (bButton)
        nRoom -= 2 * GetSystemMetrics(SM_CXEDGE);
    RECT rcText = {0, 0, nRoom, 0};
    bool bWrap = bStatic && nType != SS_LEFTNOWORDWRAP && !(c.lStyle & SS_ENDELLIPSIS);
    DrawTextA(hdc, strText.c_str(), -1, &rcText, DT_CALCRECT | DT_NOPREFIX | (bWrap ? DT_WORDBREAK : DT_SINGLELINE));
    SelectObject(hdc, hOld);
    bool bFits = rcText.right <= nRoom && rcText.bottom <= nHeight;
    if (!bFits) {
        char sz[128];
        std::snprintf(sz, sizeof(sz), "its text needs %ldx%ld, it has %dx%d", rcText.right, rcText.bottom, nRoom,
                      nHeight);
        *pWhy = sz;
    }
    return bFits;
}

bool Layout()
{
    HWND hView = FindView();
    if (hView == nullptr) {
        std::printf("problem: no finder view\n");
        return false;
    }
    HDC hdcScreen = GetDC(nullptr);
    int nDpi = GetDeviceCaps(hdcScreen, LOGPIXELSY);
    RECT rcFrame, rcView;
    GetWindowRect(g_hMain, &rcFrame);
    GetWindowRect(hView, &rcView);
    std::printf("dpi %d\n", nDpi);
    std::printf("frame %ldx%ld\n", rcFrame.right - rcFrame.left, rcFrame.bottom - rcFrame.top);
    std::printf("view %ldx%ld\n", rcView.right - rcView.left, rcView.bottom - rcView.top);

    // What of the view can be seen: its client area, inside the frame's
    // client area, above the status bar.
    RECT rcShown;
    GetClientRect(hView, &rcShown);
    MapWindowPoints(hView, nullptr, reinterpret_cast<POINT*>(&rcShown), 2);
    RECT rcClient;
    GetClientRect(g_hMain, &rcClient);
    MapWindowPoints(g_hMain, nullptr, reinterpret_cast<POINT*>(&rcClient), 2);
    for (HWND hChild = GetWindow(g_hMain, GW_CHILD); hChild != nullptr; hChild = GetWindow(hChild, GW_HWNDNEXT)) {
        if (hChild != hView && IsWindowVisible(hChild) && WindowClassOf(hChild) == "msctls_statusbar32") {
            RECT rcBar;
            GetWindowRect(hChild, &rcBar);
            if (rcBar.top < rcClient.bottom)
                rcClient.bottom = rcBar.top;
        }
    }
    IntersectRect(&rcShown, &rcShown, &rcClient);

    std::vector<Control> controls;
    for (HWND hChild = GetWindow(hView, GW_CHILD); hChild != nullptr; hChild = GetWindow(hChild, GW_HWNDNEXT)) {
        if (!IsWindowVisible(hChild))
            continue;
        Control c;
        c.hWnd = hChild;
        c.nId = GetDlgCtrlID(hChild);
        c.strClass = WindowClassOf(hChild);
        c.strText = c.strClass == "Button" || c.strClass == "Static" ? TextOf(hChild) : "";
        c.lStyle = GetWindowLongA(hChild, GWL_STYLE);
        GetWindowRect(hChild, &c.rc);
        controls.push_back(c);
    }
    std::printf("controls %zu\n", controls.size());

    int nProblems = 0;
    auto problem = [&](const std::string& str) {
        std::printf("problem: %s\n", str.c_str());
        ++nProblems;
    };
    auto isGroupBox = [](const Control& c) {
        return c.strClass == "Button" && (static_cast<UINT>(c.lStyle) & 0x0F) == BS_GROUPBOX;
    };
    for (size_t i = 0; i < controls.size(); ++i) {
        const Control& c = controls[i];
        if (!Inside(c.rc, rcShown))
            problem(Name(c) + " is clipped: the view shows " + std::to_string(rcShown.right - rcShown.left) + "x" +
                    std::to_string(rcShown.bottom - rcShown.top) + " from (" + std::to_string(rcShown.left) + "," +
                    std::to_string(rcShown.top) + ")");
        std::string strWhy;
        if (!TextFits(c, hdcScreen, &strWhy))
            problem(Name(c) + " cuts its text: " + strWhy);
        for (size_t j = i + 1; j < controls.size(); ++j) {
            const Control& d = controls[j];
            if (!Overlap(c.rc, d.rc))
                continue;
            bool bGroupC = isGroupBox(c), bGroupD = isGroupBox(d);
            if (bGroupC && !bGroupD && Inside(d.rc, c.rc))
                continue;
            if (bGroupD && !bGroupC && Inside(c.rc, d.rc))
                continue;
            problem(Name(c) + " overlaps " + Name(d));
        }
        if (c.strClass == WC_LISTVIEWA) {
            // The header's texts are not readable from another process; the
            // widths are printed, and the caller compares them across DPIs.
            HWND hHeader = reinterpret_cast<HWND>(SendMessageA(c.hWnd, LVM_GETHEADER, 0, 0));
            int nColumns = hHeader != nullptr ? static_cast<int>(SendMessageA(hHeader, HDM_GETITEMCOUNT, 0, 0)) : 0;
            for (int k = 0; k < nColumns; ++k)
                std::printf("column %d.%d %d\n", c.nId, k,
                            static_cast<int>(SendMessageA(c.hWnd, LVM_GETCOLUMNWIDTH, k, 0)));
        }
    }
    ReleaseDC(nullptr, hdcScreen);
    std::printf("problems %d\n", nProblems);
    return nProblems == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Real pixels, as the program sees them, not a scaled view of them.
    SetProcessDPIAware();
    for (int i = 1; i < argc; ++i) {
        std::string cmd = argv[i];
        auto arg = [&](int k) -> const char* { return i + k < argc ? argv[i + k] : ""; };
        bool bOk = true;
        if (cmd == "wait") {
            g_hMain = WaitForTopWindow(arg(1), static_cast<DWORD>(std::strtoul(arg(2), nullptr, 10)));
            bOk = g_hMain != nullptr;
            if (!bOk)
                std::printf("no window \"%s\"\n", arg(1));
            i += 2;
        } else if (g_hMain == nullptr) {
            std::printf("%s: no window waited for\n", cmd.c_str());
            bOk = false;
        } else if (cmd == "warning") {
            HWND hBox = MessageBoxOver();
            if (hBox != nullptr)
                std::printf("warning: %s\n", BoxText(hBox).c_str());
            else
                std::printf("no warning\n");
        } else if (cmd == "dismiss") {
            HWND hBox = MessageBoxOver();
            bOk = hBox != nullptr && PostMessageA(hBox, WM_COMMAND, IDOK, 0);
            if (!bOk)
                std::printf("no message box to dismiss\n");
        } else if (cmd == "layout") {
            bOk = Layout();
        } else if (cmd == "spoil") {
            HWND hView = FindView();
            HWND hA = hView != nullptr ? GetDlgItem(hView, std::atoi(arg(1))) : nullptr;
            HWND hB = hView != nullptr ? GetDlgItem(hView, std::atoi(arg(2))) : nullptr;
            RECT rcB, rcFrame;
            bOk = hA != nullptr && hB != nullptr && GetWindowRect(hB, &rcB) && GetWindowRect(g_hMain, &rcFrame);
            if (bOk) {
                POINT ptOrigin = {0, 0};
                ClientToScreen(hView, &ptOrigin);
                SetWindowPos(hA, nullptr, rcB.left - ptOrigin.x + 4, rcB.top - ptOrigin.y + 2, 0, 0,
                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                SetWindowPos(g_hMain, nullptr, 0, 0, rcFrame.right - rcFrame.left, (rcFrame.bottom - rcFrame.top) / 2,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
                DWORD_PTR dwResult = 0;
                SendMessageTimeoutA(g_hMain, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 10000, &dwResult);
            }
            i += 2;
        } else if (cmd == "close") {
            bOk = PostMessageA(g_hMain, WM_CLOSE, 0, 0) != FALSE;
        } else {
            std::printf("unknown command %s\n", cmd.c_str());
            bOk = false;
        }
        std::fflush(stdout);
        if (!bOk)
            return 2;
    }
    return 0;
}
