// What a set-network request changes on one camera, and the record the
// request carries: the camera's own discovered values with the changed ones
// put in, completed the way the window's "&Apply" completes its form.
#pragma once

#include "records.h"

#include <cstdint>
#include <string>
#include <vector>

struct NetworkChange {
    bool hasIp = false;
    bool hasMask = false;
    bool hasGateway = false;
    unsigned char ip[4] = {0, 0, 0, 0};
    unsigned char mask[4] = {0, 0, 0, 0};
    unsigned char gateway[4] = {0, 0, 0, 0};
    // The three name servers, each kept as the camera has it unless given.
    bool hasDns[3] = {false, false, false};
    unsigned char dns[3][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    int addressMode = 0;  // 0: the camera's current addressing
    bool hasName = false;
    std::string name;
    bool hasPort = false;
    int32_t port = 0;
    bool hasUser = false;
    std::string user;
    bool hasPassword = false;
    std::string password;  // never printed
};

// "static", "dhcp", "pppoe" (also "manual" for static); false otherwise.
bool ParseAddressMode(const std::string& text, int* pMode);
const char* AddressModeWord(int mode);

// Parses a MAC in the spellings admins' tools print: 02:4b:00:00:00:0a,
// 02-4B-00-00-00-0A, 024b.0000.000a or 024b0000000a, in any case; false
// when malformed.
bool ParseMacText(const std::string& text, unsigned char mac[6]);

// Each takes the text of one field through the shared rules; the message of
// the rule on failure, empty on success.
std::string TakeAddress(const char* pszField, const std::string& text, unsigned char out[4]);
std::string TakeNetMask(const std::string& text, unsigned char out[4]);
std::string TakePort(const std::string& text, int32_t* pPort);
std::string TakeText(const char* pszField, const std::string& text, int nMaxChars, std::string* pOut);

// An address as one number, first byte highest (for order and ranges), and back.
uint32_t AddressValue(const unsigned char* pAddress);
void AddressBytes(uint32_t value, unsigned char* pAddress);

// The interface the camera runs on now: wireless for statuses 3, 4 and 6.
int CurrentInterface(const CameraRecord& camera);
// The addressing the camera uses now, 0 for a status outside 1-6.
int CurrentAddressMode(const CameraRecord& camera);
// Status a camera reports after a request with this interface and addressing.
int StatusAfterSet(int interfaceType, int addressMode);

// Whether the change asks for anything at all.
bool ChangesAnything(const NetworkChange& change);

// The set-network record: the camera's MAC, wireless capability and second
// port, and for every other field its own value or the changed one. Unlike
// the window's "&Apply", which fills all three name servers with the build's
// default, the command line keeps the camera's name servers unless the change
// gives them: what the user did not change stays as it was.
CameraRecord BuildSetRecord(const CameraRecord& camera, const NetworkChange& change);

// The fields whose reported value differs from the request's, as
// "ip 10.0.0.5 (wanted 10.0.0.9)"; empty when the camera took them all.
// Every field the camera reports back is compared: name, ports and mode
// always; address, mask, gateway and name servers with manual addressing,
// and under DHCP or PPPoE those the change gave (otherwise the network hands
// them out); under PPPoE the user name. The password is never compared nor
// named.
std::vector<std::string> Mismatches(const CameraRecord& reported, const CameraRecord& sent, const NetworkChange& change);
