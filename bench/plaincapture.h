// The platform's own limit: a plain pcap_next_ex loop over wpcap.dll, with
// declarations of our own for the few functions it uses (no SDK).
#pragma once

#include <string>

class CPlainCapture {
public:
    CPlainCapture();
    ~CPlainCapture();
    CPlainCapture(const CPlainCapture&) = delete;
    CPlainCapture& operator=(const CPlainCapture&) = delete;

    // Loads wpcap.dll and opens the device whose name or description holds
    // pszInterface: snapshot 2048, promiscuous, 1 ms read time-out, 8 MiB
    // kernel buffer. False with a message in *pError.
    bool Open(const char* pszInterface, std::string* pError);
    void Close();

    // 1 with a frame, 0 when the read time-out passed, -1 on an error.
    int Next(const unsigned char** ppFrame, int* pLength);
    bool Send(const unsigned char* pFrame, int nLength);

private:
    struct Api;
    Api* m_pApi;
    void* m_pHandle;
};
