// Generated segments: deterministic, varied, unique addresses.
#include "segmentfile.h"
#include "segmentgenerator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

namespace {

// Checks what GenerateSegment makes from a camera count and a seed. Two tests compare the
// formatted text of separately generated segments, to show that the seed settles the content and
// the count just sets how many cameras are taken. The others collect values in sets and counters
// and look for uniqueness, limits and rare cases. Most counters merely have to end above zero, so
// they prove that a case occurs and not how often.
TEST(Generator, SameSeedSameCamerasOtherSeedOtherCameras)
{
    SimSegment a, b, c;
    GenerateSegment(50, 7, &a);
    GenerateSegment(50, 7, &b);
    GenerateSegment(50, 8, &c);
    EXPECT_EQ(FormatSegment(a), FormatSegment(b));
    EXPECT_NE(FormatSegment(a), FormatSegment(c));
}

// The count must not influence the cameras themselves: the five cameras of the small segment have
// to equal the first five of twenty. A failure seen with many cameras can then be narrowed down
// with fewer.
TEST(Generator, SmallerCountIsAPrefixOfTheCameras)
{
    SimSegment small, large;
    GenerateSegment(5, 9, &small);
    GenerateSegment(20, 9, &large);
    ASSERT_EQ(5u, small.cameras.size());
    for (size_t i = 0; i < small.cameras.size(); ++i)
        EXPECT_EQ(FormatCameraLine(large, large.cameras[i]), FormatCameraLine(small, small.cameras[i]));
}

TEST(Generator, FiveThousandCamerasAreUniqueAndVaried)
{
    SimSegment segment;
    GenerateSegment(5000, 2024, &segment);
    ASSERT_EQ(5000u, segment.cameras.size());
    std::set<uint64_t> macs;
    std::set<uint32_t> ips;
    std::set<int> statuses;
    int nWired = 0, nWireless = 0, nFullName = 0, nFullPassword = 0, nFullKey = 0, nEmptyList = 0;
    int nHighPort = 0;
    for (const SimCamera& camera : segment.cameras) {
        const CameraRecord& r = camera.record;
        macs.insert(MacKey(r.mac));
        // The mask keeps the group bit (0x01) and the local bit (0x02). A first byte of 0x02
        // passes, while 0x03 would be a group address and 0x00 a globally assigned one.
        EXPECT_EQ(0x02, r.mac[0] & 0x03) << "locally administered unicast";
        ips.insert((uint32_t(r.ip[0]) << 24) | (r.ip[1] << 16) | (r.ip[2] << 8) | r.ip[3]);
        statuses.insert(r.currentStatus);
        ASSERT_GE(r.currentStatus, 1);
        ASSERT_LE(r.currentStatus, 6);
        if (IsWirelessStatus(r.currentStatus)) {
            EXPECT_NE(0, r.wifiCapability);
        }
        (r.wifiCapability ? nWireless : nWired)++;
        EXPECT_TRUE(r.port1 >= 0 && r.port1 <= 65535);
        EXPECT_TRUE(r.port2 >= 0 && r.port2 <= 65535);
        // The comparison adds 0 or 1. Ports from 32768 up matter because they turn negative when
        // held in a signed 16-bit value.
        nHighPort += r.port1 >= 32768;
        // A zero at index 32 limits the name to 32 characters, and the next line counts the names
        // that use all of them.
        EXPECT_EQ(0, r.cameraName[32]);
        nFullName += std::strlen(r.cameraName) == 32;
        nFullPassword += std::strlen(r.password) == 32;
        nFullKey += std::strlen(camera.wlanKey) == 64;
        // A PPPoE connection logs in, so a camera with such a status needs both a user name and a
        // password.
        if (r.currentStatus == STATUS_ETHERNET_PPPOE || r.currentStatus == STATUS_WIRELESS_PPPOE) {
            EXPECT_NE(0, r.userName[0]);
            EXPECT_NE(0, r.password[0]);
        }
        EXPECT_LE(camera.accessPoints.size(), static_cast<size_t>(MAX_LISTED_ACCESS_POINTS));
        // A camera with wireless capability may still see no access points, and some must; one
        // without the capability never has a list.
        if (r.wifiCapability) {
            nEmptyList += camera.accessPoints.empty();
        } else {
            EXPECT_TRUE(camera.accessPoints.empty());
        }
    }
    // A set drops repeats, so it reaches 5000 entries only if no two cameras share an address.
    EXPECT_EQ(5000u, macs.size());
    EXPECT_EQ(5000u, ips.size());
    // The loop has limited the status to 1 through 6, so six distinct values mean that each one
    // occurs.
    EXPECT_EQ(6u, statuses.size());
    EXPECT_GT(nWired, 0);
    EXPECT_GT(nWireless, 0);
    EXPECT_GT(nFullName, 0);
    EXPECT_GT(nFullPassword, 0);
    EXPECT_GT(nFullKey, 0);
    EXPECT_GT(nEmptyList, 0);
    EXPECT_GT(nHighPort, 0);
}

TEST(Generator, EveryStatusAndBothKindsInSixCameras)
{
    SimSegment segment;
    // Six cameras are the fewest that can show six statuses, so no status may repeat here.
    GenerateSegment(6, 123456789, &segment);
    std::set<int> statuses;
    bool bWired = false, bWireless = false;
    for (const SimCamera& camera : segment.cameras) {
        statuses.insert(camera.record.currentStatus);
        // A camera with wireless capability that is connected by cable counts for both kinds.
        bWired |= camera.record.wifiCapability == 0 || !IsWirelessStatus(camera.record.currentStatus);
        bWireless |= camera.record.wifiCapability != 0;
    }
    EXPECT_EQ(6u, statuses.size());
    EXPECT_TRUE(bWired);
    EXPECT_TRUE(bWireless);
}

TEST(Generator, ConsecutiveWirelessListsOverlap)
{
    SimSegment segment;
    GenerateSegment(60, 5, &segment);
    // Points into segment.cameras, which stays unchanged during the loop, so the pointer remains
    // valid.
    const std::vector<int>* pPrevious = nullptr;
    int nPairs = 0, nOverlapping = 0;
    for (const SimCamera& camera : segment.cameras) {
        // Cameras without a list are passed over and leave pPrevious alone, so a pair may have
        // such cameras between its two members.
        if (camera.accessPoints.empty())
            continue;
        if (pPrevious != nullptr) {
            ++nPairs;
            std::set<int> previous(pPrevious->begin(), pPrevious->end());
            for (int j : camera.accessPoints) {
                if (previous.count(j)) {
                    ++nOverlapping;
                    // One shared access point is enough; going on would count the same pair more
                    // than once.
                    break;
                }
            }
        }
        pPrevious = &camera.accessPoints;
    }
    EXPECT_GT(nPairs, 10);
    // More than half of the pairs must overlap. Division rounds down, so 21 pairs need at least
    // 11.
    EXPECT_GT(nOverlapping, nPairs / 2);
}

TEST(Generator, AccessPointPoolPinsTheDisplayEdgeValues)
{
    SimSegment segment;
    GenerateSegment(1, 1, &segment);
    // The pool has its full size even for a single camera; it does not grow with the camera count.
    ASSERT_EQ(static_cast<size_t>(GENERATED_ACCESS_POINTS), segment.accessPoints.size());
    std::set<int> signals, encrypts, modes;
    std::set<size_t> ssidLengths;
    std::set<uint64_t> macs;
    for (const AccessPointRecord& ap : segment.accessPoints) {
        signals.insert(ap.signal);
        encrypts.insert(ap.encrypt);
        modes.insert(ap.mode);
        ssidLengths.insert(strnlen(ap.ssid, sizeof(ap.ssid)));
        EXPECT_EQ(0, ap.ssid[32]);
        macs.insert(MacKey(ap.mac));
    }
    EXPECT_EQ(segment.accessPoints.size(), macs.size());
    // These are the two ends of the byte range, the value next to zero, and 128, the first value
    // that becomes negative in a signed byte.
    for (int signal : {255, 128, 1, 0})
        EXPECT_TRUE(signals.count(signal)) << signal;
    EXPECT_TRUE(encrypts.count(7));
    EXPECT_EQ(2u, modes.size());
    EXPECT_TRUE(ssidLengths.count(32));
    EXPECT_TRUE(ssidLengths.count(0));
}

}  // namespace
