// dissector_check: reads a capture that camsim wrote with --pcap, has tshark
// decode it with the Kestrova dissector, and checks every packet: each field
// shown equals the simulator's camera (or, for frames of no camera, the
// frame's own bytes), bad frames are flagged, no Lua error appears, and the
// display-filter names select exactly the frames they should.
//
//   dissector_check --tshark T --dissector LUA --pcap CAP --before FILE --after FILE [--malformed]
//                   [--shorten FILE]
//
// --before: the cameras as the run started (camsim --print-cameras);
// --after: the simulator's dump at exit. Each camera gets at most one set
// request in the capture, after which it is compared with the dump.
// --shorten: check instead a copy of the capture whose frames were cut short
// (written to FILE), so that every field is also seen missing or cut.
#include "cameraframes.h"
#include "capturefile.h"
#include "recordtexts.h"
#include "segmentfile.h"
#include "settingsrules.h"
#include "statustable.h"
#include "tsharkrun.h"

#include <pcap/pcap.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

namespace {

// Pairs the frames of a capture with the packets tshark shows for them and collects the
// differences as text. RawFrame sorts a frame by its bytes, CPacketCheck compares the shown
// fields, and CCaptureCheck picks the expected values from the camera states before and after the
// run, so it must be given the frames in capture order. Then display filters run through tshark,
// and their selections are compared with predicates over the same bytes. Unreadable input ends the
// run at once, while mismatches gather in one list that decides the exit code.
typedef std::vector<unsigned char> Bytes;

// The stream is tested before the parser runs, so a file that did not open is refused without
// parsing. The path goes in front of the message because main reads two such files and prints one
// error.
bool ReadSegment(const std::string& path, SimSegment* pSegment, std::string* pError)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    if (!file || !ParseSegment(text.str(), pSegment, pError)) {
        *pError = path + ": " + *pError;
        return false;
    }
    return true;
}

// Cuts frame i to a length between 14 bytes and its own, spread so that
// every field of every layout is cut somewhere, and writes the result as a
// capture of frames that were that short on the wire.
bool WriteShortenedCapture(const std::vector<Bytes>& frames, const std::string& path, std::string* pError)
{
    CCaptureFile capture;
    if (!capture.Open(path, pError))
        return false;
    for (size_t i = 0; i < frames.size(); ++i) {
        // The remainder is at most the size minus 15, so a frame longer than 14 bytes always loses
        // at least one. Frame 3 of 64 bytes gets 14 + 111 % 50 = 25. Keeping 14 bytes preserves
        // the type bytes at 12 and 13, so the frame is still recognised. Frames of 14 bytes or
        // fewer stay whole, which also avoids a remainder by zero.
        size_t nLength = frames[i].size() <= 14 ? frames[i].size() : 14 + (i * 37) % (frames[i].size() - 14);
        // Both lengths passed are the cut one, because ReadCapture refuses a frame whose captured
        // and wire lengths differ.
        capture.Write(frames[i].data(), static_cast<int>(nLength), static_cast<int>(nLength));
    }
    return true;
}

// Appends the frames in file order, so the frame at index i is packet i + 1 for tshark. On failure
// pFrames may already hold the frames read before the bad one.
bool ReadCapture(const std::string& path, std::vector<Bytes>* pFrames, std::string* pError)
{
    char errorText[PCAP_ERRBUF_SIZE];
    pcap_t* pPcap = pcap_open_offline(path.c_str(), errorText);
    if (pPcap == nullptr) {
        *pError = errorText;
        return false;
    }
    pcap_pkthdr* pHeader;
    const u_char* pData;
    while (pcap_next_ex(pPcap, &pHeader, &pData) == 1) {
        // RawFrame takes the vector's size as the frame's length, so a frame truncated by the
        // capture itself would wrongly be expected to be flagged as short.
        if (pHeader->caplen != pHeader->len) {
            *pError = "a frame was cut in the capture";
            pcap_close(pPcap);
            return false;
        }
        // The bytes are copied because pData points into a buffer of libpcap that the next read
        // may overwrite.
        pFrames->emplace_back(pData, pData + pHeader->caplen);
    }
    pcap_close(pPcap);
    return true;
}

