// Reflection of child notifications: a parent that does not handle a
// notification from one of its controls sends it back to that control with
// the message number raised by REFLECT_BASE, so that the control can draw
// and react by itself (owner-draw painting, its own commands).
#pragma once

#include "msgtable.h"

// The control that sent uMsg to its parent hWndParent, when uMsg is a child
// notification: WM_COMMAND from a control, WM_NOTIFY, WM_PARENTNOTIFY of a
// creation or destruction, the owner-draw messages of a control (not of a
// menu), WM_VKEYTOITEM, WM_CHARTOITEM, WM_HSCROLL and WM_VSCROLL of a scroll
// bar control, and WM_CTLCOLOR* except the dialog's own. Otherwise 0.
HWND GetNotifyingChild(HWND hWndParent, UINT uMsg, WPARAM wParam, LPARAM lParam);

// Sends a child notification back to its control as uMsg + REFLECT_BASE.
// Returns FALSE, touching nothing, when uMsg is no child notification.
BOOL ReflectNotification(HWND hWndParent, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult);

// TRUE when uMsg is a notification that a parent reflected back.
BOOL IsReflectedMessage(UINT uMsg);

// Default processing of a reflected notification: the default window
// procedure with the notification's own message number.
LRESULT DefaultReflectionResult(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
