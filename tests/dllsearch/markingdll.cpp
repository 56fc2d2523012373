// A DLL that tells when it is loaded: on attach it writes "<its own
// path>.loaded" holding the loading program's path. Planted under the name of
// a DLL the programs use, it shows whether they took it from their folder.
// It exports nothing: a program that linked against it could not start.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID)
{
    if (dwReason != DLL_PROCESS_ATTACH)
        return TRUE;
    wchar_t szMarker[MAX_PATH + 16];
    DWORD n = GetModuleFileNameW(hInstance, szMarker, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return TRUE;
    lstrcatW(szMarker, L".loaded");
    wchar_t szProgram[MAX_PATH];
    DWORD nProgram = GetModuleFileNameW(nullptr, szProgram, MAX_PATH);
    HANDLE hFile = CreateFileW(szMarker, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile != INVALID_HANDLE_VALUE) {
        char szLine[MAX_PATH * 3 + 2];
        int nBytes = WideCharToMultiByte(CP_UTF8, 0, szProgram, static_cast<int>(nProgram), szLine,
                                         sizeof(szLine) - 2, nullptr, nullptr);
        szLine[nBytes] = '\n';
        DWORD dwWritten = 0;
        WriteFile(hFile, szLine, static_cast<DWORD>(nBytes + 1), &dwWritten, nullptr);
        CloseHandle(hFile);
    }
    return TRUE;
}
