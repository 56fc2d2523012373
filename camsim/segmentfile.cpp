/*
 * Converts a segment of cameras and access points to and from text, one item a line: a kind word,
 * then key=value fields. Cameras name access points by bssid but store indices, so ParseSegment
 * reads the access points first and sets the camera lines aside for a second pass. Each line's
 * fields go through a CFieldReader, which shares one error string with its caller and keeps the
 * first error. FormatSegment goes the other way, with EncodeText keeping free text to a single
 * word that DecodeText can restore.
 */
#include "segmentfile.h"

#include "fieldtext.h"
#include "recordtexts.h"
#include "settingsrules.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <unordered_map>
#include <vector>

namespace {

// Decimal number in [nLow, nHigh], digits only.
bool ParseNumber(const std::string& text, long nLow, long nHigh, long* pValue)
{
    // Nine digits are at most 999,999,999, which fits a 32-bit long, so the sum below cannot
    // overflow. Leading zeros are accepted and count towards the nine.
    if (text.empty() || text.size() > 9)
        return false;
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value < nLow || value > nHigh)
        return false;
    *pValue = value;
    return true;
}

}  // namespace

bool ParseIpv4(const std::string& text, unsigned char* pAddress)
{
    // The shared rule for dotted decimal; a camera file, written by a
    // program, has no blanks around the numbers either.
    unsigned char parsed[4];
    if (text.find_first_of(" \t") != std::string::npos ||
        ParseAddressText(SettingField::IP_ADDRESS, text.c_str(), parsed).Refused())
        return false;
    // Copied only after the whole text was accepted, so a refused address leaves the caller's
    // bytes as they were.
    std::memcpy(pAddress, parsed, 4);
    return true;
}

std::string EncodeText(const char* pText, size_t nLength)
{
    std::string encoded;
    size_t nText = FieldTextLength(pText, nLength);
    for (size_t i = 0; i < nText; ++i) {
        // Where char is signed, a byte such as 0xE9 would be negative and print as more than two
        // hex digits; unsigned it becomes %E9.
        unsigned char c = static_cast<unsigned char>(pText[i]);
        // Blanks would end the word when the line is split, and the percent sign starts an escape.
        // "Cam 1" becomes "Cam%201".
        if (c <= 0x20 || c >= 0x7F || c == '%' || c == '=' || c == '#') {
            char escape[4];
            std::snprintf(escape, sizeof(escape), "%%%02X", c);
            encoded += escape;
        } else {
            encoded += static_cast<char>(c);
        }
    }
    return encoded;
}

// Reverses EncodeText, but also accepts characters that could have been escaped and were not. The
// result is stored only on success.
bool DecodeText(const std::string& text, size_t nMaxChars, std::string* pDecoded)
{
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        // An escape needs two characters after the percent sign: "ab%4" has its sign at 2 and size
        // 4, so it is refused.
        if (i + 2 >= text.size())
            return false;
        int hi = HexDigitValue(text[i + 1]);
        int lo = HexDigitValue(text[i + 2]);
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0))
            return false;  // a zero byte would end the text early
        decoded += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    // The limit applies to the decoded text, so an escape counts as one character and not three.
    if (decoded.size() > nMaxChars)
        return false;
    *pDecoded = decoded;
    return true;
}

std::string FormatAccessPointLine(const AccessPointRecord& ap)
{
    std::ostringstream line;
    line << "ap bssid=" << FormatMacLower(ap.mac) << " mode=" << int(ap.mode) << " encrypt=" << int(ap.encrypt)
         << " signal=" << int(ap.signal) << " channel=" << int(ap.channel)
         << " ssid=" << EncodeText(ap.ssid, sizeof(ap.ssid));
    return line.str();
}

