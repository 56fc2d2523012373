// The one builder of the set-network record: what it takes from the change,
// what it keeps from the camera, and how the camera's status fills the
// interface and addressing nobody chose.
#include "cameraframes.h"
#include "setnetwork.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// Makes a camera with recognisable values where the builder must not copy: 0xA5 in whatever is not
// set below, 77 as interface and addressing, 3 as the adapter. One of these passed straight
// through would show in the comparison. Only the status varies, because the builder derives the
// interface and addressing from it.
CameraRecord Camera(int status)
{
    CameraRecord r;
    std::memset(&r, 0xA5, sizeof(r));  // no field may pass on by accident
    const unsigned char mac[6] = {0x02, 0x4B, 0x00, 0x00, 0x00, 0x0A};
    std::memcpy(r.mac, mac, 6);
    const unsigned char ip[4] = {192, 168, 1, 10}, mask[4] = {255, 255, 255, 0}, gw[4] = {192, 168, 1, 1};
    std::memcpy(r.ip, ip, 4);
    std::memcpy(r.netMask, mask, 4);
    std::memcpy(r.gateway, gw, 4);
    const unsigned char d1[4] = {9, 9, 9, 9}, d2[4] = {149, 112, 112, 112}, d3[4] = {0, 0, 0, 0};
    std::memcpy(r.dns1, d1, 4);
    std::memcpy(r.dns2, d2, 4);
    std::memcpy(r.dns3, d3, 4);
    r.port1 = 80;
    r.port2 = 554;
    r.wifiCapability = 1;
    // Texts end at their first zero; what follows it is the camera's garbage.
    std::memcpy(r.cameraName, "Porch\0junk", 10);
    // The counts take in the zero and the junk but not the literal's own terminator, so 0xA5 bytes
    // run on from the junk to the end of the field.
    std::memcpy(r.userName, "dialer\0junk", 11);
    std::memcpy(r.password, "pw\0junk", 7);
    r.currentStatus = static_cast<unsigned char>(status);
    r.interfaceType = 77;
    r.addressMode = 77;
    r.adapter = 3;
    return r;
}

// The record the builder makes from Camera(STATUS_WIRELESS_DHCP) when the
// change gives nothing: texts cut at their first zero and zero-filled.
CameraRecord Expected(const CameraRecord& camera)
{
    CameraRecord r;
    std::memset(&r, 0, sizeof(r));
    std::memcpy(r.mac, camera.mac, 6);
    r.wifiCapability = camera.wifiCapability;
    std::memcpy(r.ip, camera.ip, 4);
    std::memcpy(r.netMask, camera.netMask, 4);
    std::memcpy(r.gateway, camera.gateway, 4);
    std::memcpy(r.dns1, camera.dns1, 4);
    std::memcpy(r.dns2, camera.dns2, 4);
    std::memcpy(r.dns3, camera.dns3, 4);
    r.port1 = camera.port1;
    r.port2 = camera.port2;
    // Copying into a zeroed record leaves zeros after each text up to the field's end, which the
    // comparison over TEXT_FIELD_SIZE requires.
    std::strcpy(r.cameraName, "Porch");
    std::strcpy(r.userName, "dialer");
    std::strcpy(r.password, "pw");
    r.interfaceType = INTERFACE_WIRELESS;  // status 4 below
    r.addressMode = ADDRESS_DHCP;
    return r;
}

