// The window tests talk to the driver double: bound once before the first
// test, and put back to its defaults (one adapter, everything works) before
// every test, so that a test that breaks it breaks only itself.
#include "linkharness.h"

#include <gtest/gtest.h>

namespace {

class CDriverDefaults : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        if (g_fake.Reset != nullptr)
            g_fake.Reset();
    }
};

class CDriverEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        ASSERT_TRUE(g_fake.Bind()) << "the W32N55.dll beside the window tests must be the driver double";
        g_fake.Reset();
    }
};

struct CRegistration {
    CRegistration()
    {
        ::testing::AddGlobalTestEnvironment(new CDriverEnvironment);
        ::testing::UnitTest::GetInstance()->listeners().Append(new CDriverDefaults);
    }
} s_registration;

}  // namespace
