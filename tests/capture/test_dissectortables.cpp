// The Wireshark dissector is Lua and cannot share the protocol's C++ tables,
// so it keeps copies: the opcodes, the frame lengths, the status names, the
// pair each set-network opcode asks for and the texts of the wireless codes.
// This reads those copies out of tools/wireshark/kestrova.lua and compares
// each with the protocol library's own.
#include "cameraframes.h"
#include "settingsrules.h"
#include "statustable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A file that cannot be opened gives an empty string, which SetUp turns into a failure. Binary
// mode keeps the text byte for byte.
std::string DissectorText()
{
    std::ifstream file(KESTROVA_DISSECTOR_FILE, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// "0x2A" gives 42 and "12" gives 12. Base 10 is passed outright so that a leading zero does not
// mean octal: "010" is 10. std::stol throws on text without digits, so callers pass only what
// their patterns matched as a number.
long Number(const std::string& text)
{
    return std::stol(text, nullptr, text.size() > 2 && (text[1] == 'x' || text[1] == 'X') ? 16 : 10);
}

// `local NAME = <number>`; -1 when the file has no such line.
long LuaConstant(const std::string& lua, const std::string& name)
{
    std::smatch m;
    // Group 1 ties the match to the start of a line, which is why the number is group 2. The
    // closing \b refuses a number that runs on into letters, such as 12ab. The name goes into the
    // pattern as it is, so it must hold no regex characters.
    std::regex line("(^|\\n)local " + name + " = (0[xX][0-9A-Fa-f]+|[0-9]+)\\b");
    return std::regex_search(lua, m, line) ? Number(m[2].str()) : -1;
}

// The body of `local NAME = { ... }` (braces balanced), its comments left
// out; empty when missing.
std::string LuaTableBody(const std::string& lua, const std::string& name)
{
    std::smatch m;
    std::regex head("(^|\\n)local " + name + " = \\{");
    if (!std::regex_search(lua, m, head))
        return std::string();
    // The match ends with the opening brace, so start is the first character inside the table and
    // the depth is already 1.
    size_t start = static_cast<size_t>(m.position(0) + m.length(0));
    int depth = 1;
    // Comments are cut only once the closing brace is found, so braces inside a comment count as
    // well and must balance. In the reader test's table P the depth goes 1, 2, 1 for the real
    // entry, 2, 1 for the commented one, then 0.
    for (size_t i = start; i < lua.size(); ++i) {
        if (lua[i] == '{')
            ++depth;
        else if (lua[i] == '}' && --depth == 0)
            return std::regex_replace(lua.substr(start, i - start), std::regex("--[^\n]*"), "");
    }
    // A table that is never closed ends here and looks the same to callers as one that is missing.
    return std::string();
}

// The `[key] = "text"` entries of a table.
std::map<long, std::string> LuaStringTable(const std::string& lua, const std::string& name)
{
    std::map<long, std::string> table;
    std::string body = LuaTableBody(lua, name);
    // The text part admits neither a quote nor a backslash, so an entry with an escape in it is
    // not matched and is left out of the map. The size checks in the tests make such a gap
    // visible.
    std::regex entry("\\[\\s*(0[xX][0-9A-Fa-f]+|[0-9]+)\\s*\\]\\s*=\\s*\"([^\"\\\\]*)\"");
    // A key listed twice keeps its last text, as in Lua, and counts once in the map's size.
    for (std::sregex_iterator it(body.begin(), body.end(), entry), end; it != end; ++it)
        table[Number((*it)[1].str())] = (*it)[2].str();
    return table;
}

// The `[key] = { a, b }` entries of a table.
std::map<long, std::vector<long>> LuaPairTable(const std::string& lua, const std::string& name)
{
    std::map<long, std::vector<long>> table;
    std::string body = LuaTableBody(lua, name);
    // The key may be hexadecimal, but both values must be decimal and there must be exactly two;
    // an entry of another shape is skipped.
    std::regex entry("\\[\\s*(0[xX][0-9A-Fa-f]+|[0-9]+)\\s*\\]\\s*=\\s*\\{\\s*([0-9]+)\\s*,\\s*([0-9]+)\\s*\\}");
    for (std::sregex_iterator it(body.begin(), body.end(), entry), end; it != end; ++it)
        table[Number((*it)[1].str())] = {Number((*it)[2].str()), Number((*it)[3].str())};
    return table;
}

std::string Lower(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Each test gets a fresh object and so reads the dissector anew. A fatal failure in SetUp keeps
// the test body from running, so an unreadable file gives one clear message and not a mismatch for
// every constant.
class DissectorTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        lua = DissectorText();
        ASSERT_FALSE(lua.empty()) << "cannot read " << KESTROVA_DISSECTOR_FILE;
    }
    std::string lua;
};

}  // namespace

TEST_F(DissectorTables, ReaderFindsOnlyWhatIsThere)
{
    // The reader itself, on a text of known content: a missing name is
    // missing, not zero, and nested or commented text is not an entry.
    const std::string sample = "local A = 0x2A\nlocal B = 12\nlocal T = { [1] = \"x\", [0x10] = \"y\" }\n"
                               "local P = { [0x03] = { 1, 2 }, -- [9] = { 9, 9 } is a comment\n}\n"
                               "  local C = 5\n";
    EXPECT_EQ(LuaConstant(sample, "A"), 0x2A);
    EXPECT_EQ(LuaConstant(sample, "B"), 12);
    EXPECT_EQ(LuaConstant(sample, "C"), -1) << "only top-level lines";
    EXPECT_EQ(LuaConstant(sample, "D"), -1);
    // Keys are compared as numbers: 0x10 in the Lua text is 16 here.
    EXPECT_EQ(LuaStringTable(sample, "T"), (std::map<long, std::string>{{1, "x"}, {16, "y"}}));
    EXPECT_TRUE(LuaStringTable(sample, "U").empty());
    std::map<long, std::vector<long>> pairs = LuaPairTable(sample, "P");
    EXPECT_EQ(pairs.count(3), 1u);
    EXPECT_EQ(pairs[3], (std::vector<long>{1, 2}));
}