// Compares field by field, since a memcmp of whole records could differ in padding. Texts are
// compared over the full field, so junk left behind a terminator fails even where the strings read
// alike. Status and adapter are held against 0 and not against the wanted record: the builder must
// not carry them over, though Camera() sets both.
void ExpectSameRecord(const CameraRecord& got, const CameraRecord& want, const char* pszCase)
{
    EXPECT_EQ(std::memcmp(got.mac, want.mac, 6), 0) << pszCase;
    EXPECT_EQ(got.wifiCapability, want.wifiCapability) << pszCase;
    EXPECT_EQ(std::memcmp(got.ip, want.ip, 4), 0) << pszCase;
    EXPECT_EQ(std::memcmp(got.netMask, want.netMask, 4), 0) << pszCase;
    EXPECT_EQ(std::memcmp(got.gateway, want.gateway, 4), 0) << pszCase;
    EXPECT_EQ(std::memcmp(got.dns1, want.dns1, 4), 0) << pszCase;
    EXPECT_EQ(std::memcmp(got.dns2, want.dns2, 4), 0) << pszCase;
    EXPECT_EQ(std::memcmp(got.dns3, want.dns3, 4), 0) << pszCase;
    EXPECT_EQ(got.port1, want.port1) << pszCase;
    EXPECT_EQ(got.port2, want.port2) << pszCase;
    EXPECT_EQ(std::memcmp(got.cameraName, want.cameraName, TEXT_FIELD_SIZE), 0) << pszCase;
    EXPECT_EQ(std::memcmp(got.userName, want.userName, TEXT_FIELD_SIZE), 0) << pszCase;
    EXPECT_EQ(std::memcmp(got.password, want.password, TEXT_FIELD_SIZE), 0) << pszCase;
    EXPECT_EQ(got.interfaceType, want.interfaceType) << pszCase;
    EXPECT_EQ(got.addressMode, want.addressMode) << pszCase;
    EXPECT_EQ(got.currentStatus, 0) << pszCase;
    EXPECT_EQ(got.adapter, 0) << pszCase;
}

// One row of the table: change edits an empty NetworkChange, and expect makes the matching
// difference to the record Expected() gives. A row so states only what it alters, and the
// comparison of the other fields shows that nothing else moved.
struct FieldCase {
    const char* pszName;
    std::function<void(NetworkChange*)> change;
    std::function<void(CameraRecord*)> expect;  // applied to the kept record
};

// Differs from each address in Camera(), so a field that wrongly kept its old value cannot pass as
// changed.
const unsigned char NEW_ADDRESS[4] = {10, 1, 2, 3};

// A field with a has flag is taken when the flag is set, whatever the value: port 0 and an empty
// name are sent, while an address without its flag is ignored. Interface and addressing have no
// flag, so their default must stand for not chosen. Texts pass as bytes without conversion and are
// cut after 32, which leaves the field's last byte zero for the terminator.
const FieldCase FIELD_CASES[] = {
    {"nothing", [](NetworkChange*) {}, [](CameraRecord*) {}},
    {"ip", [](NetworkChange* c) { c->hasIp = true; std::memcpy(c->ip, NEW_ADDRESS, 4); },
     [](CameraRecord* r) { std::memcpy(r->ip, NEW_ADDRESS, 4); }},
    {"mask", [](NetworkChange* c) { c->hasMask = true; std::memcpy(c->mask, NEW_ADDRESS, 4); },
     [](CameraRecord* r) { std::memcpy(r->netMask, NEW_ADDRESS, 4); }},
    {"gateway", [](NetworkChange* c) { c->hasGateway = true; std::memcpy(c->gateway, NEW_ADDRESS, 4); },
     [](CameraRecord* r) { std::memcpy(r->gateway, NEW_ADDRESS, 4); }},
    {"dns1", [](NetworkChange* c) { c->hasDns[0] = true; std::memcpy(c->dns[0], NEW_ADDRESS, 4); },
     [](CameraRecord* r) { std::memcpy(r->dns1, NEW_ADDRESS, 4); }},
    {"dns2", [](NetworkChange* c) { c->hasDns[1] = true; std::memcpy(c->dns[1], NEW_ADDRESS, 4); },
     [](CameraRecord* r) { std::memcpy(r->dns2, NEW_ADDRESS, 4); }},
    {"dns3 zero", [](NetworkChange* c) { c->hasDns[2] = true; std::memset(c->dns[2], 0, 4); },
     [](CameraRecord* r) { std::memset(r->dns3, 0, 4); }},
    {"dns given but not flagged", [](NetworkChange* c) { std::memcpy(c->dns[0], NEW_ADDRESS, 4); },
     [](CameraRecord*) {}},
    {"port", [](NetworkChange* c) { c->hasPort = true; c->port = 8088; }, [](CameraRecord* r) { r->port1 = 8088; }},
    {"port2", [](NetworkChange* c) { c->hasPort2 = true; c->port2 = 0; }, [](CameraRecord* r) { r->port2 = 0; }},
    {"name", [](NetworkChange* c) { c->hasName = true; c->name = "Gate 7"; },
     [](CameraRecord* r) { std::strcpy(r->cameraName, "Gate 7"); }},
    {"empty name", [](NetworkChange* c) { c->hasName = true; }, [](CameraRecord* r) { std::memset(r->cameraName, 0, TEXT_FIELD_SIZE); }},
    {"name in another code page, byte for byte",
     [](NetworkChange* c) { c->hasName = true; c->name = "\x93\xfa\x96\x7b\xff\x80"; },
     [](CameraRecord* r) { std::strcpy(r->cameraName, "\x93\xfa\x96\x7b\xff\x80"); }},
    {"name of 40 bytes: its first 32", [](NetworkChange* c) { c->hasName = true; c->name = std::string(40, 'N'); },
     [](CameraRecord* r) { std::memset(r->cameraName, 'N', 32); }},
    {"user", [](NetworkChange* c) { c->hasUser = true; c->user = "other"; },
     [](CameraRecord* r) { std::memcpy(r->userName, "other\0", 7); }},
    {"password", [](NetworkChange* c) { c->hasPassword = true; c->password = std::string(32, '\xe9'); },
     [](CameraRecord* r) { std::memset(r->password, '\xe9', 32); }},
    {"interface", [](NetworkChange* c) { c->interfaceType = INTERFACE_ETHERNET; },
     [](CameraRecord* r) { r->interfaceType = INTERFACE_ETHERNET; }},
    {"addressing", [](NetworkChange* c) { c->addressMode = ADDRESS_PPPOE; },
     [](CameraRecord* r) { r->addressMode = ADDRESS_PPPOE; }},
    {"a pair outside the table goes as given",
     [](NetworkChange* c) {
         // BuildSetRecord does not check the pair. A pair outside the table is dealt with later,
         // by BuildSetNetworkRequest, which then puts 0x00 as the opcode.
         c->interfaceType = 3;
         c->addressMode = 9;
     },
     [](CameraRecord* r) {
         r->interfaceType = 3;
         r->addressMode = 9;
     }},
};

}  // namespace