// What the frame's bytes are, decoded independently of the dissector.
struct RawFrame {
    // A reference, not a copy: the vector must outlive the RawFrame. In main the frames stay in
    // place until the end of the run.
    const Bytes& b;
    int Length() const { return static_cast<int>(b.size()); }
    bool IsOurs() const { return b.size() >= 14 && b[12] == FRAME_TYPE_0 && b[13] == FRAME_TYPE_1; }
    // Gives -1 for a foreign frame and for one of ours under 18 bytes. A match with any opcode
    // therefore also proves that the frame has 18 bytes, which is what lets callers read the two
    // addresses without a length test.
    int Op() const { return IsOurs() && b.size() >= 18 ? b[OPCODE_OFFSET] : -1; }
    // The sign is tested before the cast, since -1 would become 0xff and be looked up as if it
    // were an opcode.
    bool IsReply() const { return Op() >= 0 && IsDiscoverReplyOpcode(static_cast<unsigned char>(Op())); }
    bool IsSetNetwork() const
    {
        // The invalid set-network opcode is accepted by itself, apart from the lookup, so such a
        // request is checked with the same camera layout as a valid one.
        return Op() == OP_INVALID_SET_NETWORK || (Op() > 0 && IsSetNetworkOpcode(static_cast<unsigned char>(Op())));
    }
    bool IsCameraLayout() const { return IsReply() || IsSetNetwork(); }
    bool IsKnownOp() const
    {
        // Also false when there is no opcode at all, so callers that look for unknown opcodes
        // first make sure that Op() is not negative.
        int op = Op();
        return op == OP_DISCOVER || op == OP_SCAN_AP || op == OP_AP_LIST || op == OP_SET_WLAN || op == OP_SET_REPLY ||
               IsCameraLayout();
    }
    // The frame lacks bytes its layout needs.
    bool IsShort() const
    {
        if (!IsOurs())
            return false;
        int n = Length();
        // Under 18 bytes Op() is -1 and no layout can be chosen, so this test has to come before
        // those by opcode.
        if (n < 18)
            return true;
        if (Op() == OP_DISCOVER || Op() == OP_SCAN_AP || IsCameraLayout())
            return n < SCAN_PACKET_SIZE;
        if (Op() == OP_SET_WLAN)
            return n < WLAN_PACKET_SIZE;
        // An access point list is short only when its fixed part is cut; missing entries are the
        // business of ApCountTooLarge. Set replies and unknown opcodes have no minimum beyond the
        // 18 bytes.
        return Op() == OP_AP_LIST && n < AP_ENTRIES_OFFSET;
    }
    bool ApCountTooLarge() const
    {
        // The length is tested first so that the count byte is there to read. A list that ends
        // exactly with its last counted entry passes; one byte less makes the count too large. No
        // frame is both short and too large in count, as the two length tests exclude each other.
        return Op() == OP_AP_LIST && Length() >= AP_ENTRIES_OFFSET &&
               AP_ENTRIES_OFFSET + AP_ENTRY_SIZE * b[AP_COUNT_OFFSET] > Length();
    }
    // In an Ethernet header the destination is bytes 0 to 5 and the source bytes 6 to 11. Neither
    // method checks the length, so test Op() first.
    const unsigned char* Source() const { return &b[6]; }
    const unsigned char* Destination() const { return &b[0]; }
    // A zero-padded text field, as far as the frame holds it.
    std::string Text(int at, int width) const
    {
        std::string text;
        // Stops at the first zero, at the field's width or at the end of the frame, whichever
        // comes first. A field that starts beyond the end gives an empty string.
        for (int i = at; i < at + width && i < Length() && b[static_cast<size_t>(i)] != 0; ++i)
            text += static_cast<char>(b[static_cast<size_t>(i)]);
        return text;
    }
    bool BytesAre(int at, const unsigned char* p, int n) const
    {
        // False when the frame ends inside the range: four bytes at 18 need a frame of at least
        // 22. CheckCameraFields sets the same limit for showing an address.
        return Length() >= at + n && std::memcmp(&b[static_cast<size_t>(at)], p, static_cast<size_t>(n)) == 0;
    }
    // Reads the count byte unchecked, so the caller must know that the frame reaches beyond
    // AP_COUNT_OFFSET.
    std::vector<AccessPointRecord> WholeEntries() const
    {
        std::vector<AccessPointRecord> entries;
        // Stops at the count or at the last entry that fits whole, so an entry cut in the middle
        // is dropped.
        for (int i = 0; i < b[AP_COUNT_OFFSET] && AP_ENTRIES_OFFSET + AP_ENTRY_SIZE * (i + 1) <= Length(); ++i) {
            entries.emplace_back();
            // The bytes are copied straight over the record, so the first AP_ENTRY_SIZE bytes of
            // AccessPointRecord must be laid out as on the wire.
            std::memcpy(&entries.back(), &b[static_cast<size_t>(AP_ENTRIES_OFFSET + AP_ENTRY_SIZE * i)], AP_ENTRY_SIZE);
        }
        return entries;
    }
};

std::string Text(const char* psz, size_t nMax)
{
    // A field filled to its full width has no terminating zero, so the length search is bounded by
    // nMax.
    return std::string(psz, strnlen(psz, nMax));
}

// The assertions about one shown packet; problems are collected, not fatal.
class CPacketCheck {
public:
    // Keeps the packet by reference and the problem list by pointer; both must outlive the check.
    CPacketCheck(const ShownPacket& packet, int nNumber, std::vector<std::string>* pProblems)
        : m_packet(packet), m_nNumber(nNumber), m_pProblems(pProblems)
    {
    }

