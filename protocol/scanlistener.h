// Callbacks through which the scanner reports accepted frames. They run on the
// scanner's worker thread, one frame at a time. Every operation has a default
// body so a listener overrides only what it needs. The scanner never owns or
// deletes its listener, hence no virtual destructor.
#pragma once

#include <cstdint>

class IFrameListener {
public:
    // Every accepted frame, after the scanner has merged it; the bytes are
    // valid only during the call.
    virtual void OnFrameReceived(int nLength, const unsigned char* pFrame)
    {
        (void)nLength;
        (void)pFrame;
    }
    // Kept for the listener layout; the scanner never calls it.
    virtual bool OnReserved(uint32_t nFirst, uint32_t nSecond)
    {
        (void)nFirst;
        (void)nSecond;
        return true;
    }

protected:
    ~IFrameListener() = default;
};

class IScanListener : public IFrameListener {
public:
    // After each frame accepted while discovering (a camera or an access-point list).
    virtual void OnScanReply() {}
    // After each frame accepted while configuring.
    virtual void OnSetReply() {}

protected:
    ~IScanListener() = default;
};
