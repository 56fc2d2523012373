-- Wireshark / tshark dissector for the cameras' link-layer protocol that
-- Kestrova speaks: Ethernet II frames of EtherType 0x232A.
--
-- Install: copy this file into Wireshark's personal Lua plugins folder (see
-- tools/wireshark/README.md), or load it once with
--   tshark -X lua_script:kestrova.lua -r capture.pcap -V
--
-- The Ethernet dissector hands over the frame from byte 14 on, so frame byte
-- N is byte N - 14 of the buffer seen here. Field texts follow Kestrova's
-- window: status names, "YES"/"NO", encryption names, signal in percent.

local kestrova = Proto("kestrova", "Kestrova Camera Protocol")

local ETHERTYPE = 0x232A
local HEADER_END = 18           -- frame bytes 0-17: addresses, type, tag, opcode
local REQUEST_LENGTH = 155      -- discovery, access-point scan, set-network
local WLAN_LENGTH = 117         -- set-wireless
local AP_ENTRY_SIZE = 43
local AP_ENTRIES_AT = 19

local OP_DISCOVER = 0x01
local OP_SET_REPLY = 0x04
local OP_SCAN_AP = 0x05
local OP_AP_LIST = 0x15
local OP_SET_WLAN = 0x25

local STATUS_NAMES = {
    [1] = "Ethernet_Manual", [2] = "Ethernet_DHCP", [3] = "Wireless_Manual",
    [4] = "Wireless_DHCP", [5] = "Ethernet_PPPOE", [6] = "Wireless_PPPOE",
}
local INTERFACE_NAMES = { [1] = "Ethernet", [2] = "Wireless" }
local ADDRESSING_NAMES = { [1] = "Manual", [2] = "DHCP", [3] = "PPPoE" }
-- Each set-network opcode and the { interface, addressing } it asks for.
-- These tables copy Kestrova's own (protocol/statustable.cpp and the
-- records' constants); tests/capture/test_dissectortables.cpp compares them.
local SET_NETWORK_MODES = {
    [0x03] = { 1, 1 }, [0x13] = { 1, 2 }, [0x23] = { 1, 3 },
    [0x33] = { 2, 1 }, [0x43] = { 2, 2 }, [0x53] = { 2, 3 },
}
local AP_ENCRYPT_NAMES = { [0] = "None", [1] = "WEP", [2] = "WPA/WPA2", [3] = "Unknown" }
local WLAN_ENCRYPTION_NAMES = {
    [0] = "None", [1] = "WEP (10 HEX)", [2] = "WEP (26 HEX)", [3] = "WEP (5 ASCII)",
    [4] = "WEP (13 ASCII)", [5] = "WPA/TKIP", [6] = "WPA/AES",
}
local WLAN_TYPE_NAMES = { [0] = "Ad-Hoc", [1] = "Infrastructure" }

-- Low nibble 2, a status in the high nibble.
local function is_discover_reply(op)
    return op % 16 == 2 and STATUS_NAMES[math.floor(op / 16)] ~= nil
end

-- 0x00 is the set-network request whose interface/addressing pair is not in
-- the table; cameras still take its fields.
local function is_set_network(op)
    return op == 0x00 or SET_NETWORK_MODES[op] ~= nil
end

local function opcode_name(op)
    if op == OP_DISCOVER then return "Discovery request" end
    if op == OP_SCAN_AP then return "Access-point scan request" end
    if op == OP_AP_LIST then return "Access-point list" end
    if op == OP_SET_WLAN then return "Set-wireless request" end
    if op == OP_SET_REPLY then return "Set reply" end
    if is_discover_reply(op) then return "Discovery reply" end
    if is_set_network(op) then return "Set-network request" end
    return "Unknown opcode"
end

local OPCODE_NAMES = {}
for op = 0, 255 do OPCODE_NAMES[op] = opcode_name(op) end