    int Count(const std::string& name) const
    {
        int n = 0;
        for (const ShownField& field : m_packet.fields)
            n += field.name == name ? 1 : 0;
        return n;
    }
    void Expect(bool bTrue, const std::string& text)
    {
        if (!bTrue)
            Problem(text);
    }
    void Has(const std::string& name, bool bExpected)
    {
        // Tests presence alone, in both directions. A field shown twice passes here; where the
        // number matters, CountIs is used.
        if ((Count(name) > 0) != bExpected)
            Problem(name + (bExpected ? " missing" : " shown although not expected"));
    }
    void CountIs(const std::string& name, int n)
    {
        if (Count(name) != n)
            Problem(name + " shown " + std::to_string(Count(name)) + " times, expected " + std::to_string(n));
    }
    // The nth occurrence's value.
    void Show(const std::string& name, const std::string& expected, int nth = 0)
    {
        // Occurrences count from 0, as the access point entries do. An absent field gets its own
        // message so that it isn't mistaken for one shown empty.
        const ShownField* pField = Find(name, nth);
        if (pField == nullptr)
            Problem(name + " #" + std::to_string(nth) + " missing, expected \"" + expected + "\"");
        else if (pField->show != expected)
            Problem(name + " #" + std::to_string(nth) + " is \"" + pField->show + "\", expected \"" + expected + "\"");
    }
    // The nth occurrence's line in the packet tree.
    void Line(const std::string& name, const std::string& expected, int nth = 0)
    {
        const ShownField* pField = Find(name, nth);
        if (pField == nullptr || pField->showname != expected)
            Problem(name + " #" + std::to_string(nth) + " reads \"" + (pField ? pField->showname : "(none)") +
                    "\", expected \"" + expected + "\"");
    }

private:
    const ShownField* Find(const std::string& name, int nth) const
    {
        for (const ShownField& field : m_packet.fields) {
            // The name is compared first, so nth goes down on matching fields alone. With nth = 2,
            // two matches bring it to 0 and the third is returned.
            if (field.name == name && nth-- == 0)
                return &field;
        }
        return nullptr;
    }
    void Problem(const std::string& text) { m_pProblems->push_back("packet " + std::to_string(m_nNumber) + ": " + text); }

    const ShownPacket& m_packet;
    int m_nNumber;
    std::vector<std::string>* m_pProblems;
};

// What a text field shows of a frame of nLength bytes: the part the frame
// holds, or nothing at all when it holds none of the field.
bool ShownText(const std::string& text, int nAt, int nLength, std::string* pShown)
{
    // A field at 53 in a frame of 57 bytes has four bytes there, so "abcdef" is expected as
    // "abcd"; in a frame of 53 bytes it is absent. In that case pShown is left as it was, which
    // CheckSetWireless relies on when it counts the key.
    if (nLength <= nAt)
        return false;
    *pShown = text.substr(0, static_cast<size_t>(nLength - nAt));
    return true;
}

// The fields of a discovery reply or set-network request that a frame of
// nLength bytes holds; the fields it does not hold must not be shown.
void CheckCameraFields(CPacketCheck& check, const CameraRecord& r, int nLength)
{
    const struct {
        const char* pszName;
        const unsigned char* pAddress;
        int nAt;
    } addresses[] = {{"kestrova.ip", r.ip, 18},         {"kestrova.netmask", r.netMask, 22},
                     {"kestrova.gateway", r.gateway, 26}, {"kestrova.dns1", r.dns1, 30},
                     {"kestrova.dns2", r.dns2, 34},       {"kestrova.dns3", r.dns3, 38}};
    for (const auto& a : addresses) {
        // An address is shown whole or not at all: the netmask at 22 needs 26 bytes, so a frame of
        // 25 must not show it. Text fields differ, as they are shown in part.
        if (nLength >= a.nAt + 4)
            check.Show(a.pszName, FormatIPv4(a.pAddress));
        else
            check.Has(a.pszName, false);
    }
    // The two ports take two bytes each, at 42 and 44, and the WIFI byte follows at 46, hence the
    // limits 44, 46 and 47.
    if (nLength >= 44)
        check.Show("kestrova.port", std::to_string(r.port1));
    else
        check.Has("kestrova.port", false);
    if (nLength >= 46)
        check.Show("kestrova.port2", std::to_string(r.port2));
    else
        check.Has("kestrova.port2", false);
    if (nLength >= 47)
        check.Line("kestrova.wifi", std::string("WIFI Capability: ") + (r.wifiCapability != 0 ? "YES" : "NO"));
    else
        check.Has("kestrova.wifi", false);
    // The offsets count from the start of the frame, Ethernet header included. bSecret marks the
    // fields whose contents the dissector must report as sent in clear text.
    const struct {
        const char* pszName;
        std::string text;
        int nAt;
        bool bSecret;
    } texts[] = {{"kestrova.name", Text(r.cameraName, 33), 57, false},
                 {"kestrova.pppoe.user", Text(r.userName, 33), 90, true},
                 {"kestrova.pppoe.password", Text(r.password, 32), 123, true}};
    int nSecrets = 0;
    for (const auto& t : texts) {
        std::string shown;
        if (!ShownText(t.text, t.nAt, nLength, &shown)) {
            check.Has(t.pszName, false);
            continue;
        }
        check.Show(t.pszName, shown);
        // A secret counts when at least one character of it is shown. A user name with an empty
        // password gives one warning, and so does a frame cut at 123 bytes, where the password is
        // gone but the user name is still whole.
        nSecrets += t.bSecret && !shown.empty() ? 1 : 0;
    }
    check.CountIs("kestrova.cleartext", nSecrets);
}

