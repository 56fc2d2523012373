/* Preloaded into 32-bit Wine when it runs under qemu's user-mode emulation,
 * to mend two things the emulation hands the program differently from a
 * real kernel.
 *
 * Trap numbers. Wine decides which Windows exception a hardware fault is
 * from the trap number in the signal context. A real kernel fills it in;
 * qemu-user hands the handler a context whose trap number is -1, so Wine
 * reports every fault as an unexpected trap: an access violation arrives as
 * an illegal instruction, and IsBadReadPtr or a guard page crash the
 * process. This library wraps each handler the program installs for the
 * fault signals and, when the context's trap number is not a valid one,
 * fills in the trap the signal stands for before calling the program's
 * handler:
 *   SIGSEGV -> 14 (page fault), SIGFPE -> 0 (divide error),
 *   SIGILL  -> 6 (invalid opcode), SIGBUS -> 17 (alignment check),
 *   SIGTRAP -> 3 (breakpoint).
 * A context with a valid trap number (a real kernel, a full virtual machine)
 * is left as it is. Querying a handler gives back the program's own.
 *
 * The ethtool request. qemu-user does not pass SIOCETHTOOL on and answers
 * "inappropriate ioctl" (ENOTTY), which the capture library takes as a hard
 * error, so that listing the adapters fails altogether. A kernel whose
 * driver has no answer to that request says EOPNOTSUPP, which the library
 * takes as "link state unknown": the fix says that instead.
 *
 * Built twice: for i386, where it does the above, and for the host's own
 * architecture, where it wraps nothing, so that one LD_PRELOAD with $LIB in
 * its path serves the 32-bit loader and any 64-bit helper Wine starts
 * without the dynamic linker complaining about a library of the wrong class.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <linux/sockios.h>
#include <signal.h>
#include <stdarg.h>
#include <stddef.h>
#include <string.h>
#include <ucontext.h>

#if defined(__i386__)

typedef void (*info_handler)(int, siginfo_t *, void *);
typedef int (*sigaction_fn)(int, const struct sigaction *, struct sigaction *);

/* The handler the program asked for, per signal. Written only inside
 * sigaction (Wine installs its handlers once, at start); read in the
 * wrapper. */
static info_handler program_handler[NSIG];

static int TrapOfSignal(int sig)
{
    switch (sig) {
    case SIGSEGV: return 14;
    case SIGFPE:  return 0;
    case SIGILL:  return 6;
    case SIGBUS:  return 17;
    case SIGTRAP: return 3;
    default:      return -1;
    }
}

static void FixedHandler(int sig, siginfo_t *info, void *context)
{
    ucontext_t *uc = (ucontext_t *)context;
    /* The x86 exceptions are numbered 0 to 31: anything else was not set. */
    if (uc != NULL && (uc->uc_mcontext.gregs[REG_TRAPNO] < 0 || uc->uc_mcontext.gregs[REG_TRAPNO] > 31))
        uc->uc_mcontext.gregs[REG_TRAPNO] = TrapOfSignal(sig);
    info_handler handler = __atomic_load_n(&program_handler[sig], __ATOMIC_ACQUIRE);
    if (handler != NULL)
        handler(sig, info, context);
}

static sigaction_fn RealSigaction(void)
{
    static sigaction_fn real;
    sigaction_fn fn = __atomic_load_n(&real, __ATOMIC_ACQUIRE);
    if (fn == NULL) {
        fn = (sigaction_fn)dlsym(RTLD_NEXT, "sigaction");
        __atomic_store_n(&real, fn, __ATOMIC_RELEASE);
    }
    return fn;
}

int sigaction(int sig, const struct sigaction *act, struct sigaction *oldact)
{
    sigaction_fn real = RealSigaction();
    if (real == NULL)
        return -1;
    if (TrapOfSignal(sig) < 0)
        return real(sig, act, oldact);

    info_handler previous = __atomic_load_n(&program_handler[sig], __ATOMIC_ACQUIRE);
    int result;
    if (act != NULL && (act->sa_flags & SA_SIGINFO) && act->sa_sigaction != NULL) {
        struct sigaction wrapped = *act;
        wrapped.sa_sigaction = FixedHandler;
        __atomic_store_n(&program_handler[sig], act->sa_sigaction, __ATOMIC_RELEASE);
        result = real(sig, &wrapped, oldact);
        if (result != 0)
            __atomic_store_n(&program_handler[sig], previous, __ATOMIC_RELEASE);
    } else {
        result = real(sig, act, oldact);
        if (result == 0 && act != NULL)
            __atomic_store_n(&program_handler[sig], NULL, __ATOMIC_RELEASE);
    }
    /* The program sees the handler it installed, never the wrapper. */
    if (result == 0 && oldact != NULL && (oldact->sa_flags & SA_SIGINFO) && oldact->sa_sigaction == FixedHandler)
        oldact->sa_sigaction = previous;
    return result;
}

typedef int (*ioctl_fn)(int, unsigned long, void *);

int ioctl(int fd, unsigned long request, ...)
{
    static ioctl_fn real;
    va_list args;
    va_start(args, request);
    void *argument = va_arg(args, void *);
    va_end(args);
    ioctl_fn fn = __atomic_load_n(&real, __ATOMIC_ACQUIRE);
    if (fn == NULL) {
        fn = (ioctl_fn)dlsym(RTLD_NEXT, "ioctl");
        __atomic_store_n(&real, fn, __ATOMIC_RELEASE);
        if (fn == NULL) {
            errno = ENOSYS;
            return -1;
        }
    }
    int result = fn(fd, request, argument);
    if (result < 0 && errno == ENOTTY && request == SIOCETHTOOL)
        errno = EOPNOTSUPP;
    return result;
}

#endif
