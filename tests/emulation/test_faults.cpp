// Hardware faults in a 32-bit Windows program reach its frame-based
// exception handler as the exception Windows raises for them: a read of a
// page that may not be read is an access violation naming the read and the
// address, a write to a read-only page one naming the write, a division by
// zero, an undefined instruction, a breakpoint and a guard page their own
// codes; IsBadReadPtr and IsBadWritePtr answer instead of crashing. Under
// user-mode emulation these need the trap numbers that tools/emufix fills in.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

#if !defined(__i386__)
#error "these faults are raised and caught through the 32-bit exception chain"
#endif

// The exception chain's record, as the system walks it from fs:[0].
struct Registration {
    Registration *prev;
    void *handler;
};

struct Seen {
    int count = 0;
    DWORD code = 0;
    void *address = nullptr;
    DWORD parameters = 0;
    ULONG_PTR info[2] = {0, 0};
};

Seen g_seen;
// Where the faulting instruction is, and where execution resumes after it.
volatile DWORD g_at = 0;
volatile DWORD g_resume = 0;

extern "C" EXCEPTION_DISPOSITION __cdecl RecordingHandler(EXCEPTION_RECORD *record, void *, CONTEXT *context, void *)
{
    ++g_seen.count;
    g_seen.code = record->ExceptionCode;
    g_seen.address = record->ExceptionAddress;
    g_seen.parameters = record->NumberParameters;
    for (DWORD i = 0; i < 2 && i < record->NumberParameters; ++i)
        g_seen.info[i] = record->ExceptionInformation[i];
    context->Eip = g_resume;
    return ExceptionContinueExecution;
}

enum class Fault { Read, Write, Divide, Undefined, Breakpoint };

// Runs one faulting instruction (its bytes written out, so that its address
// and length are known) with RecordingHandler at the head of the chain.
void RunFault(Fault fault, void *address)
{
    g_seen = Seen();
    Registration registration;
    registration.handler = reinterpret_cast<void *>(&RecordingHandler);
    asm volatile("movl %%fs:0, %0" : "=r"(registration.prev));
    asm volatile("movl %0, %%fs:0" : : "r"(&registration) : "memory");
    switch (fault) {
    case Fault::Read:  // movl (%ecx), %eax
        asm volatile("movl $0f, %[at]\n\tmovl $1f, %[resume]\n"
                     "0:\n\t.byte 0x8b, 0x01\n1:\n"
                     : [at] "=m"(g_at), [resume] "=m"(g_resume) : "c"(address) : "eax", "memory");
        break;
    case Fault::Write:  // movl %eax, (%ecx)
        asm volatile("movl $0f, %[at]\n\tmovl $1f, %[resume]\n"
                     "0:\n\t.byte 0x89, 0x01\n1:\n"
                     : [at] "=m"(g_at), [resume] "=m"(g_resume) : "c"(address), "a"(0x5a5a5a5a) : "memory");
        break;
    case Fault::Divide:  // divl %ecx, with %ecx zero
        asm volatile("movl $0f, %[at]\n\tmovl $1f, %[resume]\n"
                     "0:\n\t.byte 0xf7, 0xf1\n1:\n"
                     : [at] "=m"(g_at), [resume] "=m"(g_resume) : "c"(0), "a"(7), "d"(0) : "memory");
        break;
    case Fault::Undefined:  // ud2
        asm volatile("movl $0f, %[at]\n\tmovl $1f, %[resume]\n"
                     "0:\n\t.byte 0x0f, 0x0b\n1:\n"
                     : [at] "=m"(g_at), [resume] "=m"(g_resume) : : "memory");
        break;
    case Fault::Breakpoint:  // int3
        asm volatile("movl $0f, %[at]\n\tmovl $1f, %[resume]\n"
                     "0:\n\t.byte 0xcc\n1:\n"
                     : [at] "=m"(g_at), [resume] "=m"(g_resume) : : "memory");
        break;
    }
    asm volatile("movl %0, %%fs:0" : : "r"(registration.prev) : "memory");
}

