// The one builder of a set-network record: a camera as it was discovered and
// a change that says what the user set. The window's "Apply" gives every
// field of its form (the name servers, which it does not show, stay the
// camera's: UseNameServerWhereNone); the command line gives only what its
// options or plan line name and keeps the camera's own values for the rest.
#pragma once

#include "records.h"

#include <cstdint>
#include <string>

// What a set-network request changes on one camera. A field not given is
// sent as the camera has it.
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
    // 0: the interface the camera runs on now (wired unless its status
    // names the wireless one).
    int interfaceType = 0;
    // 0: the addressing the camera uses now, none for a status outside the
    // table (the request then goes out with opcode 0x00).
    int addressMode = 0;
    // Texts go into the record byte for byte as given, their first 32 bytes
    // (callers refuse longer ones, and zero bytes, before they get here).
    bool hasName = false;
    std::string name;
    bool hasPort = false;
    int32_t port = 0;
    // The second port, which no form shows: the window hands back what its
    // hidden field holds.
    bool hasPort2 = false;
    int32_t port2 = 0;
    bool hasUser = false;
    std::string user;
    bool hasPassword = false;
    std::string password;  // never printed
};

// The set-network record: the camera's MAC and wireless capability, and for
// every other field the change's value where it gives one and the camera's
// own otherwise. Its status and adapter row are zero (no frame carries them).
CameraRecord BuildSetRecord(const CameraRecord& camera, const NetworkChange& change);

// The fields of the camera that its record does not hold whole and that the
// change does not give: REPLY_LACKS_* bits of what its discovery reply ended
// before, REPLY_NAME_CUT / REPLY_USER_CUT for a 33-byte text kept as its
// first 32. Sent back, such a field would overwrite the camera's own value
// with zeros or a cut text. The wireless capability is not among them: the
// request only echoes it.
uint32_t LackingFieldsSentBack(const CameraRecord& camera, const NetworkChange& change);

// The change without the fields it gives as the camera already has them
// (texts compared byte for byte with the record's): what a form that sends
// every field holds that the user changed.
NetworkChange ChangedFields(const CameraRecord& camera, const NetworkChange& change);

// The camera's own name servers stay; where it reports 0.0.0.0 in all three
// (none at all), the change gives it pServer in all three.
void UseNameServerWhereNone(const CameraRecord& camera, const unsigned char pServer[4], NetworkChange* pChange);
