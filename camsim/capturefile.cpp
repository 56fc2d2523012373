/*
 * Writes Ethernet frames to a pcap file through a libpcap handle that belongs to no interface.
 * Until Open has succeeded, Write and Flush do nothing, so callers may use them without a capture
 * file.
 */
#include "capturefile.h"

#include <pcap/pcap.h>
#include <sys/time.h>

// Big enough for every frame the simulator's receive buffer holds.
static const int CAPTURE_SNAPLEN = 65536;

CCaptureFile::~CCaptureFile()
{
    if (m_pDumper != nullptr)
        pcap_dump_close(m_pDumper);
    if (m_pPcap != nullptr)
        pcap_close(m_pPcap);
}

bool CCaptureFile::Open(const std::string& path, std::string* pError)
{
    m_pPcap = pcap_open_dead(DLT_EN10MB, CAPTURE_SNAPLEN);
    if (m_pPcap == nullptr) {
        *pError = path + ": libpcap cannot make a capture handle";
        return false;
    }
    m_pDumper = pcap_dump_open(m_pPcap, path.c_str());
    if (m_pDumper == nullptr) {
        *pError = path + ": " + pcap_geterr(m_pPcap);
        // The handle stays in m_pPcap; the destructor closes it.
        return false;
    }
    return true;
}

void CCaptureFile::Write(const unsigned char* pFrame, int nCaptured, int nLength)
{
    if (m_pDumper == nullptr)
        return;
    pcap_pkthdr header;
    gettimeofday(&header.ts, nullptr);
    // Caps only the stored bytes: a captured frame of 70000 bytes is saved as 65536, while len
    // keeps the full length.
    header.caplen = static_cast<bpf_u_int32>(nCaptured < CAPTURE_SNAPLEN ? nCaptured : CAPTURE_SNAPLEN);
    header.len = static_cast<bpf_u_int32>(nLength);
    pcap_dump(reinterpret_cast<u_char*>(m_pDumper), &header, pFrame);
}

void CCaptureFile::Flush()
{
    if (m_pDumper != nullptr)
        pcap_dump_flush(m_pDumper);
}
