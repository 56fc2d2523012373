/*
 * Turns a seed into a pool of access points and then a list of cameras that refer to it by index.
 * One random generator is passed by reference through every helper, so the order and number of
 * draws are part of the result: an added, dropped or moved draw changes everything generated after
 * it. The first output, seedHash, is kept aside for what the whole segment shares, such as MAC and
 * network bytes and the phase of the status rotation. Selected indexes get fixed edge values, so
 * that even small segments contain them.
 */
#include "segmentgenerator.h"

#include "fieldtext.h"

#include <cstdio>
#include <cstring>
#include <string>

uint64_t CSeededRandom::Next()
{
    // The step is odd and the addition wraps at 64 bits, so the state takes all 2^64 values before
    // it repeats.
    m_nState += 0x9E3779B97F4A7C15ull;
    uint64_t z = m_nState;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

int CSeededRandom::Below(int nBound)
{
    // The bound must be positive, as zero would divide by zero. Taking the remainder of a full
    // 64-bit value keeps the lean towards low results negligible.
    return static_cast<int>(Next() % static_cast<uint64_t>(nBound));
}

namespace {

const char TEXT_CHARS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_. ";
const char WORD_CHARS[] = "abcdefghijklmnopqrstuvwxyz0123456789";
const char HEX_CHARS[] = "0123456789ABCDEF";

std::string RandomText(CSeededRandom& random, int nLength, const char* pszChars)
{
    // strlen leaves out the terminating zero, so that it is never drawn as a character.
    int nChars = static_cast<int>(std::strlen(pszChars));
    std::string text;
    for (int i = 0; i < nLength; ++i)
        text += pszChars[random.Below(nChars)];
    return text;
}

void PutAddress(unsigned char* pDest, int a, int b, int c, int d)
{
    pDest[0] = static_cast<unsigned char>(a);
    pDest[1] = static_cast<unsigned char>(b);
    pDest[2] = static_cast<unsigned char>(c);
    pDest[3] = static_cast<unsigned char>(d);
}

AccessPointRecord MakeAccessPoint(CSeededRandom& random, int j, const unsigned char* pPrefix)
{
    AccessPointRecord ap;
    std::memset(&ap, 0, sizeof(ap));
    // Camera addresses start with 0x02, so an access point never shares a MAC with a camera.
    ap.mac[0] = 0x06;
    ap.mac[1] = pPrefix[0];
    ap.mac[2] = pPrefix[1];
    ap.mac[3] = pPrefix[2];
    ap.mac[4] = static_cast<unsigned char>(j >> 8);
    ap.mac[5] = static_cast<unsigned char>(j + 1);
    ap.mode = random.Below(5) == 0 ? 0 : 1;
    static const unsigned char encrypts[] = {0, 1, 2, 2, 2, 3};
    ap.encrypt = encrypts[random.Below(6)];
    ap.signal = static_cast<unsigned char>(random.Below(256));
    static const int channels[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 36, 40, 44, 149, 165};
    ap.channel = static_cast<unsigned char>(channels[random.Below(18)]);
    // Drawn for every entry, even where the switch below replaces it; entry 4 then draws 32 more
    // characters, the longest SSID 802.11 allows.
    std::string ssid = RandomText(random, random.Between(1, 20), TEXT_CHARS);
    // The first few entries pin the edge values a display must get right.
    switch (j) {
    case 0: ap.signal = 255; break;
    case 1: ap.signal = 128; break;
    case 2: ap.signal = 1; break;
    case 3: ap.signal = 0; ap.mode = 0; break;
    case 4: ssid = RandomText(random, 32, TEXT_CHARS); break;
    case 5: ssid.clear(); break;
    case 6: ap.encrypt = 7; break;  // outside the known codes
    default: break;
    }
    PutFieldText(ap.ssid, ssid);
    return ap;
}

// The WEP cases fix the key length exactly; bLongest matters only in the default case, where the
// length is otherwise 8 to 63.
std::string RandomKey(CSeededRandom& random, int encryption, bool bLongest)
{
    switch (encryption) {
    case WLAN_ENC_NONE: return std::string();
    case WLAN_ENC_WEP_10_HEX: return RandomText(random, 10, HEX_CHARS);
    case WLAN_ENC_WEP_26_HEX: return RandomText(random, 26, HEX_CHARS);
    case WLAN_ENC_WEP_5_ASCII: return RandomText(random, 5, WORD_CHARS);
    case WLAN_ENC_WEP_13_ASCII: return RandomText(random, 13, WORD_CHARS);
    default: return RandomText(random, bLongest ? 64 : random.Between(8, 63), TEXT_CHARS);
    }
}

// nWireless counts the wireless cameras made so far. It is advanced here and sets where the next
// wireless camera's access-point list starts, so cameras must be made in index order.
SimCamera MakeCamera(CSeededRandom& random, int i, uint64_t seedHash, const SimSegment& segment, int& nWireless)
{
    SimCamera camera = EmptySimCamera();
    CameraRecord& r = camera.record;

    // An odd multiplier makes the 32-bit part a bijection of the index: no two
    // cameras share a MAC address.
    uint32_t low = static_cast<uint32_t>(seedHash) + static_cast<uint32_t>(i) * 0x9E3779B1u;
    r.mac[0] = 0x02;
    r.mac[1] = 0x4B;
    for (int k = 0; k < 4; ++k)
        r.mac[2 + k] = static_cast<unsigned char>(low >> (24 - 8 * k));

    int net = static_cast<int>((seedHash >> 32) & 0xFF);
    // The last byte stays within 1 to 250, so it is never 0 or 255: camera 249 gets 10.net.1.250
    // and camera 250 gets 10.net.2.1.
    PutAddress(r.ip, 10, net, 1 + i / 250, 1 + i % 250);
    static const unsigned char masks[][4] = {
        {255, 255, 255, 0}, {255, 255, 255, 0}, {255, 255, 255, 0}, {255, 255, 0, 0}, {255, 0, 0, 0}, {255, 255, 255, 128}};
    std::memcpy(r.netMask, masks[random.Below(6)], 4);
    for (int k = 0; k < 4; ++k)
        r.gateway[k] = static_cast<unsigned char>(r.ip[k] & r.netMask[k]);
    r.gateway[3] = static_cast<unsigned char>(r.gateway[3] | 126);

    static const unsigned char dns1[][4] = {{8, 8, 8, 8}, {1, 1, 1, 1}, {9, 9, 9, 9}, {0, 0, 0, 0}};
    static const unsigned char dns2[][4] = {{8, 8, 4, 4}, {1, 0, 0, 1}, {0, 0, 0, 0}, {208, 67, 222, 222}};
    static const unsigned char dns3[][4] = {{0, 0, 0, 0}, {4, 2, 2, 2}, {149, 112, 112, 112}};
    int d1 = random.Below(4);
    // A draw of 3 makes the camera's own gateway its first DNS server.
    if (d1 == 3)
        std::memcpy(r.dns1, r.gateway, 4);
    else
        std::memcpy(r.dns1, dns1[d1], 4);
    std::memcpy(r.dns2, dns2[random.Below(4)], 4);
    std::memcpy(r.dns3, dns3[random.Below(3)], 4);

    // -1 in either table asks for a random port. Only the second port may come out as 0.
    static const int ports1[] = {80, 80, 80, 8080, 81, 8000, 65535, -1};
    static const int ports2[] = {554, 554, 8554, 0, 65535, -1};
    r.port1 = ports1[random.Below(8)];
    if (r.port1 < 0)
        r.port1 = random.Between(1, 65535);
    r.port2 = ports2[random.Below(6)];
    if (r.port2 < 0)
        r.port2 = random.Between(0, 65535);

    // seedHash is reduced before the addition, because a sum that wrapped at 64 bits would break
    // the rotation. With seedHash % 6 = 4, camera 3 gets 1 + 7 % 6 = 2.
    int status = 1 + static_cast<int>((static_cast<uint64_t>(i) + seedHash % 6) % 6);
    r.currentStatus = static_cast<unsigned char>(status);
    // A wireless status forces the capability and uses no draw; the other statuses draw it.
    r.wifiCapability = IsWirelessStatus(status) ? 1 : static_cast<unsigned char>(random.Below(2));

    std::string name = RandomText(random, random.Between(1, 32), TEXT_CHARS);
    // Cameras 5, 42, 79 and so on get a name of the full 32 characters.
    if (i % 37 == 5)
        name = RandomText(random, 32, TEXT_CHARS);
    PutFieldText(r.cameraName, name);

    bool bPppoe = AddressModeOfStatus(status) == ADDRESS_PPPOE;
    // A PPPoE camera always gets credentials, and about a third of the others do too. The prefix
    // and up to 29 characters keep the user name within 32.
    if (bPppoe || random.Below(3) == 0) {
        PutFieldText(r.userName, "ppp" + RandomText(random, random.Between(1, 29), WORD_CHARS));
        int nPassword = (i % 41 == 11) ? 32 : random.Between(1, 32);
        PutFieldText(r.password, RandomText(random, nPassword, TEXT_CHARS));
    }

    if (r.wifiCapability != 0) {
        camera.wlanType = random.Below(4) == 0 ? WLAN_TYPE_ADHOC : WLAN_TYPE_INFRASTRUCTURE;
        camera.wlanEncryption = static_cast<unsigned char>(random.Below(7));
        // Runs of at least four entries starting three apart: the lists of
        // consecutive wireless cameras always share an entry. The third one
        // also repeats its first entry at the end of its own list.
        int nPool = static_cast<int>(segment.accessPoints.size());
        int nListed = random.Below(10) == 0 ? 0 : random.Between(4, 8);
        // The pool must already be filled, since its size is the divisor. With 32 entries,
        // seedHash % 32 = 30 and nWireless = 0, a list of four is 30, 31, 0, 1; the next wireless
        // camera starts at 1.
        int start = (nWireless * 3 + static_cast<int>(seedHash % static_cast<uint64_t>(nPool))) % nPool;
        for (int k = 0; k < nListed; ++k)
            camera.accessPoints.push_back((start + k) % nPool);
        if (nWireless == 2 && nListed > 0)
            camera.accessPoints.push_back(start);
        // Counted even when the list came out empty, so the start still moves on by three.
        ++nWireless;
        // A camera with a list is set to the network of its first entry, so its SSID is one it
        // also reports, and is empty if that entry's is.
        std::string ssid = camera.accessPoints.empty()
                               ? RandomText(random, random.Between(1, 32), TEXT_CHARS)
                               : std::string(segment.accessPoints[static_cast<size_t>(camera.accessPoints[0])].ssid);
        PutFieldText(camera.wlanSsid, ssid);
        PutFieldText(camera.wlanKey, RandomKey(random, camera.wlanEncryption, i % 43 == 7));
    }
    return camera;
}

}  // namespace

void GenerateSegment(int nCount, uint64_t seed, SimSegment* pSegment)
{
    CSeededRandom random(seed);
    // Must stay the first draw. The MAC prefix of the access points uses bits 40 to 63, the
    // cameras' network byte bits 32 to 39 and their MACs the low 32.
    uint64_t seedHash = random.Next();
    unsigned char prefix[3] = {static_cast<unsigned char>(seedHash >> 40), static_cast<unsigned char>(seedHash >> 48),
                               static_cast<unsigned char>(seedHash >> 56)};
    pSegment->cameras.clear();
    pSegment->accessPoints.clear();
    for (int j = 0; j < GENERATED_ACCESS_POINTS; ++j)
        pSegment->accessPoints.push_back(MakeAccessPoint(random, j, prefix));
    int nWireless = 0;
    for (int i = 0; i < nCount; ++i)
        pSegment->cameras.push_back(MakeCamera(random, i, seedHash, *pSegment, nWireless));
}
