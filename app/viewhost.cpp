// The view as the forms' host (formhost.h): how the user is told something
// (message boxes, the status bar, a camera's page), the start of a request,
// and the check that the worker receives before a request whose answers
// matter. Tests derive from the view and override how the user is told.
#include "ipscanview.h"

#include "driverstate.h"
#include "formtext.h"
#include "rawio.h"
#include "systemerror.h"
#include "trace.h"

#include <commctrl.h>
#include <exdisp.h>
#include <oleauto.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// How long a request waits for the worker to receive on a freshly opened
// adapter; opening one takes well under a second even under load.
const DWORD RECEIVE_READY_TIMEOUT_MS = 5000;

bool RunningUnderWine()
{
    HMODULE hNtdll = GetModuleHandleA("ntdll.dll");
    return hNtdll != nullptr && GetProcAddress(hNtdll, "wine_get_version") != nullptr;
}

}  // namespace

DriverProblem CIPScanView::NoAdapterProblem() const
{
    return DiagnoseDriver(m_scanner.GetCount(), m_scanner.GetListError(), NpcapAdminOnly());
}

void CIPScanView::BeginRequest()
{
    m_verifier.End();
    ShowStatus("Ready");
}

bool CIPScanView::EnsureReceiving()
{
    // A request sent while nothing receives would look answered by no
    // camera at all; the user is told instead, and nothing is sent.
    if (m_scanner.GetCount() == 0) {
        ShowMessage(DriverProblemMessage(NoAdapterProblem(), m_scanner.GetListError()).c_str());
        return false;
    }
    DWORD dwError = 0;
    int nState = m_scanner.EnsureReceiving(RECEIVE_READY_TIMEOUT_MS, &dwError);
    if (nState == RECEIVE_READY)
        return true;
    std::string text = "Kestrova cannot receive on the network adapter\n\"";
    text += AdapterItemText(m_scanner, m_scanner.GetSelection());
    text += "\",\nso nothing was sent.\n";
    if (nState == RECEIVE_OPEN_FAILED || dwError != 0)
        text += SystemErrorText(dwError);
    else
        text += "It did not start receiving in time.";
    text += "\nCheck that the adapter is connected and enabled, or choose another one.";
    ShowMessage(text.c_str());
    return false;
}

void CIPScanView::ShowSendFailure(const SendFailure& failure, DWORD dwError)
{
    // Said instead of the confirmation: the form keeps what was typed, and
    // a list left empty is not taken for a segment without cameras.
    std::string text = failure.pszWhat;
    text += " could not be sent on the network adapter\n\"";
    text += AdapterItemText(m_scanner, m_scanner.GetSelection());
    text += "\",\nso nothing was sent and ";
    text += failure.pszOutcome;
    text += ".\n";
    text += SystemErrorText(dwError);
    text += "\nCheck that the adapter is connected and enabled, then press \"";
    text += failure.pszButton;
    text += "\" again.";
    ShowMessage(text.c_str());
}

void CIPScanView::ShowRecordText(int nId, const char* pRecord, size_t nSize)
{
    ::ShowRecordText(m_hWnd, nId, pRecord, nSize);
}

void CIPScanView::ShowMessage(const char* pszText)
{
    ::MessageBoxA(m_hWnd, pszText, "", MB_OK);
}

void CIPScanView::ShowWideMessage(const wchar_t* pszText)
{
    ::MessageBoxW(m_hWnd, pszText, L"", MB_OK);
}

void CIPScanView::ShowStatus(const char* pszText)
{
    if (m_hStatusBar != nullptr)
        ::SendMessageA(m_hStatusBar, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(pszText));
}

void CIPScanView::OpenWebPage(const char* pszAddress)
{
    // Internet Explorer's automation object where it still works; elsewhere
    // (current Windows, where it is gone, and Wine, where it cannot show a
    // page) the user's default browser gets the same address.
    if (!RunningUnderWine()) {
        IWebBrowserApp* pBrowser = nullptr;
        HRESULT hr = ::CoCreateInstance(CLSID_InternetExplorer, nullptr,
                                        CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
                                        IID_IWebBrowserApp, reinterpret_cast<void**>(&pBrowser));
        if (SUCCEEDED(hr) && pBrowser != nullptr) {
            int cch = ::MultiByteToWideChar(CP_ACP, 0, pszAddress, -1, nullptr, 0);
            std::vector<wchar_t> wide(static_cast<size_t>(cch > 0 ? cch : 1), L'\0');
            ::MultiByteToWideChar(CP_ACP, 0, pszAddress, -1, wide.data(), cch);
            BSTR bstrAddress = ::SysAllocString(wide.data());
            VARIANT empty;
            ::VariantInit(&empty);
            pBrowser->Navigate(bstrAddress, &empty, &empty, &empty, &empty);
            pBrowser->put_Visible(VARIANT_TRUE);
            ::SysFreeString(bstrAddress);
            pBrowser->Release();
            return;
        }
    }
    HINSTANCE hResult = ::ShellExecuteA(m_hWnd, "open", pszAddress, nullptr, nullptr, SW_SHOWNORMAL);
    if (reinterpret_cast<INT_PTR>(hResult) <= 32)
        KTrace("Could not open %s; Error %d\n", pszAddress, static_cast<int>(reinterpret_cast<INT_PTR>(hResult)));
}
