// The trace routine writes only while someone reads: run with
// WINEDEBUG=-all, no debugger and OutputDebugStringA not taken over, it
// writes nothing until a system-wide monitor appears, and then every line.
#include "robustharness.h"
#include "trace.h"
#include "wireharness.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

// The section a DBWIN monitor (DebugView and the like) keeps while it runs.
class CFakeMonitor {
public:
    // INVALID_HANDLE_VALUE backs the section with the page file, so no file is needed. The name
    // lives as long as a handle to it is open: the destructor's CloseHandle is what ends the
    // monitor for the test.
    CFakeMonitor()
        : m_hSection(::CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "DBWIN_BUFFER"))
    {
    }
    ~CFakeMonitor()
    {
        if (m_hSection != nullptr)
            ::CloseHandle(m_hSection);
    }
    bool Ok() const { return m_hSection != nullptr; }

private:
    HANDLE m_hSection;
};

bool WaitForTraceEnabled(bool bEnabled)
{
    DWORD dwStart = ::GetTickCount();
    // Polled, since a change of listener may be noticed with a delay. The unsigned difference of
    // tick counts stays right when the counter wraps.
    while (KTraceEnabled() != bEnabled) {
        if (::GetTickCount() - dwStart > 5000)
            return false;
        ::Sleep(10);
    }
    return true;
}

}  // namespace

TEST(TraceGate, WineSettingsThatWriteTheStrings)
{
    EXPECT_FALSE(WineDebugWritesStrings(""));
    EXPECT_FALSE(WineDebugWritesStrings("-all"));
    EXPECT_FALSE(WineDebugWritesStrings("fixme-all,err+all"));
    EXPECT_TRUE(WineDebugWritesStrings("+debugstr"));
    EXPECT_TRUE(WineDebugWritesStrings("warn+debugstr"));
    EXPECT_TRUE(WineDebugWritesStrings("debugstr"));
    // Only the warn class of the channel counts: err and trace alone give false, while a setting
    // without a class covers warn too.
    EXPECT_FALSE(WineDebugWritesStrings("err+debugstr"));
    EXPECT_FALSE(WineDebugWritesStrings("trace+debugstr"));
    EXPECT_TRUE(WineDebugWritesStrings("+all"));
    EXPECT_TRUE(WineDebugWritesStrings("warn+all"));
    EXPECT_FALSE(WineDebugWritesStrings("+all,-debugstr"));
    EXPECT_TRUE(WineDebugWritesStrings("-all,+debugstr"));
    // A channel once named keeps its own setting, whatever "all" says later.
    EXPECT_TRUE(WineDebugWritesStrings("+debugstr,-all"));
    EXPECT_FALSE(WineDebugWritesStrings("-debugstr,+all"));
    // The middle item names the channel but clears only its trace class. The warn class that +all
    // turned on stays, and the later -all no longer reaches it.
    EXPECT_TRUE(WineDebugWritesStrings("+all,trace-debugstr,-all"));
    EXPECT_TRUE(WineDebugWritesStrings("+relay,+debugstr,+seh"));
}

TEST(TraceGate, NothingIsWrittenUntilAMonitorListensThenEveryLine)
{
    // A debugger or Wine's own channel would count as a reader, and the silent part of the test
    // could not hold.
    ASSERT_FALSE(::IsDebuggerPresent());
    ASSERT_FALSE(WineDebugWritesStrings(TestEnv("WINEDEBUG").c_str())) << "run with WINEDEBUG=-all";
    // Made before the first KTrace, so that a line written too early would be caught.
    CTraceCollector trace;
    ASSERT_TRUE(WaitForTraceEnabled(false)) << "a listener is attached already";
    KTrace("Read %d: \n", 1);
    EXPECT_EQ(trace.Text(), "") << "written with no one to read it";

    {
        CFakeMonitor monitor;
        ASSERT_TRUE(monitor.Ok());
        ASSERT_TRUE(WaitForTraceEnabled(true)) << "the monitor was not noticed";
        KTrace("Read %d: \n", 2);
        KTrace("HandleReadComplete: Entry...\n");
        // Starting at "Read 2" also shows that the first line was dropped, not kept back for the
        // monitor.
        EXPECT_EQ(trace.Text(), "Read 2: \nHandleReadComplete: Entry...\n");
    }
    ASSERT_TRUE(WaitForTraceEnabled(false)) << "the monitor's end was not noticed";
    KTrace("Read %d: \n", 3);
    // Unchanged text: the third line was not written.
    EXPECT_EQ(trace.Text(), "Read 2: \nHandleReadComplete: Entry...\n");
}

TEST(TraceGate, AssertionsAreWrittenWhoeverListens)
{
    CTraceCollector trace;
    KAssertFailed("1 == 2", "here.cpp", 7);
    EXPECT_EQ(trace.Text(), "here.cpp(7): Assertion failed: 1 == 2\n");
}
