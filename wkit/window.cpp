/*
 * Computes a centred position in screen coordinates, limits it to the monitor's work area, and
 * moves the window without resizing or activating it.
 */
#include "window.h"

BOOL CWindow::CenterWindow(HWND hWndCenter)
{
    HMONITOR hMonitor = ::MonitorFromWindow(hWndCenter != 0 ? hWndCenter : m_hWnd, MONITOR_DEFAULTTONEAREST);
    MONITORINFO monitor = {};
    // GetMonitorInfoA fails unless the size is filled in.
    monitor.cbSize = sizeof(monitor);
    RECT rcWork;
    if (::GetMonitorInfoA(hMonitor, &monitor))
        rcWork = monitor.rcWork;
    else
        ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &rcWork, 0);
    RECT rcCenter = rcWork;
    if (hWndCenter != 0)
        ::GetWindowRect(hWndCenter, &rcCenter);

    RECT rcWindow;
    ::GetWindowRect(m_hWnd, &rcWindow);
    int cx = rcWindow.right - rcWindow.left, cy = rcWindow.bottom - rcWindow.top;
    int x = rcCenter.left + (rcCenter.right - rcCenter.left - cx) / 2;
    int y = rcCenter.top + (rcCenter.bottom - rcCenter.top - cy) / 2;
    // Inside the work area; a window larger than it keeps its top left corner there.
    if (x + cx > rcWork.right)
        x = rcWork.right - cx;
    if (y + cy > rcWork.bottom)
        y = rcWork.bottom - cy;
    // Left and top are tested last so that they win. With a work area from 0 to 1000 and a width
    // of 1200, x goes from -100 to -200 and ends at 0.
    if (x < rcWork.left)
        x = rcWork.left;
    if (y < rcWork.top)
        y = rcWork.top;
    return ::SetWindowPos(m_hWnd, 0, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
