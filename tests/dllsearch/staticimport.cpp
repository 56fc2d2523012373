// A program that imports the IP helper statically, as the programs must not:
// the import-table check has to refuse it.
#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>

#include <cstdio>

int main()
{
    ULONG nSize = 0;
    ULONG nResult = GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, nullptr, &nSize);
    std::printf("%lu %lu\n", nResult, nSize);
    return 0;
}
