// Loading the system's DLLs from the system folder only. A DLL looked up by
// name alone is searched in the program's own folder first (and, on older
// systems, in the current directory), so a file of that name left there by
// anyone would run with the program's rights. The programs narrow the
// process's search to System32 before anything is loaded at run time, and
// every DLL that is not among those Windows always takes from System32 is
// loaded through these functions rather than imported.
#pragma once

#include <windows.h>

#include <cstring>

#ifndef LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR
#define LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR 0x00000100
#endif
#ifndef LOAD_LIBRARY_SEARCH_SYSTEM32
#define LOAD_LIBRARY_SEARCH_SYSTEM32 0x00000800
#endif

// Called first thing in a program: later loads by name (ours and those the
// system makes for us) search System32 only. Returns false where the system
// lacks the call (Windows 7 without its 2011 loader update); the loads below
// then still name System32 themselves.
inline bool RestrictDllSearchToSystem()
{
    typedef BOOL(WINAPI * SET_DEFAULT_DLL_DIRECTORIES)(DWORD dwFlags);
    HMODULE hKernel = GetModuleHandleA("kernel32.dll");
    SET_DEFAULT_DLL_DIRECTORIES pfnSet =
        hKernel != nullptr ? reinterpret_cast<SET_DEFAULT_DLL_DIRECTORIES>(
                                 reinterpret_cast<void*>(GetProcAddress(hKernel, "SetDefaultDllDirectories")))
                           : nullptr;
    if (pfnSet != nullptr && pfnSet(LOAD_LIBRARY_SEARCH_SYSTEM32))
        return true;
    // At least the current directory leaves the search.
    SetDllDirectoryA("");
    return false;
}

// The full path of a file in System32; false when it does not fit.
inline bool SystemFilePath(const char* pszRelative, char (&szPath)[MAX_PATH])
{
    UINT n = GetSystemDirectoryA(szPath, MAX_PATH);
    size_t nRelative = std::strlen(pszRelative);
    if (n == 0 || n >= MAX_PATH || n + 1 + nRelative >= MAX_PATH)
        return false;
    szPath[n] = '\\';
    std::memcpy(szPath + n + 1, pszRelative, nRelative + 1);
    return true;
}

// Whether a file of System32 (a path relative to it) is there.
inline bool SystemFileExists(const char* pszRelative)
{
    char szPath[MAX_PATH];
    return SystemFilePath(pszRelative, szPath) && GetFileAttributesA(szPath) != INVALID_FILE_ATTRIBUTES;
}

// Where the packet-capture library is looked for, in this order: Npcap's
// own folder, then System32 itself (Npcap's WinPcap-compatible mode, and
// Wine's built-in library).
const char NPCAP_WPCAP_PATH[] = "Npcap\\wpcap.dll";
const char SYSTEM_WPCAP_PATH[] = "wpcap.dll";

// A DLL from System32 only, its own imports too; null with the thread's last
// error set when it is not there.
inline HMODULE LoadSystemLibrary(const char* pszName)
{
    HMODULE hModule = LoadLibraryExA(pszName, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (hModule != nullptr || GetLastError() != ERROR_INVALID_PARAMETER)
        return hModule;
    // A loader without the search flags: the full path names the file, and
    // its imports are searched from its own folder first.
    char szPath[MAX_PATH];
    if (!SystemFilePath(pszName, szPath)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    return LoadLibraryExA(szPath, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// One function of a system DLL loaded as above; the DLL stays loaded. Null
// with the thread's last error set when either is missing.
template <typename T>
T LoadSystemFunction(const char* pszDll, const char* pszFunction)
{
    HMODULE hModule = LoadSystemLibrary(pszDll);
    if (hModule == nullptr)
        return nullptr;
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(hModule, pszFunction)));
}