// nCount is the number the list claims and entries are those the frame holds whole; a cut frame
// may claim more than it shows, so the two are checked apart.
void CheckAccessPoints(CPacketCheck& check, int nCount, const std::vector<AccessPointRecord>& entries)
{
    check.Show("kestrova.ap.count", std::to_string(nCount));
    check.CountIs("kestrova.ap", static_cast<int>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        const AccessPointRecord& a = entries[i];
        // Fields are matched to entries by position: the nth BSSID, mode or SSID shown must belong
        // to entry n. A field left out of one entry therefore also causes mismatches in the later
        // ones.
        int n = static_cast<int>(i);
        check.Show("kestrova.ap.bssid", FormatMacLower(a.mac), n);
        check.Line("kestrova.ap.mode", std::string("Mode: ") + AccessPointModeName(a.mode), n);
        // An encryption number without a name comes back as an empty string, and then a different
        // line is expected, with the number in place of the name.
        std::string encrypt = AccessPointEncryptName(a.encrypt);
        check.Line("kestrova.ap.encrypt",
                   encrypt.empty() ? "Encrypt: " + std::to_string(a.encrypt) + " (no name: Kestrova shows an empty cell)"
                                   : "Encrypt: " + encrypt + " (" + std::to_string(a.encrypt) + ")",
                   n);
        check.Line("kestrova.ap.signal",
                   "Signal: " + std::to_string(AccessPointSignalPercent(a.signal)) + "% (" + std::to_string(a.signal) + ")",
                   n);
        check.Show("kestrova.ap.channel", std::to_string(a.channel), n);
        check.Show("kestrova.ap.ssid", Text(a.ssid, 33), n);
    }
}

// Chooses what a frame should show. Replies and lists are compared with m_current, the state at
// that point of the capture, while set requests are compared with m_after, since they carry the
// values about to be set.
class CCaptureCheck {
public:
    CCaptureCheck(const SimSegment& before, const SimSegment& after) : m_after(after), m_current(before)
    {
        // One index serves both snapshots, so they must list the cameras in the same order.
        for (size_t i = 0; i < before.cameras.size(); ++i)
            m_byMac[MacKey(before.cameras[i].record.mac)] = static_cast<int>(i);
    }

    void CheckPacket(const RawFrame& raw, const ShownPacket& packet, int nNumber, std::vector<std::string>* pProblems)
    {
        CPacketCheck check(packet, nNumber, pProblems);
        if (packet.bLuaError)
            pProblems->push_back("packet " + std::to_string(nNumber) + ": Lua error");
        // The check works both ways: a frame of another type must not be claimed by the dissector,
        // and nothing more is asked of it.
        check.Has("kestrova", raw.IsOurs());
        if (!raw.IsOurs())
            return;
        check.Has("kestrova.short", raw.IsShort());
        // Ours, but under 18 bytes: it must be flagged as short and show no opcode, and there is
        // no layout to check further.
        if (raw.Op() < 0) {
            check.Has("kestrova.opcode", false);
            return;
        }
        char opcode[8];
        std::snprintf(opcode, sizeof(opcode), "0x%02x", raw.Op());
        check.Show("kestrova.opcode", opcode);
        check.Has("kestrova.unknown_opcode", !raw.IsKnownOp());
        check.Has("kestrova.ap.count_too_large", raw.ApCountTooLarge());
        // Stays -1 when the address is no camera of the run; the checks below then take the
        // expected values from the frame's own bytes.
        int nCamera = -1;
        // The camera's address is the source of what it sends and the destination of what it
        // receives.
        if (raw.IsReply() || raw.Op() == OP_AP_LIST || raw.Op() == OP_SET_REPLY) {
            check.Show("kestrova.mac", FormatMacLower(raw.Source()));
            nCamera = CameraOf(raw.Source());
        } else if (raw.IsSetNetwork() || raw.Op() == OP_SET_WLAN) {
            check.Show("kestrova.mac", FormatMacLower(raw.Destination()));
            nCamera = CameraOf(raw.Destination());
        }
        if (raw.IsReply())
            CheckReply(check, raw, nCamera);
        else if (raw.IsSetNetwork())
            CheckSetNetwork(check, raw, nCamera);
        else if (raw.Op() == OP_AP_LIST)
            CheckApList(check, raw, nCamera);
        else if (raw.Op() == OP_SET_WLAN)
            CheckSetWireless(check, raw, nCamera);
        // A frame of exactly SCAN_PACKET_SIZE must show no extra bytes. For the other opcodes this
        // field is not checked.
        if (raw.IsCameraLayout())
            check.Has("kestrova.extra", raw.Length() > SCAN_PACKET_SIZE);
    }

