/* Preloaded into Debian 12's 32-bit Wine, to mend the capture header that
 * its wpcap.dll hands a program for every frame it receives.
 *
 * Wine's wpcap.dll passes each call on to its Linux half (wpcap.so), which
 * calls the system's libpcap and copies the frame's header into the
 * Windows layout. On i386, Debian 12 builds that Linux half with a 64-bit
 * time_t but its libpcap (libpcap0.8 1.10.3) with the 32-bit one, so the
 * two disagree on the header's layout: libpcap's is
 *     { 32-bit seconds, 32-bit microseconds, caplen, len }  (16 bytes)
 * while wpcap.so reads it as
 *     { 64-bit seconds, 64-bit microseconds, caplen, len }  (24 bytes),
 * and takes its caplen and len from the 8 bytes after libpcap's header:
 * whatever libpcap keeps there (pointers), so that a program sees lengths of
 * some two thousand million bytes for a 60-byte frame. (The x86_64 build
 * and Npcap on Windows are right.)
 *
 * This library stands in for libpcap's pcap_next_ex and, when the call
 * comes from Wine's wpcap.so, hands it the header in the layout it reads;
 * any other caller gets libpcap's own. Nothing else of wpcap.so passes a
 * header between the two (it receives through pcap_next_ex only; pcap_dump,
 * which would need the other direction, is not used here).
 *
 * Built twice, like the emulation fixes beside it: for i386, where it does
 * the above, and for the host's architecture, where it replaces nothing, so
 * that one LD_PRELOAD with $LIB in its path serves every process of a run
 * without the dynamic linker complaining about a library of the wrong
 * class. Only for a system whose libpcap uses the 32-bit time_t (Debian 12):
 * with a 64-bit one the two halves agree and this must not be preloaded.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <string.h>
#include <sys/time.h>

#if defined(__i386__)

struct pcap;

/* libpcap's header, as this system's libpcap (32-bit time_t) lays it out. */
struct pcap_pkthdr {
    struct timeval ts;
    uint32_t caplen;
    uint32_t len;
};

/* The same header as Wine's wpcap.so reads it (64-bit time_t). */
struct wide_pkthdr {
    int64_t tv_sec;
    int64_t tv_usec;
    uint32_t caplen;
    uint32_t len;
};

typedef int (*next_ex_fn)(struct pcap *, struct pcap_pkthdr **, const unsigned char **);

int pcap_next_ex(struct pcap *p, struct pcap_pkthdr **header, const unsigned char **data);

_Static_assert(sizeof(struct pcap_pkthdr) == 16, "libpcap's header with a 32-bit time_t");
_Static_assert(sizeof(struct wide_pkthdr) == 24, "the header wpcap.so reads");

/* wpcap.so copies the header before it returns to the program, in the same
 * thread: one per thread is enough, and never shared between captures that
 * run on two threads. */
static __thread struct wide_pkthdr wide_header;

/* libpcap's own pcap_next_ex. Wine opens wpcap.so, and with it libpcap,
 * with dlopen and without RTLD_GLOBAL, so libpcap is not in the search
 * order that RTLD_NEXT follows from a preloaded library: it is looked up in
 * the loaded libpcap itself. (The preloaded definition still comes first
 * for wpcap.so, whose lookups start with the global scope.) */
static next_ex_fn RealNextEx(void)
{
    static next_ex_fn real;
    next_ex_fn fn = __atomic_load_n(&real, __ATOMIC_ACQUIRE);
    if (fn == NULL) {
        fn = (next_ex_fn)dlsym(RTLD_NEXT, "pcap_next_ex");
        if (fn == NULL) {
            void *library = dlopen("libpcap.so.0.8", RTLD_NOW | RTLD_NOLOAD);
            if (library != NULL) {
                fn = (next_ex_fn)dlsym(library, "pcap_next_ex");
                dlclose(library);  /* drops only the reference just taken */
            }
        }
        if (fn == (next_ex_fn)pcap_next_ex)
            fn = NULL;
        __atomic_store_n(&real, fn, __ATOMIC_RELEASE);
    }
    return fn;
}

/* Whether the code at this address belongs to Wine's wpcap.so. Wine calls
 * from one place; the answer for it is kept. */
static int CalledFromWinePcap(const void *return_address)
{
    static const void *known_caller;
    if (__atomic_load_n(&known_caller, __ATOMIC_ACQUIRE) == return_address)
        return 1;
    Dl_info info;
    if (dladdr(return_address, &info) == 0 || info.dli_fname == NULL)
        return 0;
    const char *name = strrchr(info.dli_fname, '/');
    name = name != NULL ? name + 1 : info.dli_fname;
    if (strcmp(name, "wpcap.so") != 0)
        return 0;
    __atomic_store_n(&known_caller, return_address, __ATOMIC_RELEASE);
    return 1;
}

int pcap_next_ex(struct pcap *p, struct pcap_pkthdr **header, const unsigned char **data)
{
    next_ex_fn real = RealNextEx();
    if (real == NULL)
        return -1;  /* PCAP_ERROR: no libpcap below us */
    int result = real(p, header, data);
    if (result == 1 && header != NULL && *header != NULL &&
        CalledFromWinePcap(__builtin_extract_return_addr(__builtin_return_address(0)))) {
        const struct pcap_pkthdr *own = *header;
        wide_header.tv_sec = own->ts.tv_sec;
        wide_header.tv_usec = own->ts.tv_usec;
        wide_header.caplen = own->caplen;
        wide_header.len = own->len;
        *header = (struct pcap_pkthdr *)(void *)&wide_header;
    }
    return result;
}

#endif
