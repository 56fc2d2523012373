// A pcap file of the frames the simulator receives and sends, written with
// the system's libpcap so that Wireshark and tshark read it as they read any
// capture.
#pragma once

#include <string>

struct pcap;
struct pcap_dumper;

class CCaptureFile {
public:
    CCaptureFile() : m_pPcap(nullptr), m_pDumper(nullptr) {}
    ~CCaptureFile();
    CCaptureFile(const CCaptureFile&) = delete;
    CCaptureFile& operator=(const CCaptureFile&) = delete;

    // Creates (or truncates) the file; link type Ethernet.
    bool Open(const std::string& path, std::string* pError);
    bool IsOpen() const { return m_pDumper != nullptr; }
    // One frame of nLength bytes, of which nCaptured are at pFrame, stamped
    // with the current time.
    void Write(const unsigned char* pFrame, int nCaptured, int nLength);
    // Pushes what is written to the file, so a reader sees whole bursts.
    void Flush();

private:
    struct pcap* m_pPcap;
    struct pcap_dumper* m_pDumper;
};
