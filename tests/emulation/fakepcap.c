/* A stand-in for the system's libpcap (libpcap.so.0.8) in a 32-bit Wine run,
 * so that the capture path below the driver (Wine's wpcap.dll and wpcap.so,
 * and the header mend preloaded into them) is tested without a wire, which
 * user-mode emulation cannot carry. It offers one device, KESTROVA_FAKE_PCAP_DEVICE,
 * and each capture handle receives the frames of the table below once, in
 * order, with the header laid out as Debian 12's i386 libpcap lays it out
 * (32-bit time_t) and, after the header, what the real libpcap keeps there
 * (pointers), so that a reader taking the wrong layout gets lengths that are
 * plainly not the frame's. After the last frame a capture times out, as a
 * quiet wire does, until it is broken off or closed.
 *
 * Every function wpcap.so links is here; those the driver never reaches
 * answer as libpcap does for a device that cannot do the thing.
 */
#define _GNU_SOURCE
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>

#if defined(__i386__)

#define EXPORT __attribute__((visibility("default")))
#define PCAP_ERROR (-1)
#define PCAP_ERROR_BREAK (-2)
#define PCAP_IF_UP 0x00000002
#define PCAP_IF_RUNNING 0x00000004
#define DLT_EN10MB 1

struct pcap_pkthdr {
    struct timeval ts;
    uint32_t caplen;
    uint32_t len;
};

struct pcap_if {
    struct pcap_if *next;
    char *name;
    char *description;
    void *addresses;
    uint32_t flags;
};

/* The frames every capture receives: their lengths, and a timestamp each. */
static const unsigned frame_lengths[] = {60, 155, 1514, 61};
#define FRAME_COUNT (sizeof(frame_lengths) / sizeof(frame_lengths[0]))
#define FIRST_SECOND 1700000000
#define MICROSECONDS 250001

struct pcap {
    /* As in libpcap: the header of the last frame, then other state. */
    struct pcap_pkthdr header;
    void *state_after_header[2];
    unsigned next_frame;
    volatile int broken;
    int snaplen;
    char error[256];
    unsigned char frame[1514];
};

/* Byte i of frame n: the same rule the test that reads them checks. The
 * first six bytes are the broadcast address, so every filter passes them. */
static unsigned char FrameByte(unsigned n, unsigned i)
{
    return i < 6 ? 0xFF : (unsigned char)(n * 31 + i * 7 + 1);
}

static const char *Device(void)
{
    const char *name = getenv("KESTROVA_FAKE_PCAP_DEVICE");
    return name != NULL && *name != '\0' ? name : "kfake0";
}

static struct pcap *NewHandle(const char *source, char *errbuf)
{
    if (source == NULL || strcmp(source, Device()) != 0) {
        if (errbuf != NULL)
            strcpy(errbuf, "no such device");
        return NULL;
    }
    struct pcap *p = calloc(1, sizeof(*p));
    if (p == NULL)
        return NULL;
    p->state_after_header[0] = p;
    p->state_after_header[1] = p->frame;
    p->snaplen = 65535;
    strcpy(p->error, "fake capture error");
    return p;
}

EXPORT int pcap_findalldevs(struct pcap_if **devices, char *errbuf)
{
    (void)errbuf;
    struct pcap_if *device = calloc(1, sizeof(*device));
    if (device == NULL)
        return PCAP_ERROR;
    device->name = strdup(Device());
    device->description = strdup("fake capture device");
    device->flags = PCAP_IF_UP | PCAP_IF_RUNNING;
    *devices = device;
    return 0;
}

EXPORT void pcap_freealldevs(struct pcap_if *devices)
{
    while (devices != NULL) {
        struct pcap_if *next = devices->next;
        free(devices->name);
        free(devices->description);
        free(devices);
        devices = next;
    }
}

EXPORT struct pcap *pcap_create(const char *source, char *errbuf) { return NewHandle(source, errbuf); }

EXPORT struct pcap *pcap_open_live(const char *source, int snaplen, int promisc, int timeout, char *errbuf)
{
    (void)promisc;
    (void)timeout;
    struct pcap *p = NewHandle(source, errbuf);
    if (p != NULL)
        p->snaplen = snaplen;
    return p;
}

EXPORT int pcap_activate(struct pcap *p) { (void)p; return 0; }
EXPORT void pcap_close(struct pcap *p) { free(p); }
EXPORT char *pcap_geterr(struct pcap *p) { return p->error; }
EXPORT void pcap_breakloop(struct pcap *p) { __atomic_store_n(&p->broken, 1, __ATOMIC_RELEASE); }
EXPORT int pcap_set_snaplen(struct pcap *p, int len) { p->snaplen = len; return 0; }
EXPORT int pcap_set_promisc(struct pcap *p, int on) { (void)p; (void)on; return 0; }
EXPORT int pcap_set_timeout(struct pcap *p, int ms) { (void)p; (void)ms; return 0; }
EXPORT int pcap_set_buffer_size(struct pcap *p, int size) { (void)p; (void)size; return 0; }
EXPORT int pcap_set_immediate_mode(struct pcap *p, int on) { (void)p; (void)on; return 0; }
EXPORT int pcap_snapshot(struct pcap *p) { return p->snaplen; }
EXPORT int pcap_datalink(struct pcap *p) { (void)p; return DLT_EN10MB; }
EXPORT int pcap_sendpacket(struct pcap *p, const unsigned char *buf, int size)
{
    (void)p;
    return buf != NULL && size > 0 ? 0 : PCAP_ERROR;
}

