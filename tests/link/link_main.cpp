// The link tests run against the driver double that sits beside them as
// W32N55.dll; they refuse to run against anything else.
#include "linkharness.h"
#include "linktesthooks.h"

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!InstallLinkTestHooks()) {
        std::fprintf(stderr, "link_tests: could not hook the trace and event functions\n");
        return 2;
    }
    if (!g_fake.Bind()) {
        std::fprintf(stderr, "link_tests: the W32N55.dll beside the program is not the test double\n");
        return 2;
    }
    return RUN_ALL_TESTS();
}