    // After a set request as it was sent (before any cutting), the camera
    // answers with the state the dump at exit shows.
    void Advance(const RawFrame& sent)
    {
        if (!sent.IsSetNetwork() && sent.Op() != OP_SET_WLAN)
            return;
        // A request to an address that is no camera changes nothing.
        int nCamera = CameraOf(sent.Destination());
        // Replaces the whole camera, including its list of access points. The access point table
        // stays that of the first snapshot, so the indices in both snapshots must mean the same
        // entries.
        if (nCamera >= 0)
            m_current.cameras[static_cast<size_t>(nCamera)] = m_after.cameras[static_cast<size_t>(nCamera)];
    }

private:
    int CameraOf(const unsigned char* pMac) const
    {
        auto it = m_byMac.find(MacKey(pMac));
        return it == m_byMac.end() ? -1 : it->second;
    }

    void CheckReply(CPacketCheck& check, const RawFrame& raw, int nCamera)
    {
        // The status is the high half of the opcode: 0x35 gives 3.
        int status = raw.Op() >> 4;
        check.Show("kestrova.status", std::to_string(status));
        std::string bits;
        // Builds the four bits from the highest down, as tshark draws a masked field: status 3
        // gives "0011 .... = Current Status: ".
        for (int bit = 3; bit >= 0; --bit)
            bits += (status >> bit & 1) ? "1" : "0";
        check.Line("kestrova.status",
                   bits + " .... = Current Status: " + CameraStatusName(status) + " (" + std::to_string(status) + ")");
        CameraRecord record;
        if (nCamera >= 0) {
            const SimCamera& camera = m_current.cameras[static_cast<size_t>(nCamera)];
            record = camera.record;
            // A camera that changed its address answers a second time with it.
            if (camera.hasAltIp && raw.BytesAre(18, camera.altIp, 4))
                std::memcpy(record.ip, camera.altIp, 4);
            // Compares the capture itself with the simulator and not with tshark's output, so a
            // failure here does not point at the dissector.
            check.Expect(record.currentStatus == status, "the reply's status is not the camera's");
        } else {
            ParseDiscoveryReply(raw.Length(), raw.b.data(), &record);
        }
        CheckCameraFields(check, record, raw.Length());
    }

    void CheckSetNetwork(CPacketCheck& check, const RawFrame& raw, int nCamera)
    {
        CameraRecord record;
        int status;
        if (nCamera >= 0) {
            // The dump at exit holds what the request set.
            record = m_after.cameras[static_cast<size_t>(nCamera)].record;
            // The invalid opcode stands for no status, so 0 is expected even though the camera has
            // one.
            status = raw.Op() == OP_INVALID_SET_NETWORK ? 0 : record.currentStatus;
        } else {
            ParseDiscoveryReply(raw.Length(), raw.b.data(), &record);
            record.currentStatus = 0;
            const StatusMode* pMode = FindSetNetworkOpcode(static_cast<unsigned char>(raw.Op()));
            status = pMode != nullptr ? pMode->status : 0;
        }
        check.Show("kestrova.interface", std::to_string(InterfaceOfStatus(status)));
        // The interface is expected for status 0 too, but the addressing mode must then be absent.
        if (status != 0)
            check.Show("kestrova.addressing", std::to_string(AddressModeOfStatus(status)));
        else
            check.Has("kestrova.addressing", false);
        CheckCameraFields(check, record, raw.Length());
    }

    void CheckApList(CPacketCheck& check, const RawFrame& raw, int nCamera)
    {
        // The frame ends before the count byte, so neither a count nor entries can be expected.
        if (raw.Length() <= AP_COUNT_OFFSET) {
            check.Has("kestrova.ap.count", false);
            return;
        }
        if (nCamera < 0) {
            CheckAccessPoints(check, raw.b[AP_COUNT_OFFSET], raw.WholeEntries());
            return;
        }
        const std::vector<int>& listed = m_current.cameras[static_cast<size_t>(nCamera)].accessPoints;
        std::vector<AccessPointRecord> entries;
        // Keeps the entries that fit whole into the frame, by the same rule as WholeEntries, but
        // takes their contents from the simulator.
        for (size_t i = 0; i < listed.size() && AP_ENTRIES_OFFSET + AP_ENTRY_SIZE * (i + 1) <= raw.b.size(); ++i)
            entries.push_back(m_current.accessPoints[static_cast<size_t>(listed[i])]);
        check.Expect(raw.b[AP_COUNT_OFFSET] == listed.size(), "the list's count is not the camera's");
        // The count expected is the full one even when the frame was cut and holds fewer entries.
        CheckAccessPoints(check, static_cast<int>(listed.size()), entries);
    }

