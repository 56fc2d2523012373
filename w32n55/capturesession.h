// One open adapter's frames. Sending goes through a small capture handle
// opened with the adapter. Receiving starts with the first posted read or
// packet filter: a capture handle with a large kernel buffer and a thread
// that takes frames from it, keeps those the packet filter lets through, and
// completes the posted reads with them in posting order; frames that find no
// read wait in a bounded ring. While the ring is full the thread stops taking
// frames, so they wait in the kernel buffer instead of being lost.
#pragma once

#include "framering.h"
#include "pcapapi.h"
#include "w32ndriver.h"

#include <windows.h>

#include <atomic>
#include <deque>
#include <memory>
#include <string>

class CCaptureSession : public std::enable_shared_from_this<CCaptureSession> {
public:
    // Takes over the sending handle; pMac (6 bytes, or null when unknown) is
    // the adapter's own address for the directed filter.
    CCaptureSession(const CPcapApi* pApi, pcap_t* pSender, const char* pszDevice, int nSnapLength,
                    const unsigned char* pMac);
    ~CCaptureSession();
    CCaptureSession(const CCaptureSession&) = delete;
    CCaptureSession& operator=(const CCaptureSession&) = delete;

    // TRUE when a waiting frame completed the read at once; otherwise FALSE
    // with ERROR_IO_PENDING while the read waits, or another error when the
    // read was refused (then it is already complete with a failure status).
    BOOL PostRead(DRIVER_READ* pRead, DWORD* pdwBytes, OVERLAPPED* pOverlapped);
    // Takes a read out of the queue; once this returns, the capture no longer
    // touches it. TRUE when it was still waiting.
    BOOL WithdrawRead(DRIVER_READ* pRead);

    // False when frames cannot be captured on the adapter.
    bool SetPacketFilter(ULONG nFilter);
    ULONG GetPacketFilter() const { return m_nFilter; }

    // 0 on success, else a Win32 error with the library's text traced.
    DWORD Send(const unsigned char* pFrame, DWORD dwLength);

    // Stops the capture thread and completes every waiting read as
    // cancelled. The handles are closed with the last reference.
    void Shutdown();

private:
    struct POSTED_READ {
        DRIVER_READ* pRead;
        OVERLAPPED* pOverlapped;
    };

    static DWORD WINAPI CaptureThread(LPVOID pParam);
    void CaptureLoop();
    bool EnsureThread();
    void Deliver(const unsigned char* pFrame, unsigned nCaptured, unsigned nLength);
    bool Accepts(const unsigned char* pFrame, unsigned nLength) const;
    void FailReads(const char* pszReason);
    // bAtOnce: the read completes inside its own post.
    static void Complete(const POSTED_READ& read, ULONG_PTR nStatus, const unsigned char* pFrame, unsigned nLength,
                         bool bAtOnce);
    // The event the read's last completion signalled, kept in the record's
    // reserved bytes; none while it waits.
    static HANDLE SignalledEvent(const DRIVER_READ* pRead);
    static void SetSignalledEvent(DRIVER_READ* pRead, HANDLE hEvent);

    const CPcapApi* m_pApi;
    pcap_t* m_pSender;
    std::string m_strDevice;
    int m_nSnapLength;
    pcap_t* m_pCapture = nullptr;  // opened with the thread
    unsigned char m_Mac[6];
    bool m_bHasMac;
    std::atomic<ULONG> m_nFilter;

    CRITICAL_SECTION m_lock;      // the queue, the ring and the states below
    std::deque<POSTED_READ> m_posted;
    CFrameRing m_ring;
    bool m_bClosing = false;
    bool m_bFailed = false;
    bool m_bWaitingForSpace = false;  // the capture thread waits for m_hSpace
    HANDLE m_hSpace;              // auto-reset: the ring has room again, or closing
    HANDLE m_hThread = nullptr;
    CRITICAL_SECTION m_sendLock;
};