TEST(SetRecord, TakesEachGivenFieldAndKeepsTheRest)
{
    const CameraRecord camera = Camera(STATUS_WIRELESS_DHCP);
    for (const FieldCase& c : FIELD_CASES) {
        NetworkChange change;
        c.change(&change);
        CameraRecord want = Expected(camera);
        c.expect(&want);
        ExpectSameRecord(BuildSetRecord(camera, change), want, c.pszName);
    }
}

TEST(SetRecord, EveryFieldGivenLeavesOnlyTheCamerasMacAndWirelessCapability)
{
    // The status says wired and manual while the change asks for wireless and PPPoE, so the opcode
    // 0x53 at the end can come only from the change.
    CameraRecord camera = Camera(STATUS_ETHERNET_MANUAL);
    // Camera() gives 1 here; the other value shows that the byte is copied from the camera and not
    // fixed.
    camera.wifiCapability = 0;
    NetworkChange c;
    c.hasIp = c.hasMask = c.hasGateway = c.hasPort = c.hasPort2 = c.hasName = c.hasUser = c.hasPassword = true;
    const unsigned char a[4] = {10, 0, 0, 5}, m[4] = {255, 0, 0, 0}, g[4] = {10, 0, 0, 1}, d[4] = {8, 8, 8, 8};
    std::memcpy(c.ip, a, 4);
    std::memcpy(c.mask, m, 4);
    std::memcpy(c.gateway, g, 4);
    for (int i = 0; i < 3; ++i) {
        c.hasDns[i] = true;
        std::memcpy(c.dns[i], d, 4);
    }
    c.port = 81;
    c.port2 = 8554;
    c.name = "n";
    c.user = "u";
    c.password = "p";
    c.interfaceType = INTERFACE_WIRELESS;
    c.addressMode = ADDRESS_PPPOE;
    CameraRecord r = BuildSetRecord(camera, c);
    EXPECT_EQ(std::memcmp(r.mac, camera.mac, 6), 0);
    EXPECT_EQ(r.wifiCapability, 0);
    EXPECT_EQ(std::memcmp(r.ip, a, 4), 0);
    EXPECT_EQ(std::memcmp(r.netMask, m, 4), 0);
    EXPECT_EQ(std::memcmp(r.gateway, g, 4), 0);
    for (const unsigned char* pDns : {r.dns1, r.dns2, r.dns3})
        EXPECT_EQ(std::memcmp(pDns, d, 4), 0);
    EXPECT_EQ(r.port1, 81);
    EXPECT_EQ(r.port2, 8554);
    EXPECT_STREQ(r.cameraName, "n");
    EXPECT_STREQ(r.userName, "u");
    EXPECT_STREQ(r.password, "p");
    EXPECT_EQ(r.interfaceType, INTERFACE_WIRELESS);
    EXPECT_EQ(r.addressMode, ADDRESS_PPPOE);
    CNetworkPacket packet;
    BuildSetNetworkRequest(packet, r);
    EXPECT_EQ(packet.GetData()[OPCODE_OFFSET], 0x53);
}