    void CheckSetWireless(CPacketCheck& check, const RawFrame& raw, int nCamera)
    {
        int type, encryption;
        std::string ssid, key;
        if (nCamera >= 0) {
            const SimCamera& camera = m_after.cameras[static_cast<size_t>(nCamera)];
            type = camera.wlanType;
            encryption = camera.wlanEncryption;
            ssid = Text(camera.wlanSsid, SSID_FIELD_SIZE);
            key = Text(camera.wlanKey, KEY_FIELD_SIZE);
        } else {
            // The zeros for missing bytes are never compared, because the same length tests below
            // then expect the fields to be absent.
            type = raw.Length() > 18 ? raw.b[18] : 0;
            encryption = raw.Length() > 19 ? raw.b[19] : 0;
            ssid = raw.Text(20, SSID_FIELD_SIZE);
            key = raw.Text(53, KEY_FIELD_SIZE);
        }
        static const char* const types[] = {"Ad-Hoc", "Infrastructure"};
        if (raw.Length() > 18)
            check.Line("kestrova.wlan.type", std::string("Network Type: ") + (type < 2 ? types[type] : "Unknown") +
                                                 " (" + std::to_string(type) + ")");
        else
            check.Has("kestrova.wlan.type", false);
        // Null for a number without a label, which is shown as "Unknown" with the number behind
        // it.
        const char* pszLabel = WirelessEncryptionLabel(encryption);
        if (raw.Length() > 19)
            check.Line("kestrova.wlan.encryption", std::string("Encryption: ") + (pszLabel ? pszLabel : "Unknown") +
                                                       " (" + std::to_string(encryption) + ")");
        else
            check.Has("kestrova.wlan.encryption", false);
        std::string shownSsid, shownKey;
        if (ShownText(ssid, 20, raw.Length(), &shownSsid))
            check.Show("kestrova.wlan.ssid", shownSsid);
        else
            check.Has("kestrova.wlan.ssid", false);
        if (ShownText(key, 53, raw.Length(), &shownKey))
            check.Show("kestrova.wlan.key", shownKey);
        else
            check.Has("kestrova.wlan.key", false);
        // shownKey is still empty when the frame ends before the key, so a missing key and an
        // empty one both expect no warning.
        check.CountIs("kestrova.cleartext", shownKey.empty() ? 0 : 1);
    }

    const SimSegment& m_after;
    // A copy, because Advance overwrites its cameras one by one while the capture is walked
    // through.
    SimSegment m_current;
    std::map<uint64_t, int> m_byMac;
};

struct FilterCase {
    std::string filter;
    // Decides from the frame's bytes alone, so that tshark's selection is tested against something
    // the dissector had no part in.
    std::function<bool(const RawFrame&)> bSelects;
    bool bMalformedOnly;  // matches only frames of --malformed
};

std::string Quoted(const std::string& text)
{
    // Nothing is escaped, so the text must not contain a quote or a backslash.
    return "\"" + text + "\"";
}