std::string FormatCameraLine(const SimSegment& segment, const SimCamera& camera)
{
    const CameraRecord& r = camera.record;
    std::ostringstream line;
    line << "camera mac=" << FormatMacLower(r.mac) << " ip=" << FormatIPv4(r.ip) << " mask=" << FormatIPv4(r.netMask)
         << " gateway=" << FormatIPv4(r.gateway) << " dns1=" << FormatIPv4(r.dns1) << " dns2=" << FormatIPv4(r.dns2)
         << " dns3=" << FormatIPv4(r.dns3) << " port1=" << r.port1 << " port2=" << r.port2
         << " wifi=" << int(r.wifiCapability) << " status=" << int(r.currentStatus)
         << " name=" << EncodeText(r.cameraName, sizeof(r.cameraName))
         << " user=" << EncodeText(r.userName, sizeof(r.userName))
         << " password=" << EncodeText(r.password, sizeof(r.password)) << " wlan_type=" << int(camera.wlanType)
         << " wlan_enc=" << int(camera.wlanEncryption) << " ssid=" << EncodeText(camera.wlanSsid, sizeof(camera.wlanSsid))
         << " key=" << EncodeText(camera.wlanKey, sizeof(camera.wlanKey)) << " aps=";
    // A camera without access points gets an empty aps=, which ReadCamera reads back as an empty
    // list.
    for (size_t k = 0; k < camera.accessPoints.size(); ++k) {
        if (k > 0)
            line << ',';
        line << FormatMacLower(segment.accessPoints[static_cast<size_t>(camera.accessPoints[k])].mac);
    }
    // Left out when unset, because the mere presence of a valid alt_ip switches hasAltIp on when
    // the line is read.
    if (camera.hasAltIp)
        line << " alt_ip=" << FormatIPv4(camera.altIp);
    return line.str();
}

std::string FormatSegment(const SimSegment& segment)
{
    std::string text;
    for (const AccessPointRecord& ap : segment.accessPoints)
        text += FormatAccessPointLine(ap) + "\n";
    for (const SimCamera& camera : segment.cameras)
        text += FormatCameraLine(segment, camera) + "\n";
    return text;
}

namespace {

typedef std::map<std::string, std::string> Fields;

// Splits at blanks, so values cannot contain any unescaped. Only the first equals sign separates
// key and value; an empty value is allowed, an empty key is not.
bool SplitFields(const std::string& line, std::string* pKind, Fields* pFields, std::string* pError)
{
    std::istringstream words(line);
    std::string word;
    words >> *pKind;
    while (words >> word) {
        size_t eq = word.find('=');
        if (eq == std::string::npos || eq == 0) {
            *pError = "expected key=value, found \"" + word + "\"";
            return false;
        }
        std::string key = word.substr(0, eq);
        // emplace does not replace an existing entry, and its false result is how a repeated key
        // is noticed.
        if (!pFields->emplace(key, word.substr(eq + 1)).second) {
            *pError = "key " + key + " given twice";
            return false;
        }
    }
    return true;
}

// Reads the fields of one line, each at most once, and reports the first
// field that is missing, malformed or unknown.
class CFieldReader {
public:
    // Keeps references to the fields and the error string, so both must outlive the reader. The
    // string has to be empty at the start, since any text in it counts as a failure.
    CFieldReader(const Fields& fields, std::string* pError) : m_fields(fields), m_pError(pError) {}

    bool Mac(const char* pszKey, unsigned char* pMac, bool bRequired)
    {
        const std::string* pValue = Take(pszKey, bRequired);
        // An absent optional field leaves the destination alone and succeeds, unless an earlier
        // field has already failed. An absent required one has been reported by Take.
        return pValue == nullptr ? Ok() : Check(ParseMacText(*pValue, pMac), pszKey);
    }
    bool Ipv4(const char* pszKey, unsigned char* pAddress, bool bRequired)
    {
        const std::string* pValue = Take(pszKey, bRequired);
        return pValue == nullptr ? Ok() : Check(ParseIpv4(*pValue, pAddress), pszKey);
    }
    // The range given must fit T, because the value is cast without another check. With 0 to 255
    // for a byte, 300 is refused and does not wrap to 44.
    template <typename T>
    bool Number(const char* pszKey, long nLow, long nHigh, T* pNumber, bool bRequired)
    {
        const std::string* pValue = Take(pszKey, bRequired);
        long value = 0;
        if (pValue == nullptr)
            return Ok();
        if (!Check(ParseNumber(*pValue, nLow, nHigh, &value), pszKey))
            return false;
        *pNumber = static_cast<T>(value);
        return true;
    }
    // Text fields are always optional. nMaxChars limits the decoded text and nCapacity is the size
    // of the field, so the caller decides whether a place is kept for a terminator.
    bool Text(const char* pszKey, char* pDest, size_t nCapacity, size_t nMaxChars)
    {
        const std::string* pValue = Take(pszKey, false);
        std::string decoded;
        if (pValue == nullptr)
            return Ok();
        if (!Check(DecodeText(*pValue, nMaxChars, &decoded), pszKey))
            return false;
        PutFieldText(pDest, nCapacity, decoded);
        return true;
    }
    const std::string* Take(const char* pszKey, bool bRequired)
    {
        auto it = m_fields.find(pszKey);
        if (it == m_fields.end()) {
            if (bRequired && m_pError->empty())
                *m_pError = std::string("missing ") + pszKey;
            return nullptr;
        }
        // Marked as used before the value is checked, so that Finish complains only about keys
        // nobody asked for.
        m_used.insert(pszKey);
        return &it->second;
    }
    // Must come after all the other calls, since a key not yet taken would count as unknown. An
    // earlier error takes precedence over unknown keys.
    bool Finish()
    {
        if (!m_pError->empty())
            return false;
        for (const auto& field : m_fields) {
            if (m_used.count(field.first) == 0) {
                *m_pError = "unknown key " + field.first;
                return false;
            }
        }
        return true;
    }

private:
    bool Ok() const { return m_pError->empty(); }
    bool Check(bool bValid, const char* pszKey)
    {
        if (!bValid && m_pError->empty())
            *m_pError = std::string("bad value of ") + pszKey;
        return bValid;
    }