// The opcode is checked as well, so a row follows the status through both builders: status 4
// becomes wireless with DHCP in the record and 0x43 in the frame.
struct StatusCase {
    int status;
    int interfaceType;  // what the record gets when the change names none
    int addressMode;
    unsigned char opcode;
};

TEST(SetRecord, TheCamerasStatusFillsWhatTheChangeLeaves)
{
    // The statuses do not run in the order of the opcodes: 1 to 4 go through manual and DHCP for
    // each interface, but PPPoE comes at the end, so 5 is wired and 6 wireless. Taking 3 and up as
    // wireless would go wrong at 5, where the opcode falls back to 0x23 after 0x43.
    const StatusCase cases[] = {
        {1, INTERFACE_ETHERNET, ADDRESS_MANUAL, 0x03}, {2, INTERFACE_ETHERNET, ADDRESS_DHCP, 0x13},
        {3, INTERFACE_WIRELESS, ADDRESS_MANUAL, 0x33}, {4, INTERFACE_WIRELESS, ADDRESS_DHCP, 0x43},
        {5, INTERFACE_ETHERNET, ADDRESS_PPPOE, 0x23},  {6, INTERFACE_WIRELESS, ADDRESS_PPPOE, 0x53},
        // No status of the table: wired, no addressing, and the request goes
        // out with opcode 0x00.
        {0, INTERFACE_ETHERNET, 0, 0x00},              {7, INTERFACE_ETHERNET, 0, 0x00},
        {15, INTERFACE_ETHERNET, 0, 0x00},
    };
    for (const StatusCase& c : cases) {
        const CameraRecord camera = Camera(c.status);
        CameraRecord r = BuildSetRecord(camera, NetworkChange());
        EXPECT_EQ(r.interfaceType, c.interfaceType) << c.status;
        EXPECT_EQ(r.addressMode, c.addressMode) << c.status;
        CNetworkPacket packet;
        BuildSetNetworkRequest(packet, r);
        EXPECT_EQ(packet.GetData()[OPCODE_OFFSET], c.opcode) << c.status;

        // A new addressing keeps the interface the camera runs on.
        NetworkChange dhcp;
        // With status 7 this gives wired with DHCP, a pair of the table, so choosing the
        // addressing alone is enough to turn opcode 0x00 into 0x13.
        dhcp.addressMode = ADDRESS_DHCP;
        r = BuildSetRecord(camera, dhcp);
        EXPECT_EQ(r.interfaceType, c.interfaceType) << c.status;
        EXPECT_EQ(r.addressMode, ADDRESS_DHCP) << c.status;
        // A chosen interface keeps the addressing the camera uses.
        NetworkChange wireless;
        // For the statuses outside the table the addressing stays 0, and wireless with 0 still has
        // opcode 0x00: the interface alone does not complete the pair.
        wireless.interfaceType = INTERFACE_WIRELESS;
        r = BuildSetRecord(camera, wireless);
        EXPECT_EQ(r.interfaceType, INTERFACE_WIRELESS) << c.status;
        EXPECT_EQ(r.addressMode, c.addressMode) << c.status;
    }
}