// Display filters on the field names, each with which frames it must select,
// values taken from the simulator's cameras.
std::vector<FilterCase> FilterCases(const SimSegment& segment)
{
    // Cameras 1 to 5 are read without a check, which is why main insists on six. The predicates
    // keep references to these records, so the segment must outlive the returned cases.
    const CameraRecord& a = segment.cameras[1].record;
    const CameraRecord& b = segment.cameras[2].record;
    const CameraRecord& c = segment.cameras[3].record;
    const CameraRecord& d = segment.cameras[4].record;
    const CameraRecord& e = segment.cameras[5].record;
    std::vector<FilterCase> cases = {
        {"kestrova", [](const RawFrame& f) { return f.IsOurs(); }, false},
        {"kestrova.status == " + std::to_string(a.currentStatus),
         [&a](const RawFrame& f) { return f.IsReply() && f.Op() >> 4 == a.currentStatus; }, false},
        {"kestrova.mac == " + FormatMacLower(a.mac),
         [&a](const RawFrame& f) {
             // The same split as in CheckPacket: what a camera sends carries its address as
             // source, what it receives as destination.
             bool bFromCamera = f.IsReply() || f.Op() == OP_AP_LIST || f.Op() == OP_SET_REPLY;
             bool bToCamera = f.IsSetNetwork() || f.Op() == OP_SET_WLAN;
             return (bFromCamera && std::memcmp(f.Source(), a.mac, 6) == 0) ||
                    (bToCamera && std::memcmp(f.Destination(), a.mac, 6) == 0);
         },
         false},
        {"kestrova.ip == " + FormatIPv4(b.ip),
         [&b](const RawFrame& f) { return f.IsCameraLayout() && f.BytesAre(18, b.ip, 4); }, false},
        {"kestrova.netmask == " + FormatIPv4(c.netMask),
         [&c](const RawFrame& f) { return f.IsCameraLayout() && f.BytesAre(22, c.netMask, 4); }, false},
        {"kestrova.gateway == " + FormatIPv4(d.gateway),
         [&d](const RawFrame& f) { return f.IsCameraLayout() && f.BytesAre(26, d.gateway, 4); }, false},
        {"kestrova.port == " + std::to_string(e.port1),
         [&e](const RawFrame& f) {
             // The port is stored low byte first: 0x90 0x1f is 144 + 256 * 31 = 8080.
             return f.IsCameraLayout() && f.Length() >= 44 && f.b[42] + 256 * f.b[43] == e.port1;
         },
         false},
        {"kestrova.name == " + Quoted(Text(e.cameraName, 33)),
         [&e](const RawFrame& f) { return f.IsCameraLayout() && f.Text(57, 33) == Text(e.cameraName, 33); }, false},
        {"kestrova.wifi == 1", [](const RawFrame& f) { return f.IsCameraLayout() && f.Length() > 46 && f.b[46] != 0; },
         false},
        {"kestrova.short", [](const RawFrame& f) { return f.IsShort(); }, true},
        {"kestrova.ap.count_too_large", [](const RawFrame& f) { return f.ApCountTooLarge(); }, true},
        {"kestrova.unknown_opcode", [](const RawFrame& f) { return f.Op() >= 0 && !f.IsKnownOp(); }, true},
        {"kestrova.cleartext",
         [](const RawFrame& f) {
             // The key at 53 counts for wireless requests, the user name at 90 and the password at
             // 123 for camera layouts. Text stops at the frame's end, so a secret cut after its
             // first character still counts.
             if (f.Op() == OP_SET_WLAN)
                 return !f.Text(53, KEY_FIELD_SIZE).empty();
             return f.IsCameraLayout() && (!f.Text(90, 33).empty() || !f.Text(123, 32).empty());
         },
         false},
    };
    for (int op : {OP_DISCOVER, OP_SCAN_AP, OP_AP_LIST, OP_SET_WLAN, OP_SET_REPLY}) {
        char filter[32];
        std::snprintf(filter, sizeof(filter), "kestrova.opcode == 0x%02x", op);
        // The opcode is captured by value, since the loop variable is gone when the predicate
        // runs.
        cases.push_back({filter, [op](const RawFrame& f) { return f.Op() == op; }, false});
    }
    // An access point that some camera lists: its SSID, channel and signal.
    for (const SimCamera& camera : segment.cameras) {
        if (camera.record.wifiCapability == 0 || camera.accessPoints.empty())
            continue;
        // Copied, as are the values captured below, because the predicates run after this function
        // has returned.
        const AccessPointRecord ap = segment.accessPoints[static_cast<size_t>(camera.accessPoints[0])];
        auto listed = [ap](const RawFrame& f, const std::function<bool(const AccessPointRecord&)>& match) {
            // The length test must precede WholeEntries, which reads the count byte without
            // checking.
            if (f.Op() != OP_AP_LIST || f.Length() < AP_ENTRIES_OFFSET)
                return false;
            for (const AccessPointRecord& entry : f.WholeEntries()) {
                if (match(entry))
                    return true;
            }
            return false;
        };
        std::string ssid = Text(ap.ssid, 33);
        cases.push_back({"kestrova.ap.ssid == " + Quoted(ssid),
                         [=](const RawFrame& f) {
                             return listed(f, [&](const AccessPointRecord& x) { return Text(x.ssid, 33) == ssid; });
                         },
                         false});
        cases.push_back({"kestrova.ap.channel == " + std::to_string(ap.channel),
                         [=](const RawFrame& f) {
                             return listed(f, [&](const AccessPointRecord& x) { return x.channel == ap.channel; });
                         },
                         false});
        // The filter compares the raw signal number, not the percentage that the tree line also
        // shows.
        cases.push_back({"kestrova.ap.signal == " + std::to_string(ap.signal),
                         [=](const RawFrame& f) {
                             return listed(f, [&](const AccessPointRecord& x) { return x.signal == ap.signal; });
                         },
                         false});
        // One access point is enough; without the break, more cases would be added for each
        // further camera with a list.
        break;
    }
    return cases;
}

