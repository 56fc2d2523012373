/*
 * Merges a discovered camera with the user's change and works out which fields that merge touches.
 * The has flags of NetworkChange steer all of it: a set flag takes the change's value, a clear one
 * falls back to the camera's. UseNameServerWhereNone edits the change itself, so it has to run
 * before BuildSetRecord for its servers to reach the record. No state is kept between calls.
 */
#include "setnetwork.h"

#include "fieldtext.h"
#include "settingsrules.h"
#include "statustable.h"

#include <cstring>

CameraRecord BuildSetRecord(const CameraRecord& camera, const NetworkChange& change)
{
    CameraRecord r;
    // Whatever the lines below do not assign, currentStatus among them, goes out as zero rather
    // than as stack contents.
    std::memset(&r, 0, sizeof(r));
    std::memcpy(r.mac, camera.mac, 6);
    r.wifiCapability = camera.wifiCapability;
    std::memcpy(r.ip, change.hasIp ? change.ip : camera.ip, 4);
    std::memcpy(r.netMask, change.hasMask ? change.mask : camera.netMask, 4);
    std::memcpy(r.gateway, change.hasGateway ? change.gateway : camera.gateway, 4);
    std::memcpy(r.dns1, change.hasDns[0] ? change.dns[0] : camera.dns1, 4);
    std::memcpy(r.dns2, change.hasDns[1] ? change.dns[1] : camera.dns2, 4);
    std::memcpy(r.dns3, change.hasDns[2] ? change.dns[2] : camera.dns3, 4);
    r.port1 = change.hasPort ? change.port : camera.port1;
    r.port2 = change.hasPort2 ? change.port2 : camera.port2;
    PutFieldText(r.cameraName, change.hasName ? change.name : FieldText(camera.cameraName));
    PutFieldText(r.userName, change.hasUser ? change.user : FieldText(camera.userName));
    PutFieldText(r.password, change.hasPassword ? change.password : FieldText(camera.password));
    if (change.interfaceType != 0)
        r.interfaceType = change.interfaceType;
    else
        r.interfaceType = IsWirelessStatus(camera.currentStatus) ? INTERFACE_WIRELESS : INTERFACE_ETHERNET;
    // Interface and addressing fall back to the camera's status separately. A camera on
    // STATUS_WIRELESS_DHCP whose change names only INTERFACE_ETHERNET gets Ethernet with DHCP.
    r.addressMode = change.addressMode != 0 ? change.addressMode : AddressModeOfStatus(camera.currentStatus);
    return r;
}

void UseNameServerWhereNone(const CameraRecord& camera, const unsigned char pServer[4], NetworkChange* pChange)
{
    const unsigned char* servers[3] = {camera.dns1, camera.dns2, camera.dns3};
    // One nonzero byte in any of the three servers leaves the change untouched, including servers
    // it already gives.
    for (const unsigned char* pDns : servers) {
        if (pDns[0] != 0 || pDns[1] != 0 || pDns[2] != 0 || pDns[3] != 0)
            return;
    }
    for (int i = 0; i < 3; ++i) {
        pChange->hasDns[i] = true;
        std::memcpy(pChange->dns[i], pServer, 4);
    }
}

uint32_t LackingFieldsSentBack(const CameraRecord& camera, const NetworkChange& change)
{
    // Each row ties reply bits to the flag that makes them harmless. Name and user have two bits
    // because a text can be absent or cut, and giving a new one settles both. With replyLacks
    // holding REPLY_LACKS_DNS3 and REPLY_NAME_CUT and only a name given, the result is
    // REPLY_LACKS_DNS3.
    const struct {
        uint32_t bits;
        bool bGiven;
    } fields[] = {
        {REPLY_LACKS_IP, change.hasIp},
        {REPLY_LACKS_MASK, change.hasMask},
        {REPLY_LACKS_GATEWAY, change.hasGateway},
        {REPLY_LACKS_DNS1, change.hasDns[0]},
        {REPLY_LACKS_DNS2, change.hasDns[1]},
        {REPLY_LACKS_DNS3, change.hasDns[2]},
        {REPLY_LACKS_PORT1, change.hasPort},
        {REPLY_LACKS_PORT2, change.hasPort2},
        {REPLY_LACKS_NAME | REPLY_NAME_CUT, change.hasName},
        {REPLY_LACKS_USER | REPLY_USER_CUT, change.hasUser},
        {REPLY_LACKS_PASSWORD, change.hasPassword},
    };
    uint32_t sentBack = 0;
    for (const auto& field : fields) {
        if (!field.bGiven)
            sentBack |= camera.replyLacks & field.bits;
    }
    return sentBack;
}

NetworkChange ChangedFields(const CameraRecord& camera, const NetworkChange& change)
{
    // Only flags are cleared; the values stay in the copy, so readers must test the flag first.
    // interfaceType and addressMode pass through uncompared. Clearing an equal field leaves
    // BuildSetRecord's result the same, but LackingFieldsSentBack then counts that field as not
    // given.
    NetworkChange changed = change;
    changed.hasIp = change.hasIp && std::memcmp(change.ip, camera.ip, 4) != 0;
    changed.hasMask = change.hasMask && std::memcmp(change.mask, camera.netMask, 4) != 0;
    changed.hasGateway = change.hasGateway && std::memcmp(change.gateway, camera.gateway, 4) != 0;
    const unsigned char* servers[3] = {camera.dns1, camera.dns2, camera.dns3};
    for (int i = 0; i < 3; ++i)
        changed.hasDns[i] = change.hasDns[i] && std::memcmp(change.dns[i], servers[i], 4) != 0;
    changed.hasPort = change.hasPort && change.port != camera.port1;
    changed.hasPort2 = change.hasPort2 && change.port2 != camera.port2;
    changed.hasName = change.hasName && change.name != FieldText(camera.cameraName);
    changed.hasUser = change.hasUser && change.user != FieldText(camera.userName);
    changed.hasPassword = change.hasPassword && change.password != FieldText(camera.password);
    return changed;
}
