/*
 * Holds the process-wide resource instance and answers the executable's module handle while none
 * is set.
 */
#include "module.h"

namespace {
HINSTANCE g_hResourceInstance = 0;
}

HINSTANCE KGetResourceInstance()
{
    if (g_hResourceInstance == 0)
        return ::GetModuleHandleA(0);
    return g_hResourceInstance;
}

void KSetResourceInstance(HINSTANCE hInstance)
{
    g_hResourceInstance = hInstance;
}