    const Fields& m_fields;
    std::string* m_pError;
    std::set<std::string> m_used;
};

bool ReadAccessPoint(const Fields& fields, AccessPointRecord* pAp, std::string* pError)
{
    // Optional fields missing from the line stay zero.
    std::memset(pAp, 0, sizeof(*pAp));
    CFieldReader reader(fields, pError);
    // The results of the single calls can be ignored: a failure stays in the error string, and
    // Finish returns false for it.
    reader.Mac("bssid", pAp->mac, true);
    reader.Number("mode", 0, 255, &pAp->mode, false);
    reader.Number("encrypt", 0, 255, &pAp->encrypt, false);
    reader.Number("signal", 0, 255, &pAp->signal, false);
    reader.Number("channel", 0, 255, &pAp->channel, false);
    reader.Text("ssid", pAp->ssid, sizeof(pAp->ssid), SSID_FIELD_SIZE - 1);
    return reader.Finish();
}

bool ReadCamera(const Fields& fields, const std::unordered_map<uint64_t, int>& accessPointIndex, SimCamera* pCamera,
                std::string* pError)
{
    *pCamera = EmptySimCamera();
    CameraRecord& r = pCamera->record;
    CFieldReader reader(fields, pError);
    reader.Mac("mac", r.mac, true);
    reader.Ipv4("ip", r.ip, true);
    reader.Ipv4("mask", r.netMask, false);
    reader.Ipv4("gateway", r.gateway, false);
    reader.Ipv4("dns1", r.dns1, false);
    reader.Ipv4("dns2", r.dns2, false);
    reader.Ipv4("dns3", r.dns3, false);
    reader.Number("port1", 0, 65535, &r.port1, false);
    reader.Number("port2", 0, 65535, &r.port2, false);
    reader.Number("wifi", 0, 255, &r.wifiCapability, false);
    reader.Number("status", 1, 6, &r.currentStatus, true);
    reader.Text("name", r.cameraName, sizeof(r.cameraName), TEXT_FIELD_SIZE - 1);
    reader.Text("user", r.userName, sizeof(r.userName), TEXT_FIELD_SIZE - 1);
    reader.Text("password", r.password, sizeof(r.password), TEXT_FIELD_SIZE - 1);
    reader.Number("wlan_type", 0, 255, &pCamera->wlanType, false);
    reader.Number("wlan_enc", 0, 255, &pCamera->wlanEncryption, false);
    reader.Text("ssid", pCamera->wlanSsid, sizeof(pCamera->wlanSsid), SSID_FIELD_SIZE - 1);
    // The key may use the full KEY_FIELD_SIZE, where the other texts keep one character back.
    reader.Text("key", pCamera->wlanKey, sizeof(pCamera->wlanKey), KEY_FIELD_SIZE);
    // Taken by hand because the key sets a flag as well as an address.
    if (const std::string* pAltIp = reader.Take("alt_ip", false)) {
        pCamera->hasAltIp = ParseIpv4(*pAltIp, pCamera->altIp);
        if (!pCamera->hasAltIp && pError->empty())
            *pError = "bad value of alt_ip";
    }
    if (const std::string* pList = reader.Take("aps", false)) {
        std::istringstream items(*pList);
        std::string item;
        // Order is kept and a bssid listed twice is entered twice. The loop ends at the first bad
        // item.
        while (pError->empty() && std::getline(items, item, ',')) {
            unsigned char bssid[6];
            // Starting from end() gives a malformed address and an unknown one the same message.
            auto it = accessPointIndex.end();
            if (ParseMacText(item, bssid))
                it = accessPointIndex.find(MacKey(bssid));
            if (it == accessPointIndex.end())
                *pError = "aps names no ap line: \"" + item + "\"";
            else
                pCamera->accessPoints.push_back(it->second);
        }
        // A list of 34 entries takes 19 + 43 x 34 = 1481 bytes; one more would make 1524, over the
        // 1514 of a full Ethernet frame.
        if (pError->empty() && pCamera->accessPoints.size() > static_cast<size_t>(MAX_LISTED_ACCESS_POINTS))
            *pError = "more than 34 aps";
    }
    return reader.Finish();
}

}  // namespace

