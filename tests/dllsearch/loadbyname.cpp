// The way the programs must never load a DLL: by its name alone, the
// program's folder searched first. Run beside a planted DLL, it shows that
// the plant is found that way (exit 0: loaded), so that its absence from the
// real programs means something.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: loadbyname DLL\n");
        return 2;
    }
    HMODULE hModule = LoadLibraryA(argv[1]);
    if (hModule == nullptr) {
        std::printf("%s: not loaded, error %lu\n", argv[1], GetLastError());
        return 1;
    }
    char szPath[MAX_PATH] = {};
    GetModuleFileNameA(hModule, szPath, MAX_PATH);
    std::printf("%s: loaded from %s\n", argv[1], szPath);
    return 0;
}
