// One raw Ethernet link to the cameras' segment, whatever carries it: the
// packet-capture library natively, the raw-packet driver library on Windows,
// an in-memory segment in tests. The commands see only this interface.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Whether the adapter can carry frames now, as the system tells it: down
// (switched off), no carrier (on, but no cable or peer), up; unknown when the
// system does not say.
enum LinkState { LINK_UNKNOWN, LINK_UP, LINK_NO_CARRIER, LINK_DOWN };

struct AdapterAddress {
    unsigned char address[4] = {0, 0, 0, 0};
    unsigned char mask[4] = {0, 0, 0, 0};
};

struct AdapterInfo {
    std::string name;        // what the user types and `adapters` shows
    std::string device;      // what the backend opens
    unsigned char mac[6] = {0, 0, 0, 0, 0, 0};
    bool hasMac = false;
    LinkState state = LINK_UNKNOWN;
    // Every IPv4 address of the adapter, in the system's order: a segment
    // may be reached through any of them.
    std::vector<AdapterAddress> addresses;
};

// Called for each protocol frame received; the bytes are valid only during the call.
typedef std::function<void(int nLength, const unsigned char* pFrame)> FrameHandler;

class ILink {
public:
    virtual ~ILink() = default;
    // Sends one frame; bytes 6-11 are overwritten with the adapter's address.
    virtual bool Send(unsigned char* pFrame, int nLength) = 0;
    // Hands every waiting frame of the protocol to the handler, waiting up to
    // nTimeoutMs for the first. False when the link has failed.
    virtual bool Receive(int nTimeoutMs, const FrameHandler& handler) = 0;
    // After a false Send or Receive: the adapter and the system's reason,
    // for the message that tells the user the link failed.
    virtual std::string LastError() const { return std::string(); }
    // Address resolution frames (EtherType 0x0806) received from now on go
    // to this handler during Receive, never to Receive's own handler, which
    // keeps seeing the protocol's frames alone. An empty handler drops them
    // again. False when this link cannot carry them.
    virtual bool SetArpHandler(const FrameHandler& handler)
    {
        (void)handler;
        return false;
    }
};

// The adapters this machine offers, in the order `adapters` lists them.
std::vector<AdapterInfo> ListAdapters(std::string* pError);
// Opens the link on one adapter, receiving frames of the protocol (and of
// address resolution, handed apart: SetArpHandler).
std::unique_ptr<ILink> OpenLink(const AdapterInfo& adapter, std::string* pError);
