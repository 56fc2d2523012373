// The camera file / dump text format.
#include "segmentfile.h"
#include "recordtexts.h"
#include "segmentgenerator.h"
#include "simtestutil.h"
#include "statefiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Checks the text form of a segment from its smallest parts upwards: escaped texts and addresses,
// then whole files, which are formatted, parsed and compared field by field. The error cases give
// the parser one faulty text each and look for the expected part of its message. The last test
// covers how such a file reaches the disk, by writing it twice and making sure that the final file
// is all that remains.
TEST(TextEncoding, EscapesWhatWouldBreakALine)
{
    // Blank, percent, equals and hash have a meaning in the line format, and tab and 0xE9 are not
    // printable ASCII. The hex escape ends before the g because g is not a hex digit.
    const char text[] = "a b%c=d#e\tf\xE9g";
    // The size includes the terminator, where the encoding stops, so no %00 is written.
    std::string encoded = EncodeText(text, sizeof(text));
    EXPECT_EQ("a%20b%25c%3Dd%23e%09f%E9g", encoded);
    std::string decoded;
    ASSERT_TRUE(DecodeText(encoded, 32, &decoded));
    EXPECT_EQ(std::string(text), decoded);
}

TEST(TextEncoding, StopsAtTheFieldWidthWithoutATerminator)
{
    // No terminator anywhere, so the width of 3 is the sole limit and the d must not be read.
    char field[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ("abc", EncodeText(field, 3));
}

TEST(TextEncoding, RejectsBrokenEscapesZerosAndOverlongTexts)
{
    std::string decoded;
    EXPECT_FALSE(DecodeText("abc%2", 32, &decoded));
    EXPECT_FALSE(DecodeText("abc%", 32, &decoded));
    EXPECT_FALSE(DecodeText("%zz", 32, &decoded));
    // A decoded zero would end the text early when it is stored in a character field, so the
    // escape is refused although it is well formed.
    EXPECT_FALSE(DecodeText("a%00b", 32, &decoded));
    // The limit is inclusive: 32 characters fit a width of 32, and 33 do not.
    EXPECT_FALSE(DecodeText(std::string(33, 'x'), 32, &decoded));
    EXPECT_TRUE(DecodeText(std::string(32, 'x'), 32, &decoded));
    EXPECT_TRUE(DecodeText("", 32, &decoded));
    EXPECT_EQ("", decoded);
}

TEST(Addresses, ParseAndFormat)
{
    unsigned char mac[6];
    // A camera file reads a MAC as the command line does and writes it in lower case.
    ASSERT_TRUE(ParseMacText("02:4B:aa:00:ff:10", mac));
    EXPECT_EQ("02:4b:aa:00:ff:10", FormatMacLower(mac));
    EXPECT_FALSE(ParseMacText("02:4b:aa:00:ff", mac));
    EXPECT_FALSE(ParseMacText("02:4b:aa:00:ff:1g", mac));
    unsigned char ip[4];
    ASSERT_TRUE(ParseIpv4("255.0.10.1", ip));
    EXPECT_EQ("255.0.10.1", FormatIPv4(ip));
    // Each text breaks one rule, among them the range of an octet, the number of parts, an empty
    // part, a trailing blank and a part of four digits.
    for (const char* bad : {"256.0.0.1", "1.2.3", "1.2.3.4.5", "1..2.3", "a.b.c.d", "1.2.3.4 ", "1234.1.1.1", ""})
        EXPECT_FALSE(ParseIpv4(bad, ip)) << bad;
}

// The asserts here end just this function, not the calling test. Access points are compared first
// because the cameras refer to them by index, so equal index lists mean the same thing only if
// those lists match.
void ExpectSameSegment(const SimSegment& a, const SimSegment& b)
{
    ASSERT_EQ(a.accessPoints.size(), b.accessPoints.size());
    for (size_t j = 0; j < a.accessPoints.size(); ++j)
        EXPECT_EQ(0, std::memcmp(&a.accessPoints[j], &b.accessPoints[j], sizeof(AccessPointRecord)));
    ASSERT_EQ(a.cameras.size(), b.cameras.size());
    for (size_t i = 0; i < a.cameras.size(); ++i) {
        const SimCamera& x = a.cameras[i];
        const SimCamera& y = b.cameras[i];
        EXPECT_EQ("", RecordDifference(x.record, y.record)) << "camera " << i;
        EXPECT_EQ(x.wlanType, y.wlanType);
        EXPECT_EQ(x.wlanEncryption, y.wlanEncryption);
        // The whole buffer is compared, so the bytes after the terminator must come back the same
        // too.
        EXPECT_EQ(0, std::memcmp(x.wlanSsid, y.wlanSsid, sizeof(x.wlanSsid)));
        EXPECT_EQ(0, std::memcmp(x.wlanKey, y.wlanKey, sizeof(x.wlanKey)));
        EXPECT_EQ(x.accessPoints, y.accessPoints);
        EXPECT_EQ(x.hasAltIp, y.hasAltIp);
        // The alternative address has a meaning only when its flag is set, so it is compared only
        // when both sides have one.
        if (x.hasAltIp && y.hasAltIp) {
            EXPECT_EQ(0, std::memcmp(x.altIp, y.altIp, 4));
        }
    }
}

TEST(SegmentFile, GeneratedSegmentRoundTrips)
{
    SimSegment segment;
    GenerateSegment(300, 42, &segment);
    AssignChangedAddresses(&segment, 5);
    SimSegment parsed;
    std::string error;
    ASSERT_TRUE(ParseSegment(FormatSegment(segment), &parsed, &error)) << error;
    ExpectSameSegment(segment, parsed);
    // Formatting the parsed segment again also catches differences in written fields that the
    // comparison above does not look at.
    EXPECT_EQ(FormatSegment(segment), FormatSegment(parsed));
}

TEST(SegmentFile, DumpIsACameraFile)
{
    SimSegment segment;
    GenerateSegment(7, 3, &segment);
    CCameraSimulator simulator(segment, SimBehaviour());
    std::string dump = FormatDump(simulator, 4);
    // Position 0 means that the dump starts with this line. It begins with a hash, so the parser
    // skips it as a comment and the dump can be read back as a camera file.
    EXPECT_EQ(0u, dump.find("# camsim dump seq=4 sets=0 cameras=7\n"));
    SimSegment parsed;
    std::string error;
    ASSERT_TRUE(ParseSegment(dump, &parsed, &error)) << error;
    ExpectSameSegment(segment, parsed);
}

TEST(SegmentFile, MinimalLinesTakeZeroDefaultsAndApsMayComeLater)
{
    // Besides missing keys this covers a comment, a blank line, leading blanks, a carriage return
    // at the line end and a camera that names an access point defined further down.
    const char text[] =
        "# two cameras\n"
        "\n"
        "camera mac=02:00:00:00:00:01 ip=192.168.0.10 status=1\n"
        "   camera mac=02:00:00:00:00:02 ip=192.168.0.11 status=6 wifi=1 name=Front%20door aps=06:00:00:00:00:01,06:00:00:00:00:01\n"
        "ap bssid=06:00:00:00:00:01 ssid=Home\r\n";
    SimSegment segment;
    std::string error;
    ASSERT_TRUE(ParseSegment(text, &segment, &error)) << error;
    ASSERT_EQ(2u, segment.cameras.size());
    ASSERT_EQ(1u, segment.accessPoints.size());
    const SimCamera& first = segment.cameras[0];
    EXPECT_EQ(1, first.record.currentStatus);
    EXPECT_EQ(0, first.record.port1);
    EXPECT_EQ(0, first.record.wifiCapability);
    EXPECT_EQ(std::string(""), first.record.cameraName);
    EXPECT_FALSE(first.hasAltIp);
    EXPECT_EQ(std::string("Front door"), segment.cameras[1].record.cameraName);
    // Both entries resolve to index 0, the one ap line. A repeated entry is kept, and the lookup
    // has to wait until the later line has been read.
    EXPECT_EQ((std::vector<int>{0, 0}), segment.cameras[1].accessPoints);
    EXPECT_EQ(std::string("Home"), segment.accessPoints[0].ssid);
}

// A file text with one fault and a piece of the message it must produce. The message is searched
// for as a substring, so rows can leave out the line number.
struct BadFile {
    const char* pszText;
    const char* pszMessage;
};

class SegmentFileErrors : public ::testing::TestWithParam<BadFile> {};

TEST_P(SegmentFileErrors, NameTheLineAndTheFault)
{
    SimSegment segment;
    std::string error;
    EXPECT_FALSE(ParseSegment(GetParam().pszText, &segment, &error));
    EXPECT_NE(std::string::npos, error.find(GetParam().pszMessage)) << error;
}

// Several rows sit just past a limit: status 7 after 6, port 65536 after 65535, and a name of 34
// characters where 32 fit. The rows with ap lines alone have no camera either, yet expect the
// error of the line, so line errors are reported before the missing cameras.
INSTANTIATE_TEST_SUITE_P(
    Cases, SegmentFileErrors,
    ::testing::Values(
        BadFile{"", "no camera lines"},
        BadFile{"# only a comment\n", "no camera lines"},
        BadFile{"camera ip=1.2.3.4 status=1\n", "line 1: missing mac"},
        BadFile{"camera mac=02:00:00:00:00:01 status=1\n", "line 1: missing ip"},
        BadFile{"camera mac=02:00:00:00:00:01 ip=1.2.3.4\n", "missing status"},
        BadFile{"\ncamera mac=02:00:00:00:00:01 ip=1.2.3.4 status=7\n", "line 2: bad value of status"},
        BadFile{"camera mac=02:00:00:00:00:01 ip=1.2.3.4 status=1 port1=65536\n", "bad value of port1"},
        BadFile{"camera mac=02:00:00:00:00:01 ip=1.2.3.400 status=1\n", "bad value of ip"},
        BadFile{"camera mac=02:00:00:00:00:01 ip=1.2.3.4 status=1 colour=red\n", "unknown key colour"},
        BadFile{"camera mac=02:00:00:00:00:01 ip=1.2.3.4 status=1 status=2\n", "status given twice"},
        BadFile{"camera mac=02:00:00:00:00:01 ip=1.2.3.4 status=1 name\n", "expected key=value"},
        BadFile{"camera mac=02:00:00:00:00:01 ip=1.2.3.4 status=1\ncamera mac=02:00:00:00:00:01 ip=1.2.3.5 status=1\n",
                "line 2: mac 02:00:00:00:00:01 given twice"},
        BadFile{"camera mac=02:00:00:00:00:01 ip=1.2.3.4 status=1 name=0123456789012345678901234567890123\n",
                "bad value of name"},
        BadFile{"camera mac=02:00:00:00:00:01 ip=1.2.3.4 status=1 aps=06:00:00:00:00:09\n", "aps names no ap line"},
        BadFile{"camera mac=02:00:00:00:00:01 ip=1.2.3.4 status=1 alt_ip=x\n", "bad value of alt_ip"},
        BadFile{"ap bssid=06:00:00:00:00:01\nap bssid=06:00:00:00:00:01\n", "line 2: bssid 06:00:00:00:00:01 given twice"},
        BadFile{"ap ssid=x\n", "missing bssid"},
        BadFile{"router mac=02:00:00:00:00:01\n", "unknown line kind"}));

TEST(SegmentFile, AtMost34AccessPointsPerCamera)
{
    std::ostringstream text;
    std::string list;
    for (int j = 0; j < 35; ++j) {
        // Six pairs of hex digits and five colons make 17 characters, plus the terminator.
        char mac[18];
        std::snprintf(mac, sizeof(mac), "06:00:00:00:00:%02x", j);
        text << "ap bssid=" << mac << "\n";
        list += (j ? "," : "") + std::string(mac);
    }
    SimSegment segment;
    std::string error;
    EXPECT_FALSE(ParseSegment(text.str() + "camera mac=02:00:00:00:00:01 ip=1.2.3.4 status=3 aps=" + list + "\n",
                              &segment, &error));
    EXPECT_NE(std::string::npos, error.find("more than 34 aps")) << error;
    // Cutting at the last comma drops one entry, so the same file now has 35 ap lines but lists 34
    // of them, which is allowed.
    list = list.substr(0, list.rfind(','));
    EXPECT_TRUE(ParseSegment(text.str() + "camera mac=02:00:00:00:00:01 ip=1.2.3.4 status=3 aps=" + list + "\n",
                             &segment, &error))
        << error;
}

TEST(StateFiles, AtomicWriteLeavesOnlyTheFinalFileWithItsMode)
{
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/camsim-test-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    std::string path = std::string(dir) + "/dump.txt";
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(path, "first\n", 0600, &error)) << error;
    // The second write finds the file already there and must replace its content, not append to it
    // or fail.
    ASSERT_TRUE(WriteFileAtomically(path, "second\n", 0600, &error)) << error;
    std::ifstream file(path);
    std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ("second\n", content);
    struct stat info;
    ASSERT_EQ(0, stat(path.c_str(), &info));
    // The mask removes the file type bits from st_mode and leaves the permissions.
    EXPECT_EQ(0600u, info.st_mode & 0777);
    // The directory does not exist, so the write must fail and name the path in its error.
    EXPECT_FALSE(WriteFileAtomically(std::string(dir) + "/missing/dump.txt", "x", 0600, &error));
    EXPECT_NE(std::string::npos, error.find("missing")) << error;
    unlink(path.c_str());
    // rmdir removes empty directories only. The dump is unlinked first, so a leftover temporary
    // file would make this call fail.
    EXPECT_EQ(0, rmdir(dir)) << "no temporary file may be left behind";
}

}  // namespace
