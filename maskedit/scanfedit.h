// CScanfEdit: a static control of a dialog turned into a one-line entry laid
// out by a printf-like format such as "%3d . %3d . %3d . %3d". Fixed text is
// shown as it stands; each conversion ("%" with flags, width, precision and
// one of d, s, y, m, w) becomes a field that the user selects with the mouse
// or the arrow keys and changes from the keyboard. Values travel through
// variable argument lists in the manner of scanf and printf.
//
// The parent must reflect WM_DRAWITEM back to the control (CDialogObject
// does) and process the WM_NEXTDLGCTL that the control posts for Tab.
#pragma once

#include "growarray.h"
#include "ownerdraw.h"
#include "scanfitem.h"
#include "windowobject.h"

class CScanfEdit : public CWindowObject, public COwnerDraw {
public:
    CScanfEdit();
    ~CScanfEdit();

    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) override;

    // Attaches to a static control; its window text is the initial format.
    BOOL SubclassWindow(HWND hWnd);
    // Rebuilds the fields from pstrFormat; no field is current afterwards,
    // until the control next gains the focus (the first field) or a click
    // selects one.
    BOOL SetFormat(const char* pstrFormat);
    // Flag, then one pointer per editable field in format order: int* for
    // d, y, m and w, a buffer of SCANF_TEXT_SIZE bytes for s. With a zero
    // flag nothing is stored. Returns the number of editable fields.
    int GetValues(int bGet, ...);
    // Flag, then one value per editable field: int for d, y, m and w, a
    // string for s. Does not repaint. Returns the number of editable fields.
    int SetValues(int bSet, ...);
    // CLR_INVALID stands for the system window-text colour.
    void SetTextColor(COLORREF clrText);

    BOOL ParseFormat(const char* pstrFormat);
    // Makes the first editable field from iItem on (bForward) or before
    // iItem (backward) current; when there is none, moves the focus to the
    // next or previous control of the dialog and returns FALSE.
    BOOL SelectItem(int iItem, BOOL bForward);
    // The hit rectangle of item iItem in client coordinates.
    BOOL GetItemRect(int iItem, RECT* pRect);
    void DrawItem(DRAWITEMSTRUCT* pDrawItem) override;
    void DeleteAllItems();

    int GetItemCount() const { return m_Items.GetSize(); }
    IScanfItem* GetItem(int iItem) const { return iItem >= 0 && iItem < m_Items.GetSize() ? m_Items[iItem] : 0; }
    // Position of the current field, or -1.
    int GetCurrentIndex() const { return m_pCurrent != 0 ? m_Items.Find(m_pCurrent) : -1; }
    COLORREF GetTextColor() const { return m_clrText; }

protected:
    IScanfItem* m_pCurrent;
    CGrowArray<IScanfItem*> m_Items;
    COLORREF m_clrText;
    // Set while a click gives the control the focus: the click, not the
    // focus, chooses the field then.
    bool m_bClickFocus;

private:
    void Init();
    IScanfItem* CreateItem(const char* pszType, const SCANFITEMDESC& desc);
    void AddItem(IScanfItem* pItem);
    void AddLiteral(SCANFITEMDESC& desc);
    void StartDescription(SCANFITEMDESC& desc) const;
    // The field that a separator typed in the current field moves to, or -1
    // when the character separates nothing here.
    int NextFieldAfterSeparator(char chChar, LPARAM lParam) const;

    LRESULT OnCreate(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnEraseBkgnd(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnGetDlgCode(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnSetFocus(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnKillFocus(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnLButtonDown(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnKeyDown(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnChar(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnOtherReflected(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
};