// A page of its own with the given protection, released at the end.
struct Page {
    explicit Page(DWORD protect)
        : base(static_cast<BYTE *>(VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, protect)))
    {
    }
    ~Page()
    {
        if (base != nullptr)
            VirtualFree(base, 0, MEM_RELEASE);
    }
    Page(const Page &) = delete;
    Page &operator=(const Page &) = delete;
    BYTE *base;
};

std::uintptr_t Address(const void *p)
{
    return reinterpret_cast<std::uintptr_t>(p);
}

TEST(AccessViolation, ReadOfAnInaccessiblePageNamesTheReadAndTheAddress)
{
    Page page(PAGE_NOACCESS);
    ASSERT_NE(page.base, nullptr);
    for (void *target : {static_cast<void *>(page.base + 0x123), static_cast<void *>(nullptr)}) {
        SCOPED_TRACE(Address(target));
        RunFault(Fault::Read, target);
        EXPECT_EQ(g_seen.count, 1);
        EXPECT_EQ(g_seen.code, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
        EXPECT_EQ(Address(g_seen.address), g_at);
        ASSERT_EQ(g_seen.parameters, 2u);
        EXPECT_EQ(g_seen.info[0], 0u) << "a read";
        EXPECT_EQ(g_seen.info[1], Address(target));
    }
}

TEST(AccessViolation, WriteToAReadOnlyPageNamesTheWriteAndLeavesThePage)
{
    Page page(PAGE_READWRITE);
    ASSERT_NE(page.base, nullptr);
    page.base[0x40] = 0x11;
    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(page.base, 4096, PAGE_READONLY, &old));
    RunFault(Fault::Write, page.base + 0x40);
    EXPECT_EQ(g_seen.count, 1);
    EXPECT_EQ(g_seen.code, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
    EXPECT_EQ(Address(g_seen.address), g_at);
    ASSERT_EQ(g_seen.parameters, 2u);
    EXPECT_EQ(g_seen.info[0], 1u) << "a write";
    EXPECT_EQ(g_seen.info[1], Address(page.base + 0x40));
    EXPECT_EQ(page.base[0x40], 0x11);
}

TEST(HardwareFaults, EachReachesTheHandlerWithItsOwnCode)
{
    struct Case {
        const char *name;
        Fault fault;
        DWORD code;
    };
    const Case cases[] = {
        {"integer division by zero", Fault::Divide, static_cast<DWORD>(EXCEPTION_INT_DIVIDE_BY_ZERO)},
        {"undefined instruction", Fault::Undefined, static_cast<DWORD>(EXCEPTION_ILLEGAL_INSTRUCTION)},
        {"breakpoint", Fault::Breakpoint, static_cast<DWORD>(EXCEPTION_BREAKPOINT)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RunFault(c.fault, nullptr);
        EXPECT_EQ(g_seen.count, 1);
        EXPECT_EQ(g_seen.code, c.code) << std::hex << g_seen.code;
        EXPECT_EQ(Address(g_seen.address), g_at);
    }
}

TEST(GuardPage, FirstTouchRaisesTheGuardExceptionOnceThenThePageReads)
{
    Page page(PAGE_READWRITE | PAGE_GUARD);
    ASSERT_NE(page.base, nullptr);
    RunFault(Fault::Read, page.base + 8);
    EXPECT_EQ(g_seen.count, 1);
    EXPECT_EQ(g_seen.code, static_cast<DWORD>(STATUS_GUARD_PAGE_VIOLATION)) << std::hex << g_seen.code;
    // The guard is gone: the same read now passes without an exception.
    RunFault(Fault::Read, page.base + 8);
    EXPECT_EQ(g_seen.count, 0);
}

TEST(BadPointerChecks, AnswerForInaccessibleAndReadOnlyMemory)
{
    Page none(PAGE_NOACCESS);
    Page readOnly(PAGE_READONLY);
    ASSERT_NE(none.base, nullptr);
    ASSERT_NE(readOnly.base, nullptr);
    EXPECT_TRUE(IsBadReadPtr(nullptr, 4));
    EXPECT_TRUE(IsBadReadPtr(none.base, 4));
    EXPECT_FALSE(IsBadReadPtr(readOnly.base, 4));
    EXPECT_TRUE(IsBadWritePtr(readOnly.base, 4));
    EXPECT_FALSE(IsBadWritePtr(&g_seen, sizeof g_seen));
}

}  // namespace
