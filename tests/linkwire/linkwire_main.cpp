// The raw link's tests against the real driver library beside them.
#include "linktesthooks.h"

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!InstallLinkTestHooks()) {
        std::fprintf(stderr, "link_wire_tests: could not hook the trace functions\n");
        return 2;
    }
    return RUN_ALL_TESTS();
}