std::string Numbers(const std::vector<int>& numbers)
{
    std::string text;
    // Prints at most twelve numbers; with thirteen or more, ",..." follows the twelfth.
    for (size_t i = 0; i < numbers.size() && i < 12; ++i)
        text += (i ? "," : "") + std::to_string(numbers[i]);
    return numbers.size() > 12 ? text + ",..." : text;
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "dissector_check: FAIL: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    std::map<std::string, std::string> options;
    bool bMalformed = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Tested before the general form, which would take the next argument as its value. An
        // option at the very end with no value after it is refused.
        if (arg == "--malformed")
            bMalformed = true;
        else if (arg.compare(0, 2, "--") == 0 && i + 1 < argc)
            options[arg.substr(2)] = argv[++i];
        else
            return Fail("unexpected argument " + arg);
    }
    for (const char* pszName : {"tshark", "dissector", "pcap", "before", "after"}) {
        // Looking up a name that was not given creates an empty entry, so a missing option and an
        // empty one are refused alike.
        if (options[pszName].empty())
            return Fail(std::string("--") + pszName + " is required");
    }
    SimSegment before, after;
    std::vector<Bytes> frames;
    std::string error;
    if (!ReadSegment(options["before"], &before, &error) || !ReadSegment(options["after"], &after, &error) ||
        !ReadCapture(options["pcap"], &frames, &error))
        return Fail(error);
    // FilterCases reads cameras up to index 5, and CCaptureCheck uses an index from the first
    // snapshot in the second, so the sizes must agree.
    if (before.cameras.size() < 6 || after.cameras.size() != before.cameras.size())
        return Fail("the check needs the same six or more cameras before and after");
    std::string capturePath = options["pcap"];
    bool bShortened = !options["shorten"].empty();
    // The uncut frames are kept because the cameras acted on the full requests, whatever the
    // shortened copy still shows of them.
    const std::vector<Bytes> sent = frames;
    if (bShortened) {
        capturePath = options["shorten"];
        frames.clear();
        // The frames are read back from the written file, so that the expectations rest on the
        // same bytes tshark gets.
        if (!WriteShortenedCapture(sent, capturePath, &error) || !ReadCapture(capturePath, &frames, &error))
            return Fail(error);
    }

    CTshark tshark(options["tshark"], options["dissector"], capturePath);
    std::vector<ShownPacket> packets;
    if (!tshark.ReadPackets(&packets, &error))
        return Fail(error);
    // Frames and packets are paired by index below; with different counts the comparison would be
    // meaningless or run past the end.
    if (packets.size() != frames.size())
        return Fail("tshark shows " + std::to_string(packets.size()) + " packets, the capture holds " +
                    std::to_string(frames.size()));

    std::vector<std::string> problems;
    CCaptureCheck capture(before, after);
    std::map<int, int> opcodes;
    for (size_t i = 0; i < frames.size(); ++i) {
        RawFrame raw = {frames[i]};
        capture.CheckPacket(raw, packets[i], static_cast<int>(i) + 1, &problems);
        // Takes the uncut frame: a request shortened to 17 bytes has no opcode left, yet the
        // camera's later replies show the new settings.
        capture.Advance(RawFrame{sent[i]});
        // Frames without an opcode are counted under -1, so they add one to the number of opcodes
        // printed at the end.
        ++opcodes[raw.Op()];
    }
    for (const FilterCase& test : FilterCases(before)) {
        std::vector<int> selected, expected;
        if (!tshark.Select(test.filter, &selected, &error))
            return Fail(error);
        for (size_t i = 0; i < frames.size(); ++i) {
            // Frame numbers start at 1, as in tshark.
            if (test.bSelects(RawFrame{frames[i]}))
                expected.push_back(static_cast<int>(i) + 1);
        }
        // The lists are compared in order, so Select must give ascending numbers. A filter that
        // agrees must also have been put to use: normally it has to select something, except that
        // the malformed-only ones must select nothing without --malformed. In a shortened capture
        // this is asked of kestrova.short alone, since cutting may remove what the others look
        // for.
        if (selected != expected)
            problems.push_back("filter " + test.filter + " selects [" + Numbers(selected) + "], expected [" +
                               Numbers(expected) + "]");
        else if (bShortened ? test.filter == "kestrova.short" && expected.empty()
                            : expected.empty() != (test.bMalformedOnly && !bMalformed))
            problems.push_back("filter " + test.filter + " selects " + std::to_string(expected.size()) +
                               " frames: the capture does not exercise it as the run intended");
        else
            std::printf("dissector_check: %-40s selects %zu frames as expected\n", test.filter.c_str(),
                        expected.size());
    }
    // Prints the first 40 problems at most; the closing message still gives the full number.
    for (size_t i = 0; i < problems.size() && i < 40; ++i)
        std::fprintf(stderr, "dissector_check: %s\n", problems[i].c_str());
    if (!problems.empty())
        return Fail(std::to_string(problems.size()) + " problems");
    std::printf("dissector_check: all %zu packets shown as the simulator's cameras and bytes say (%zu opcodes)\n",
                frames.size(), opcodes.size());
    return 0;
}