local pf = {
    tag = ProtoField.bytes("kestrova.tag", "Protocol Tag"),
    opcode = ProtoField.uint8("kestrova.opcode", "Opcode", base.HEX, OPCODE_NAMES),
    mac = ProtoField.ether("kestrova.mac", "Camera MAC"),
    status = ProtoField.uint8("kestrova.status", "Current Status", base.DEC, STATUS_NAMES, 0xF0),
    interface = ProtoField.uint8("kestrova.interface", "Requested Interface", base.DEC, INTERFACE_NAMES),
    addressing = ProtoField.uint8("kestrova.addressing", "Requested Addressing", base.DEC, ADDRESSING_NAMES),
    ip = ProtoField.ipv4("kestrova.ip", "IP Address"),
    netmask = ProtoField.ipv4("kestrova.netmask", "Net Mask"),
    gateway = ProtoField.ipv4("kestrova.gateway", "Gateway"),
    dns1 = ProtoField.ipv4("kestrova.dns1", "Name Server 1"),
    dns2 = ProtoField.ipv4("kestrova.dns2", "Name Server 2"),
    dns3 = ProtoField.ipv4("kestrova.dns3", "Name Server 3"),
    port = ProtoField.uint16("kestrova.port", "Web Port", base.DEC),
    port2 = ProtoField.uint16("kestrova.port2", "Second Port", base.DEC),
    wifi = ProtoField.bool("kestrova.wifi", "WIFI Capability", base.NONE, { "YES", "NO" }),
    reserved = ProtoField.bytes("kestrova.reserved", "Reserved"),
    name = ProtoField.string("kestrova.name", "Camera Name"),
    user = ProtoField.string("kestrova.pppoe.user", "PPPoE User Name"),
    password = ProtoField.string("kestrova.pppoe.password", "PPPoE Password"),
    ap_count = ProtoField.uint8("kestrova.ap.count", "Access-Point Count", base.DEC),
    ap = ProtoField.none("kestrova.ap", "Access Point"),
    ap_bssid = ProtoField.ether("kestrova.ap.bssid", "MAC (BSSID)"),
    ap_mode = ProtoField.bool("kestrova.ap.mode", "Mode", base.NONE, { "Infrastructure", "Ad-Hoc" }),
    ap_encrypt = ProtoField.uint8("kestrova.ap.encrypt", "Encrypt", base.DEC),
    ap_signal = ProtoField.uint8("kestrova.ap.signal", "Signal", base.DEC),
    ap_signal_percent = ProtoField.uint8("kestrova.ap.signal_percent", "Signal Percent", base.DEC),
    ap_channel = ProtoField.uint8("kestrova.ap.channel", "Channel", base.DEC),
    ap_ssid = ProtoField.string("kestrova.ap.ssid", "SSID"),
    ap_cut = ProtoField.bytes("kestrova.ap.cut", "Cut Access-Point Entry"),
    wlan_type = ProtoField.uint8("kestrova.wlan.type", "Network Type", base.DEC, WLAN_TYPE_NAMES),
    wlan_encryption = ProtoField.uint8("kestrova.wlan.encryption", "Encryption", base.DEC, WLAN_ENCRYPTION_NAMES),
    wlan_ssid = ProtoField.string("kestrova.wlan.ssid", "SSID"),
    wlan_key = ProtoField.string("kestrova.wlan.key", "Key"),
    padding = ProtoField.bytes("kestrova.padding", "Zero Fill"),
    payload = ProtoField.bytes("kestrova.payload", "Payload (not interpreted)"),
    extra = ProtoField.bytes("kestrova.extra", "Bytes Beyond The Layout (ignored)"),
}
kestrova.fields = {
    pf.tag, pf.opcode, pf.mac, pf.status, pf.interface, pf.addressing, pf.ip, pf.netmask, pf.gateway,
    pf.dns1, pf.dns2, pf.dns3, pf.port, pf.port2, pf.wifi, pf.reserved, pf.name, pf.user, pf.password,
    pf.ap_count, pf.ap, pf.ap_bssid, pf.ap_mode, pf.ap_encrypt, pf.ap_signal, pf.ap_signal_percent,
    pf.ap_channel, pf.ap_ssid, pf.ap_cut, pf.wlan_type, pf.wlan_encryption, pf.wlan_ssid, pf.wlan_key,
    pf.padding, pf.payload, pf.extra,
}

local ex = {
    short = ProtoExpert.new("kestrova.short", "Frame too short: fields missing",
                            expert.group.MALFORMED, expert.severity.ERROR),
    ap_count = ProtoExpert.new("kestrova.ap.count_too_large", "Access-point count larger than the frame",
                               expert.group.MALFORMED, expert.severity.ERROR),
    cleartext = ProtoExpert.new("kestrova.cleartext", "Credential sent in the clear",
                                expert.group.SECURITY, expert.severity.WARN),
    unknown = ProtoExpert.new("kestrova.unknown_opcode", "Unknown opcode",
                              expert.group.UNDECODED, expert.severity.WARN),
    tag = ProtoExpert.new("kestrova.bad_tag", "Unexpected protocol tag",
                          expert.group.PROTOCOL, expert.severity.WARN),
    cut = ProtoExpert.new("kestrova.cut_capture", "Frame cut by the capture's snapshot length",
                          expert.group.UNDECODED, expert.severity.NOTE),
    nonzero = ProtoExpert.new("kestrova.nonzero_fill", "Bytes that should be zero are not",
                              expert.group.PROTOCOL, expert.severity.NOTE),
    extra = ProtoExpert.new("kestrova.extra_bytes", "Bytes beyond the layout",
                            expert.group.PROTOCOL, expert.severity.NOTE),
}
kestrova.experts = { ex.short, ex.ap_count, ex.cleartext, ex.unknown, ex.tag, ex.cut, ex.nonzero, ex.extra }

