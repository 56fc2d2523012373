// The table that ties status codes, interface/addressing pairs, set-network
// opcodes and status names, checked against the protocol's byte rules and
// written out by hand once: a change to the table must change this too.
#include "cameraframes.h"
#include "statustable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

struct StatusCase {
    int status;
    int interfaceType;
    int addressMode;
    unsigned char setOpcode;
    const char* pszName;
};

// The set opcodes do not follow the status order: status 3 has 0x33 while status 5 has 0x23. They
// are therefore written out, not computed from the status.
const StatusCase STATUSES[] = {
    {1, INTERFACE_ETHERNET, ADDRESS_MANUAL, 0x03, "Ethernet_Manual"},
    {2, INTERFACE_ETHERNET, ADDRESS_DHCP, 0x13, "Ethernet_DHCP"},
    {3, INTERFACE_WIRELESS, ADDRESS_MANUAL, 0x33, "Wireless_Manual"},
    {4, INTERFACE_WIRELESS, ADDRESS_DHCP, 0x43, "Wireless_DHCP"},
    {5, INTERFACE_ETHERNET, ADDRESS_PPPOE, 0x23, "Ethernet_PPPOE"},
    {6, INTERFACE_WIRELESS, ADDRESS_PPPOE, 0x53, "Wireless_PPPOE"},
};

}  // namespace

TEST(StatusTable, EveryStatusNamesItsPairOpcodeAndName)
{
    // A row added to only one of the two tables stops the test here; the loop alone would miss a
    // row that only STATUS_MODES has.
    ASSERT_EQ(sizeof(STATUSES) / sizeof(STATUSES[0]), static_cast<size_t>(STATUS_MODE_COUNT));
    for (const StatusCase& c : STATUSES) {
        const StatusMode* pRow = FindStatusMode(c.status);
        ASSERT_NE(pRow, nullptr) << c.status;
        // Status codes start at 1 and indexes at 0, so status 1 must be the row at index 0.
        EXPECT_EQ(pRow, &STATUS_MODES[c.status - 1]) << "rows stand in status order";
        EXPECT_EQ(pRow->status, c.status);
        EXPECT_EQ(pRow->interfaceType, c.interfaceType) << c.status;
        EXPECT_EQ(pRow->addressMode, c.addressMode) << c.status;
        EXPECT_EQ(pRow->setOpcode, c.setOpcode) << c.status;
        EXPECT_STREQ(pRow->pszName, c.pszName);
        EXPECT_EQ(InterfaceOfStatus(c.status), c.interfaceType);
        EXPECT_EQ(AddressModeOfStatus(c.status), c.addressMode);
        EXPECT_EQ(IsWirelessStatus(c.status), c.interfaceType == INTERFACE_WIRELESS);
        EXPECT_STREQ(CameraStatusName(c.status), c.pszName);
        EXPECT_EQ(StatusOfMode(c.interfaceType, c.addressMode), c.status);
        EXPECT_EQ(SetNetworkOpcode(c.interfaceType, c.addressMode), c.setOpcode);
        EXPECT_EQ(FindSetNetworkOpcode(c.setOpcode), pRow);
    }
}

TEST(StatusTable, EveryPairIsOneStatus)
{
    std::set<std::pair<int, int>> pairs;
    std::set<int> opcodes;
    for (const StatusMode& row : STATUS_MODES) {
        // The second member of insert's result is false when the value was already there, so a
        // duplicate is reported with the status of the later row.
        EXPECT_TRUE(pairs.insert({row.interfaceType, row.addressMode}).second) << row.status;
        EXPECT_TRUE(opcodes.insert(row.setOpcode).second) << row.status;
    }
    EXPECT_EQ(pairs.size(), 6u) << "two interfaces times three addressings";
}

TEST(StatusTable, OutsideTheTableIsNothing)
{
    // 0 and 7 lie just outside the codes 1 to 6.
    for (int status : {-1, 0, 7, 8, 15, 16, 255}) {
        EXPECT_EQ(FindStatusMode(status), nullptr) << status;
        EXPECT_EQ(InterfaceOfStatus(status), 0) << status;
        EXPECT_EQ(AddressModeOfStatus(status), 0) << status;
        EXPECT_FALSE(IsWirelessStatus(status)) << status;
        EXPECT_EQ(CameraStatusName(status), nullptr) << status;
    }
    // {0, 0} is what the two lookups above return for an unknown status, so passing such a miss on
    // must again find nothing.
    const int pairs[][2] = {{0, 0}, {0, 1}, {1, 0}, {3, 1}, {1, 4}, {2, -1}, {-1, 2}};
    for (const auto& pair : pairs) {
        EXPECT_EQ(StatusOfMode(pair[0], pair[1]), 0) << pair[0] << "/" << pair[1];
        EXPECT_EQ(SetNetworkOpcode(pair[0], pair[1]), OP_INVALID_SET_NETWORK) << pair[0] << "/" << pair[1];
    }
}

// The opcode byte rules of records.h and the table agree on every byte.
TEST(StatusTable, AgreesWithTheOpcodeRulesForEveryByte)
{
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // not end.
    for (int op = 0; op < 256; ++op) {
        unsigned char byte = static_cast<unsigned char>(op);
        const StatusMode* pSet = FindSetNetworkOpcode(byte);
        // OP_INVALID_SET_NETWORK is taken out of the byte rule, so no row may use it: it is
        // SetNetworkOpcode's answer for an unknown pair.
        EXPECT_EQ(pSet != nullptr, IsSetNetworkOpcode(byte) && byte != OP_INVALID_SET_NETWORK) << op;
        if (pSet != nullptr) {
            EXPECT_EQ(SetNetworkOpcode(pSet->interfaceType, pSet->addressMode), byte) << op;
        }
        // A discovery reply carries a status of the table in its high nibble.
        bool bReply = (op & 0x0F) == 0x02 && FindStatusMode(op >> 4) != nullptr;
        // 0x12 has low nibble 2 and high nibble 1, a known status, so it is a reply; 0x72 would
        // carry status 7 and is not.
        EXPECT_EQ(IsDiscoverReplyOpcode(byte), bReply) << op;
    }
}