TEST(SetRecord, AHostileCameraTextIsCutToWhatTheFieldCarries)
{
    // A record whose name fills every byte, with no terminator at all.
    CameraRecord camera = Camera(STATUS_ETHERNET_DHCP);
    // sizeof takes in the last byte, so no zero is left in the field and the builder has to stop
    // at its end by itself.
    std::memset(camera.cameraName, 'X', sizeof(camera.cameraName));
    std::memset(camera.password, '\x01', sizeof(camera.password));
    CameraRecord r = BuildSetRecord(camera, NetworkChange());
    EXPECT_EQ(std::string(r.cameraName), std::string(32, 'X'));
    EXPECT_EQ(std::string(r.password), std::string(32, '\x01'));
    CNetworkPacket packet;
    BuildSetNetworkRequest(packet, r);
    // Offset 89 is zero only because BuildSetRecord cut the name to 32; BuildSetNetworkRequest
    // sends all 33 bytes of a name that fills its field.
    EXPECT_EQ(packet.GetData()[57 + 32], 0) << "the name's 33rd byte stays zero on the wire";
}

// What a short or cut reply did not carry goes back only where the change
// gives it; the wireless capability, which the request only echoes, never
// counts.
TEST(SetRecord, FieldsAReplyLackedAreSentBackOnlyWhenGiven)
{
    const uint32_t ACCOUNT = REPLY_LACKS_USER | REPLY_LACKS_PASSWORD;
    const uint32_t ALL = 0x0FFFu;
    NetworkChange account;
    account.hasUser = account.hasPassword = true;
    NetworkChange name;
    name.hasName = true;
    NetworkChange everything;
    everything.hasIp = everything.hasMask = everything.hasGateway = true;
    everything.hasDns[0] = everything.hasDns[1] = everything.hasDns[2] = true;
    everything.hasPort = everything.hasPort2 = true;
    everything.hasName = everything.hasUser = everything.hasPassword = true;
    NetworkChange allButDns3 = everything;
    allButDns3.hasDns[2] = false;
    // The result is the lacks mask without the bits of the fields given and without the wireless
    // bit. With name and user both cut and only the name given, REPLY_USER_CUT is left; with
    // nothing given both stay. Cut and absent texts are treated alike.
    struct Case {
        const char* pszWhat;
        uint32_t lacks;
        NetworkChange change;
        uint32_t sentBack;
    } cases[] = {
        {"a full reply", 0, NetworkChange(), 0},
        {"no account, nothing given", ACCOUNT, NetworkChange(), ACCOUNT},
        {"no account, the account given", ACCOUNT, account, 0},
        {"no account, the name given", ACCOUNT, name, ACCOUNT},
        {"no wireless byte", REPLY_LACKS_WIFI, NetworkChange(), 0},
        {"everything lacking, everything given", ALL, everything, 0},
        {"everything lacking, all but a name server given", ALL, allButDns3, uint32_t(REPLY_LACKS_DNS3)},
        {"a cut name and user", REPLY_NAME_CUT | REPLY_USER_CUT, NetworkChange(),
         uint32_t(REPLY_NAME_CUT | REPLY_USER_CUT)},
        {"a cut name, given", REPLY_NAME_CUT | REPLY_USER_CUT, name, uint32_t(REPLY_USER_CUT)},
    };
    for (const Case& c : cases) {
        CameraRecord camera = Camera(STATUS_ETHERNET_MANUAL);
        camera.replyLacks = c.lacks;
        EXPECT_EQ(LackingFieldsSentBack(camera, c.change), c.sentBack) << c.pszWhat;
    }
}

