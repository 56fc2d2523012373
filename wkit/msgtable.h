// Message tables: a window class lists the messages it handles in a static
// array of entries that are tested in order. A handler may clear bHandled to
// pass the message on to the next entry; a chain entry hands the message to
// another table (a base class's or a mix-in's). What no entry handles goes to
// the previous or default window procedure.
//
//   BOOL CMyDlg::ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam,
//                                     LPARAM lParam, LRESULT& lResult)
//   {
//       typedef CMessageTable<CMyDlg> T;
//       static const T::ENTRY s_entries[] = {
//           T::Message(WM_INITDIALOG, &CMyDlg::OnInitDialog),
//           T::Command(IDC_FIND, BN_CLICKED, &CMyDlg::OnFind),
//           T::Notify(IDC_LIST, NM_CLICK, &CMyDlg::OnListClick),
//           T::Chain(&CMyDlg::ProcessOwnerDrawMessage),
//       };
//       return T::Dispatch(this, s_entries, hWnd, uMsg, wParam, lParam, lResult);
//   }
//
// Every handler has the one signature
//   LRESULT OnX(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
// bHandled is TRUE on entry.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstddef>

// The virtual operation through which a window procedure offers a message to
// its object. Returns TRUE when handled; lResult then holds the result.
class IMessageTable {
public:
    virtual BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) = 0;

protected:
    ~IMessageTable() {}
};

// Offset added to a child's notification when its parent reflects it back.
const UINT REFLECT_BASE = 0x2000;

inline UINT Reflected(UINT uMsg) { return uMsg + REFLECT_BASE; }

template <class T>
class CMessageTable {
public:
    typedef LRESULT (T::*HANDLER)(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    typedef BOOL (T::*CHAIN)(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult);

    enum KIND { KIND_MESSAGE, KIND_RANGE, KIND_COMMAND, KIND_NOTIFY, KIND_CHAIN };
    enum MATCH { MATCH_ID = 1, MATCH_CODE = 2 };

    struct ENTRY {
        KIND nKind;
        UINT uMsg;     // message; first message of a range; WM_COMMAND or WM_NOTIFY (possibly reflected)
        UINT uLast;    // last message of a range
        UINT uId;      // control identifier (commands and notifications)
        UINT uCode;    // notification code (commands and notifications)
        UINT uMatch;   // which of uId and uCode must match
        HANDLER pfnHandler;
        CHAIN pfnChain;
    };

    static ENTRY Message(UINT uMsg, HANDLER pfn) { return Make(KIND_MESSAGE, uMsg, uMsg, 0, 0, 0, pfn); }
    static ENTRY Range(UINT uFirst, UINT uLast, HANDLER pfn) { return Make(KIND_RANGE, uFirst, uLast, 0, 0, 0, pfn); }

    // WM_COMMAND from control uId with notification code uCode.
    static ENTRY Command(UINT uId, UINT uCode, HANDLER pfn) { return Make(KIND_COMMAND, WM_COMMAND, 0, uId, uCode, MATCH_ID | MATCH_CODE, pfn); }
    static ENTRY CommandId(UINT uId, HANDLER pfn) { return Make(KIND_COMMAND, WM_COMMAND, 0, uId, 0, MATCH_ID, pfn); }
    static ENTRY CommandCode(UINT uCode, HANDLER pfn) { return Make(KIND_COMMAND, WM_COMMAND, 0, 0, uCode, MATCH_CODE, pfn); }

    // WM_NOTIFY from control uId with notification code uCode.
    static ENTRY Notify(UINT uId, UINT uCode, HANDLER pfn) { return Make(KIND_NOTIFY, WM_NOTIFY, 0, uId, uCode, MATCH_ID | MATCH_CODE, pfn); }
    static ENTRY NotifyId(UINT uId, HANDLER pfn) { return Make(KIND_NOTIFY, WM_NOTIFY, 0, uId, 0, MATCH_ID, pfn); }
    static ENTRY NotifyCode(UINT uCode, HANDLER pfn) { return Make(KIND_NOTIFY, WM_NOTIFY, 0, 0, uCode, MATCH_CODE, pfn); }

    // A control's own notifications, reflected back to it by its parent.
    static ENTRY ReflectedCommand(UINT uCode, HANDLER pfn) { return Make(KIND_COMMAND, Reflected(WM_COMMAND), 0, 0, uCode, MATCH_CODE, pfn); }
    static ENTRY ReflectedNotify(UINT uCode, HANDLER pfn) { return Make(KIND_NOTIFY, Reflected(WM_NOTIFY), 0, 0, uCode, MATCH_CODE, pfn); }

    // Hands the message to another table; a base or mix-in table must be a
    // non-virtual member, or the call would come back here.
    static ENTRY Chain(CHAIN pfn)
    {
        ENTRY e = Make(KIND_CHAIN, 0, 0, 0, 0, 0, 0);
        e.pfnChain = pfn;
        return e;
    }

    template <std::size_t N>
    static BOOL Dispatch(T* pThis, const ENTRY (&entries)[N], HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult)
    {
        for (std::size_t i = 0; i < N; ++i) {
            const ENTRY& e = entries[i];
            if (e.nKind == KIND_CHAIN) {
                if ((pThis->*e.pfnChain)(hWnd, uMsg, wParam, lParam, lResult))
                    return TRUE;
                continue;
            }
            if (!Matches(e, uMsg, wParam, lParam))
                continue;
            BOOL bHandled = TRUE;
            LRESULT lRes = (pThis->*e.pfnHandler)(uMsg, wParam, lParam, bHandled);
            if (bHandled) {
                lResult = lRes;
                return TRUE;
            }
        }
        return FALSE;
    }

private:
    static ENTRY Make(KIND nKind, UINT uMsg, UINT uLast, UINT uId, UINT uCode, UINT uMatch, HANDLER pfn)
    {
        ENTRY e = { nKind, uMsg, uLast, uId, uCode, uMatch, pfn, 0 };
        return e;
    }

    static BOOL Matches(const ENTRY& e, UINT uMsg, WPARAM wParam, LPARAM lParam)
    {
        switch (e.nKind) {
        case KIND_MESSAGE:
            return uMsg == e.uMsg;
        case KIND_RANGE:
            return uMsg >= e.uMsg && uMsg <= e.uLast;
        case KIND_COMMAND:
            return uMsg == e.uMsg && MatchesIdCode(e, LOWORD(wParam), HIWORD(wParam));
        case KIND_NOTIFY: {
            if (uMsg != e.uMsg || lParam == 0)
                return FALSE;
            const NMHDR* pHdr = (const NMHDR*)lParam;
            return MatchesIdCode(e, (UINT)pHdr->idFrom, (UINT)pHdr->code);
        }
        default:
            return FALSE;
        }
    }

    static BOOL MatchesIdCode(const ENTRY& e, UINT uId, UINT uCode)
    {
        if ((e.uMatch & MATCH_ID) && uId != e.uId)
            return FALSE;
        if ((e.uMatch & MATCH_CODE) && uCode != e.uCode)
            return FALSE;
        return TRUE;
    }
};