EXPORT int pcap_next_ex(struct pcap *p, struct pcap_pkthdr **header, const unsigned char **data)
{
    if (__atomic_exchange_n(&p->broken, 0, __ATOMIC_ACQ_REL))
        return PCAP_ERROR_BREAK;
    if (p->next_frame >= FRAME_COUNT) {
        /* A quiet wire: the capture's timeout passes. */
        struct timespec wait = {0, 10 * 1000 * 1000};
        nanosleep(&wait, NULL);
        return 0;
    }
    unsigned n = p->next_frame++;
    unsigned length = frame_lengths[n];
    for (unsigned i = 0; i < length; i++)
        p->frame[i] = FrameByte(n, i);
    p->header.ts.tv_sec = FIRST_SECOND + (time_t)n;
    p->header.ts.tv_usec = MICROSECONDS;
    p->header.caplen = length;
    p->header.len = length;
    *header = &p->header;
    *data = p->frame;
    return 1;
}

/* What the driver never asks for. */
EXPORT int pcap_can_set_rfmon(struct pcap *p) { (void)p; return 0; }
EXPORT int pcap_set_rfmon(struct pcap *p, int on) { (void)p; (void)on; return PCAP_ERROR; }
EXPORT int pcap_compile(struct pcap *p, void *program, const char *text, int optimize, uint32_t mask)
{
    (void)program; (void)text; (void)optimize; (void)mask;
    strcpy(p->error, "filters are not supported");
    return PCAP_ERROR;
}
EXPORT void pcap_freecode(void *program) { (void)program; }
EXPORT int pcap_setfilter(struct pcap *p, void *program) { (void)p; (void)program; return PCAP_ERROR; }
EXPORT int pcap_datalink_name_to_val(const char *name) { return name != NULL && strcmp(name, "EN10MB") == 0 ? DLT_EN10MB : -1; }
EXPORT const char *pcap_datalink_val_to_name(int link) { return link == DLT_EN10MB ? "EN10MB" : NULL; }
EXPORT const char *pcap_datalink_val_to_description(int link) { return link == DLT_EN10MB ? "Ethernet" : NULL; }
EXPORT int pcap_list_datalinks(struct pcap *p, int **links)
{
    (void)p;
    *links = malloc(sizeof(int));
    if (*links == NULL)
        return PCAP_ERROR;
    **links = DLT_EN10MB;
    return 1;
}
EXPORT void pcap_free_datalinks(int *links) { free(links); }
EXPORT int pcap_set_datalink(struct pcap *p, int link) { (void)p; return link == DLT_EN10MB ? 0 : PCAP_ERROR; }
EXPORT int pcap_list_tstamp_types(struct pcap *p, int **types) { (void)p; *types = NULL; return 0; }
EXPORT void pcap_free_tstamp_types(int *types) { free(types); }
EXPORT int pcap_set_tstamp_type(struct pcap *p, int type) { (void)p; (void)type; return PCAP_ERROR; }
EXPORT int pcap_tstamp_type_name_to_val(const char *name) { (void)name; return PCAP_ERROR; }
EXPORT const char *pcap_tstamp_type_val_to_name(int type) { (void)type; return NULL; }
EXPORT const char *pcap_tstamp_type_val_to_description(int type) { (void)type; return NULL; }
EXPORT int pcap_get_tstamp_precision(struct pcap *p) { (void)p; return 0; }
EXPORT int pcap_set_tstamp_precision(struct pcap *p, int precision) { (void)p; return precision == 0 ? 0 : PCAP_ERROR; }
EXPORT int pcap_getnonblock(struct pcap *p, char *errbuf) { (void)p; (void)errbuf; return 0; }
EXPORT int pcap_setnonblock(struct pcap *p, int on, char *errbuf) { (void)p; (void)errbuf; return on ? PCAP_ERROR : 0; }
EXPORT int pcap_lookupnet(const char *device, uint32_t *net, uint32_t *mask, char *errbuf)
{
    (void)device;
    *net = 0;
    *mask = 0;
    if (errbuf != NULL)
        strcpy(errbuf, "no address");
    return PCAP_ERROR;
}
EXPORT int pcap_major_version(struct pcap *p) { (void)p; return 2; }
EXPORT int pcap_minor_version(struct pcap *p) { (void)p; return 4; }
EXPORT const char *pcap_lib_version(void) { return "kestrova fake capture library"; }
EXPORT const char *pcap_statustostr(int status) { (void)status; return "fake capture status"; }
EXPORT int pcap_stats(struct pcap *p, void *stats) { (void)p; memset(stats, 0, 3 * sizeof(uint32_t)); return 0; }
EXPORT void *pcap_dump_open(struct pcap *p, const char *name) { (void)name; strcpy(p->error, "no dump files"); return NULL; }
EXPORT void pcap_dump(unsigned char *user, const struct pcap_pkthdr *header, const unsigned char *data)
{
    (void)user; (void)header; (void)data;
}

#endif