TEST_F(DissectorTables, OpcodesAndLengths)
{
    // The frame carries its type as two bytes, high byte first, while the dissector has it as one
    // number: bytes 0x12 and 0x34 would make 0x1234.
    EXPECT_EQ(LuaConstant(lua, "ETHERTYPE"), (FRAME_TYPE_0 << 8) | FRAME_TYPE_1);
    EXPECT_EQ(LuaConstant(lua, "HEADER_END"), PAYLOAD_OFFSET);
    EXPECT_EQ(LuaConstant(lua, "REQUEST_LENGTH"), SCAN_PACKET_SIZE);
    EXPECT_EQ(LuaConstant(lua, "WLAN_LENGTH"), WLAN_PACKET_SIZE);
    EXPECT_EQ(LuaConstant(lua, "AP_ENTRY_SIZE"), AP_ENTRY_SIZE);
    EXPECT_EQ(LuaConstant(lua, "AP_ENTRIES_AT"), AP_ENTRIES_OFFSET);
    EXPECT_EQ(LuaConstant(lua, "OP_DISCOVER"), OP_DISCOVER);
    EXPECT_EQ(LuaConstant(lua, "OP_SET_REPLY"), OP_SET_REPLY);
    EXPECT_EQ(LuaConstant(lua, "OP_SCAN_AP"), OP_SCAN_AP);
    EXPECT_EQ(LuaConstant(lua, "OP_AP_LIST"), OP_AP_LIST);
    EXPECT_EQ(LuaConstant(lua, "OP_SET_WLAN"), OP_SET_WLAN);
}

TEST_F(DissectorTables, StatusNamesAreTheTables)
{
    std::map<long, std::string> names = LuaStringTable(lua, "STATUS_NAMES");
    std::map<long, std::string> interfaces = LuaStringTable(lua, "INTERFACE_NAMES");
    std::map<long, std::string> addressings = LuaStringTable(lua, "ADDRESSING_NAMES");
    // Equal sizes, together with the loop's check that each row's status is present, leave no room
    // for an extra name in the dissector.
    ASSERT_EQ(names.size(), static_cast<size_t>(STATUS_MODE_COUNT));
    EXPECT_EQ(interfaces.size(), 2u);
    EXPECT_EQ(addressings.size(), 3u);
    for (const StatusMode& row : STATUS_MODES) {
        ASSERT_EQ(names.count(row.status), 1u) << row.status;
        EXPECT_EQ(names[row.status], row.pszName) << row.status;
        // The name spells the status's pair in the dissector's words too.
        ASSERT_EQ(interfaces.count(row.interfaceType), 1u) << row.status;
        ASSERT_EQ(addressings.count(row.addressMode), 1u) << row.status;
        // The name must be the interface word, an underscore and the addressing word, whatever the
        // case of the letters. A name changed in one Lua table but not in the others fails here.
        EXPECT_EQ(Lower(names[row.status]), Lower(interfaces[row.interfaceType] + "_" + addressings[row.addressMode]))
            << row.status;
    }
}

TEST_F(DissectorTables, SetNetworkOpcodesAskForTheTablesPairs)
{
    std::map<long, std::vector<long>> modes = LuaPairTable(lua, "SET_NETWORK_MODES");
    ASSERT_EQ(modes.size(), static_cast<size_t>(STATUS_MODE_COUNT));
    for (const auto& entry : modes) {
        // The lookup gives null for an opcode that is not in the table, so the assertion has to
        // come before pRow is used.
        const StatusMode* pRow = FindSetNetworkOpcode(static_cast<unsigned char>(entry.first));
        ASSERT_NE(pRow, nullptr) << "opcode " << entry.first;
        EXPECT_EQ(entry.second, (std::vector<long>{pRow->interfaceType, pRow->addressMode})) << "opcode "
                                                                                            << entry.first;
    }
    // The loop above shows that the dissector has no opcode unknown to the library; this one shows
    // that it lacks none.
    for (const StatusMode& row : STATUS_MODES)
        EXPECT_EQ(modes.count(row.setOpcode), 1u) << "status " << row.status;
}

TEST_F(DissectorTables, WirelessTexts)
{
    std::map<long, std::string> apEncrypt = LuaStringTable(lua, "AP_ENCRYPT_NAMES");
    ASSERT_EQ(apEncrypt.size(), 4u);
    for (const auto& entry : apEncrypt)
        EXPECT_EQ(entry.second, AccessPointEncryptName(static_cast<unsigned char>(entry.first))) << entry.first;

    std::map<long, std::string> encryption = LuaStringTable(lua, "WLAN_ENCRYPTION_NAMES");
    ASSERT_EQ(encryption.size(), 7u);
    // This takes the codes to be consecutive. For a code the dissector lacks, operator[] adds an
    // empty text, which is then compared with the label.
    for (int code = WLAN_ENC_NONE; code <= WLAN_ENC_WPA_AES; ++code)
        EXPECT_EQ(encryption[code], WirelessEncryptionLabel(code)) << code;

    std::map<long, std::string> types = LuaStringTable(lua, "WLAN_TYPE_NAMES");
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types[WLAN_TYPE_ADHOC], AccessPointModeName(WLAN_TYPE_ADHOC));
    EXPECT_EQ(types[WLAN_TYPE_INFRASTRUCTURE], AccessPointModeName(WLAN_TYPE_INFRASTRUCTURE));
}