// A form sends every field; what it holds as the camera has it is not a
// change, and every field that differs is one.
TEST(SetRecord, ChangedFieldsAreTheOnesThatDiffer)
{
    const CameraRecord camera = Camera(STATUS_ETHERNET_MANUAL);
    // Flags every field with the value the camera already has. Each case below starts from a copy,
    // so a single edit is the only difference.
    NetworkChange same;
    same.hasIp = same.hasMask = same.hasGateway = true;
    std::memcpy(same.ip, camera.ip, 4);
    std::memcpy(same.mask, camera.netMask, 4);
    std::memcpy(same.gateway, camera.gateway, 4);
    const unsigned char* servers[3] = {camera.dns1, camera.dns2, camera.dns3};
    for (int i = 0; i < 3; ++i) {
        same.hasDns[i] = true;
        std::memcpy(same.dns[i], servers[i], 4);
    }
    same.hasPort = same.hasPort2 = true;
    same.port = camera.port1;
    same.port2 = camera.port2;
    same.hasName = same.hasUser = same.hasPassword = true;
    // The camera's field goes on with junk after its zero, so the two are equal only if the
    // camera's text is read up to that zero.
    same.name = "Porch";
    same.user = "dialer";
    same.password = "pw";
    same.addressMode = ADDRESS_DHCP;

    // The flag of a field that matches comes back cleared, so an untouched form leaves no field to
    // send.
    NetworkChange none = ChangedFields(camera, same);
    EXPECT_FALSE(none.hasIp || none.hasMask || none.hasGateway || none.hasDns[0] || none.hasDns[1] ||
                 none.hasDns[2] || none.hasPort || none.hasPort2 || none.hasName || none.hasUser ||
                 none.hasPassword);
    EXPECT_EQ(none.addressMode, ADDRESS_DHCP) << "the addressing is not a field of the record";

    // The text rows settle that texts are compared over their whole length. "Porc" is a prefix of
    // "Porch" and still a change; "Porch" with its zero and junk has 10 bytes against 5 and is one
    // too, although both read alike as C strings. An emptied user name is also a change.
    const struct {
        const char* pszWhat;
        std::function<void(NetworkChange&)> edit;
        std::function<bool(const NetworkChange&)> changed;
    } cases[] = {
        {"address", [](NetworkChange& c) { c.ip[3] = 11; }, [](const NetworkChange& c) { return c.hasIp; }},
        {"mask", [](NetworkChange& c) { c.mask[3] = 128; }, [](const NetworkChange& c) { return c.hasMask; }},
        {"gateway", [](NetworkChange& c) { c.gateway[3] = 254; },
         [](const NetworkChange& c) { return c.hasGateway; }},
        {"third name server", [](NetworkChange& c) { c.dns[2][0] = 8; },
         [](const NetworkChange& c) { return c.hasDns[2]; }},
        {"port", [](NetworkChange& c) { c.port = 8080; }, [](const NetworkChange& c) { return c.hasPort; }},
        {"second port", [](NetworkChange& c) { c.port2 = 0; }, [](const NetworkChange& c) { return c.hasPort2; }},
        {"name", [](NetworkChange& c) { c.name = "Porc"; }, [](const NetworkChange& c) { return c.hasName; }},
        {"name with the camera's garbage", [](NetworkChange& c) { c.name = std::string("Porch\0junk", 10); },
         [](const NetworkChange& c) { return c.hasName; }},
        {"user", [](NetworkChange& c) { c.user = ""; }, [](const NetworkChange& c) { return c.hasUser; }},
        {"password", [](NetworkChange& c) { c.password = "pw2"; },
         [](const NetworkChange& c) { return c.hasPassword; }},
    };
    for (const auto& c : cases) {
        NetworkChange edited = same;
        c.edit(edited);
        NetworkChange changed = ChangedFields(camera, edited);
        EXPECT_TRUE(c.changed(changed)) << c.pszWhat;
        // Only that one.
        int nChanged = changed.hasIp + changed.hasMask + changed.hasGateway + changed.hasDns[0] + changed.hasDns[1] +
                       changed.hasDns[2] + changed.hasPort + changed.hasPort2 + changed.hasName + changed.hasUser +
                       changed.hasPassword;
        // A set bool adds 1 to the sum, so a result of 1 shows that an edit to one field does not
        // mark another.
        EXPECT_EQ(nChanged, 1) << c.pszWhat;
    }
    // A field not given stays not given, whatever its value.
    NetworkChange notGiven;
    notGiven.ip[0] = 1;
    EXPECT_FALSE(ChangedFields(camera, notGiven).hasIp);
}
