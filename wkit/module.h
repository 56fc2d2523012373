// The instance that dialogs, menus, icons and strings are loaded from, and
// that window classes of the kit are registered with. It is the executable
// unless the application module sets another.
#pragma once

#include <windows.h>

HINSTANCE KGetResourceInstance();
void KSetResourceInstance(HINSTANCE hInstance);