local f_eth_src = Field.new("eth.src")
local f_eth_dst = Field.new("eth.dst")

-- The last (innermost) value of an Ethernet field, or nil.
local function last_field(extractor)
    local all = { extractor() }
    return all[#all]
end

-- Reads frame bytes through the buffer handed over by the Ethernet
-- dissector, never past its end. Offsets are frame offsets.
local Reader = {}
Reader.__index = Reader

-- frame_length counts the bytes captured; a capture with a small snapshot
-- length holds fewer than the wire carried (wire_length).
local function new_reader(tvb, tree)
    return setmetatable({ tvb = tvb, tree = tree, frame_length = tvb:len() + 14,
                          wire_length = tvb:reported_len() + 14, short = false }, Reader)
end

-- How many of the field's bytes the frame holds (0 when none).
function Reader:present(at, width)
    local n = self.frame_length - at
    if n <= 0 then return 0 end
    if n > width then return width end
    return n
end

function Reader:range(at, width)
    return self.tvb(at - 14, width)
end

-- Flags the frame malformed once, naming the first field it lacks; a field
-- that was on the wire but not captured only gets a note.
function Reader:mark_short(what, at, width)
    if self.short or self.cut then return end
    if self.wire_length > self.frame_length then
        self.cut = true
        self.tree:add_proto_expert_info(ex.cut, string.format(
            "Capture holds %d of the frame's %d bytes: %s (frame bytes %d-%d) not captured",
            self.frame_length, self.wire_length, what, at, at + width - 1))
        return
    end
    self.short = true
    self.tree:add_proto_expert_info(ex.short, string.format(
        "Frame too short: %d bytes end inside or before %s (frame bytes %d-%d)",
        self.frame_length, what, at, at + width - 1))
end

-- A fixed-width field: added when the frame holds all of it, otherwise
-- flagged. Returns the range or nil.
function Reader:whole(what, at, width)
    if self:present(at, width) < width then
        self:mark_short(what, at, width)
        return nil
    end
    return self:range(at, width)
end

-- Text of a zero-padded field: up to its first zero byte, in the Windows
-- code page the cameras use.
local function field_text(range)
    local raw = range:raw()
    local stop = raw:find("\0", 1, true)
    local n = stop and (stop - 1) or #raw
    if n == 0 then return "" end
    return range:range(0, n):string(ENC_WINDOWS_1252)
end

-- A text field; a cut one shows what the frame holds (as Kestrova reads it)
-- and flags the frame.
function Reader:text(tree, field, what, at, width)
    local n = self:present(at, width)
    if n < width then self:mark_short(what, at, width) end
    if n == 0 then return nil end
    local range = self:range(at, n)
    local text = field_text(range)
    tree:add(field, range, text)
    return text
end

-- A secret the protocol carries readably: shown as it is, with a warning.
function Reader:secret(tree, field, what, at, width)
    local text = self:text(tree, field, what, at, width)
    if text ~= nil and text ~= "" then
        tree:add_tvb_expert_info(ex.cleartext, self:range(at, self:present(at, width)),
            "The protocol sends the " .. what .. " in the clear")
    end
    return text
end

-- Bytes that Kestrova sends as zeros: shown, and noted when they are not.
function Reader:zero_fill(tree, at, width)
    local n = self:present(at, width)
    if n < width then self:mark_short("the zero fill", at, width) end
    if n == 0 then return end
    local range = self:range(at, n)
    local item = tree:add(pf.padding, range)
    local raw = range:raw()
    if raw:find("[^\0]") then
        item:add_proto_expert_info(ex.nonzero)
    end
end

-- Bytes after the layout's end: the cameras' and Kestrova's parsers ignore them.
function Reader:beyond(tree, at)
    if self.frame_length <= at then return end
    local range = self:range(at, self.frame_length - at)
    tree:add(pf.extra, range)
    tree:add_tvb_expert_info(ex.extra, range, string.format(
        "%d bytes beyond frame byte %d, ignored by receivers", self.frame_length - at, at - 1))
end

local function add_camera_mac(tree, extractor)
    local fi = last_field(extractor)
    if fi ~= nil then
        -- The address lies in the Ethernet header, outside this buffer.
        tree:add(pf.mac, fi.value):set_generated()
        return tostring(fi.value)
    end
    return "?"
end

-- Discovery reply and set-network request: one payload layout.
local function dissect_camera_fields(r, tree)
    local addresses = {
        { pf.ip, "the IP address", 18 }, { pf.netmask, "the net mask", 22 },
        { pf.gateway, "the gateway", 26 }, { pf.dns1, "name server 1", 30 },
        { pf.dns2, "name server 2", 34 }, { pf.dns3, "name server 3", 38 },
    }
    local ip
    for i, a in ipairs(addresses) do
        local range = r:whole(a[2], a[3], 4)
        if range ~= nil then
            tree:add(a[1], range)
            if i == 1 then ip = tostring(range:ipv4()) end
        end
    end
    local range = r:whole("the web port", 42, 2)
    if range ~= nil then tree:add_le(pf.port, range) end
    range = r:whole("the second port", 44, 2)
    if range ~= nil then tree:add_le(pf.port2, range) end
    range = r:whole("the wireless capability", 46, 1)
    if range ~= nil then tree:add(pf.wifi, range) end
    local n = r:present(47, 10)
    if n < 10 then r:mark_short("the reserved bytes", 47, 10) end
    if n > 0 then tree:add(pf.reserved, r:range(47, n)) end
    local name = r:text(tree, pf.name, "the camera name", 57, 33)
    r:secret(tree, pf.user, "PPPoE user name", 90, 33)
    r:secret(tree, pf.password, "PPPoE password", 123, 32)
    r:beyond(tree, REQUEST_LENGTH)
    return ip, name
end

local function dissect_discover_reply(r, tree, pinfo, op)
    local mac = add_camera_mac(tree, f_eth_src)
    tree:add(pf.status, r:range(17, 1))
    local ip, name = dissect_camera_fields(r, tree)
    pinfo.cols.info:append(string.format(" from %s: %s %s", mac, ip or "?", STATUS_NAMES[math.floor(op / 16)]))
    if name ~= nil and name ~= "" then pinfo.cols.info:append(string.format(" \"%s\"", name)) end
end

local function dissect_set_network(r, tree, pinfo, op)
    local mac = add_camera_mac(tree, f_eth_dst)
    local mode = SET_NETWORK_MODES[op]
    if mode == nil then  -- opcode 0x00
        tree:add(pf.interface, r:range(17, 1), 0, "Requested Interface: none (opcode 0x00: no valid pair)")
        pinfo.cols.info:append(string.format(" to %s, no valid interface/addressing pair", mac))
    else
        local interface, addressing = mode[1], mode[2]
        tree:add(pf.interface, r:range(17, 1), interface):set_generated()
        tree:add(pf.addressing, r:range(17, 1), addressing):set_generated()
        pinfo.cols.info:append(string.format(" to %s: %s %s", mac, INTERFACE_NAMES[interface],
                                             ADDRESSING_NAMES[addressing]))
    end
    local ip = dissect_camera_fields(r, tree)
    if ip ~= nil then pinfo.cols.info:append(" " .. ip) end
end

local function dissect_access_point(r, tree, index, at)
    local entry = r:range(at, AP_ENTRY_SIZE)
    local ssid = field_text(entry:range(10, 33))
    local sub = tree:add(pf.ap, entry)
    sub:set_text(string.format("Access Point %d: %s", index, ssid))
    sub:add(pf.ap_bssid, entry:range(0, 6))
    sub:add(pf.ap_mode, entry:range(6, 1))
    local encrypt = entry:range(7, 1):uint()
    local encrypt_name = AP_ENCRYPT_NAMES[encrypt]
    sub:add(pf.ap_encrypt, entry:range(7, 1), encrypt, encrypt_name
        and string.format("Encrypt: %s (%d)", encrypt_name, encrypt)
        or string.format("Encrypt: %d (no name: Kestrova shows an empty cell)", encrypt))
    local signal = entry:range(8, 1):uint()
    local percent = math.floor(signal * 100 / 255)
    sub:add(pf.ap_signal, entry:range(8, 1), signal, string.format("Signal: %d%% (%d)", percent, signal))
    sub:add(pf.ap_signal_percent, entry:range(8, 1), percent):set_generated()
    sub:add(pf.ap_channel, entry:range(9, 1))
    sub:add(pf.ap_ssid, entry:range(10, 33), ssid)
end

local function dissect_ap_list(r, tree, pinfo)
    add_camera_mac(tree, f_eth_src)
    local range = r:whole("the access-point count", 18, 1)
    if range == nil then return end
    local count = range:uint()
    tree:add(pf.ap_count, range)
    local function whole_entries(length)
        return math.max(0, math.floor((length - AP_ENTRIES_AT) / AP_ENTRY_SIZE))
    end
    local fit = whole_entries(r.wire_length)
    local captured = math.min(count, whole_entries(r.frame_length))
    for i = 0, captured - 1 do
        dissect_access_point(r, tree, i, AP_ENTRIES_AT + AP_ENTRY_SIZE * i)
    end
    local after = AP_ENTRIES_AT + AP_ENTRY_SIZE * captured
    if count > fit then
        tree:add_tvb_expert_info(ex.ap_count, range, string.format(
            "Access-point count %d needs %d bytes, the frame has %d: %d whole entries", count,
            AP_ENTRIES_AT + AP_ENTRY_SIZE * count, r.wire_length, fit))
        if r.frame_length > after then
            tree:add(pf.ap_cut, r:range(after, r.frame_length - after))
        end
    elseif captured < count then
        r:mark_short(string.format("access point %d", captured), after, AP_ENTRY_SIZE)
    else
        r:beyond(tree, after)
    end
    pinfo.cols.info:append(string.format(", %d entries", count))
    if count > fit then pinfo.cols.info:append(string.format(" (only %d in the frame)", fit)) end
end

local function dissect_set_wlan(r, tree, pinfo)
    local mac = add_camera_mac(tree, f_eth_dst)
    local range = r:whole("the network type", 18, 1)
    if range ~= nil then tree:add(pf.wlan_type, range) end
    range = r:whole("the encryption", 19, 1)
    if range ~= nil then tree:add(pf.wlan_encryption, range) end
    local ssid = r:text(tree, pf.wlan_ssid, "the SSID", 20, 33)
    r:secret(tree, pf.wlan_key, "wireless key", 53, 64)
    r:beyond(tree, WLAN_LENGTH)
    pinfo.cols.info:append(string.format(" to %s: SSID \"%s\"", mac, ssid or ""))
end

local function dissect_request(r, tree, pinfo)
    r:zero_fill(tree, 18, REQUEST_LENGTH - 18)
    r:beyond(tree, REQUEST_LENGTH)
end

local function dissect_set_reply(r, tree, pinfo)
    local mac = add_camera_mac(tree, f_eth_src)
    if r.frame_length > HEADER_END then
        tree:add(pf.payload, r:range(HEADER_END, r.frame_length - HEADER_END))
    end
    pinfo.cols.info:append(" from " .. mac)
end

function kestrova.dissector(tvb, pinfo, root)
    pinfo.cols.protocol = "KESTROVA"
    local tree = root:add(kestrova, tvb())
    local r = new_reader(tvb, tree)
    pinfo.cols.info = "Kestrova"
    local tag = r:whole("the protocol tag", 14, 3)
    if tag ~= nil then
        local item = tree:add(pf.tag, tag)
        if tag:bytes():tohex():lower() ~= "90232a" then item:add_proto_expert_info(ex.tag) end
    end
    local opcode = r:whole("the opcode", 17, 1)
    if opcode == nil then
        pinfo.cols.info:append(" [Malformed: no opcode]")
        return tvb:len()
    end
    local op = opcode:uint()
    tree:add(pf.opcode, opcode)
    tree:append_text(", " .. opcode_name(op))
    pinfo.cols.info = opcode_name(op)
    if op == OP_DISCOVER or op == OP_SCAN_AP then
        dissect_request(r, tree, pinfo)
    elseif is_discover_reply(op) then
        dissect_discover_reply(r, tree, pinfo, op)
    elseif is_set_network(op) then
        dissect_set_network(r, tree, pinfo, op)
    elseif op == OP_AP_LIST then
        dissect_ap_list(r, tree, pinfo)
    elseif op == OP_SET_WLAN then
        dissect_set_wlan(r, tree, pinfo)
    elseif op == OP_SET_REPLY then
        dissect_set_reply(r, tree, pinfo)
    else
        tree:add_tvb_expert_info(ex.unknown, opcode, string.format("Unknown opcode 0x%02X", op))
        if r.frame_length > HEADER_END then
            tree:add(pf.payload, r:range(HEADER_END, r.frame_length - HEADER_END))
        end
        pinfo.cols.info = string.format("Unknown opcode 0x%02X", op)
    end
    if r.short then pinfo.cols.info:append(" [Malformed: frame too short]") end
    return tvb:len()
end

DissectorTable.get("ethertype"):add(ETHERTYPE, kestrova)