// Empties the segment before reading, so its old content is lost even on failure, and a failed
// call may leave it partly filled.
bool ParseSegment(const std::string& text, SimSegment* pSegment, std::string* pError)
{
    pSegment->cameras.clear();
    pSegment->accessPoints.clear();
    std::vector<std::pair<int, std::string>> cameraLines;
    std::unordered_map<uint64_t, int> accessPointIndex;
    std::istringstream lines(text);
    std::string line;
    int nLine = 0;
    // Access points first, whatever their place in the file, so camera lines
    // may refer to any of them.
    while (std::getline(lines, line)) {
        ++nLine;
        // Counting the carriage return as blank lets files with Windows line ends through.
        size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#')
            continue;
        std::string kind;
        Fields fields;
        std::string error;
        if (SplitFields(line, &kind, &fields, &error)) {
            if (kind == "camera") {
                // The line number is kept so that errors found in the second pass still point into
                // the file. As a result, a bad access point further down is reported before a bad
                // camera field above it.
                cameraLines.emplace_back(nLine, line);
                continue;
            }
            if (kind != "ap") {
                error = "unknown line kind \"" + kind + "\"";
            } else {
                AccessPointRecord ap;
                if (ReadAccessPoint(fields, &ap, &error)) {
                    int index = static_cast<int>(pSegment->accessPoints.size());
                    // The index is the size before the push, which is the position the new entry
                    // takes. A repeated bssid is not inserted, so the two stay in step.
                    if (accessPointIndex.emplace(MacKey(ap.mac), index).second)
                        pSegment->accessPoints.push_back(ap);
                    else
                        error = "bssid " + FormatMacLower(ap.mac) + " given twice";
                }
            }
        }
        if (!error.empty()) {
            *pError = "line " + std::to_string(nLine) + ": " + error;
            return false;
        }
    }
    std::set<uint64_t> macs;
    for (const auto& numbered : cameraLines) {
        std::string kind;
        Fields fields;
        std::string error;
        SimCamera camera;
        if (SplitFields(numbered.second, &kind, &fields, &error) &&
            ReadCamera(fields, accessPointIndex, &camera, &error)) {
            // The insertion doubles as the test for a repeated address, which is made before the
            // limit on the number of cameras.
            if (!macs.insert(MacKey(camera.record.mac)).second)
                error = "mac " + FormatMacLower(camera.record.mac) + " given twice";
            else if (static_cast<int>(pSegment->cameras.size()) >= MAX_SIM_CAMERAS)
                error = "more than " + std::to_string(MAX_SIM_CAMERAS) + " cameras";
        }
        if (!error.empty()) {
            *pError = "line " + std::to_string(numbered.first) + ": " + error;
            return false;
        }
        pSegment->cameras.push_back(camera);
    }
    // Access points alone do not make a segment, so a text without a camera is refused.
    if (pSegment->cameras.empty()) {
        *pError = "no camera lines";
        return false;
    }
    return true;
}
