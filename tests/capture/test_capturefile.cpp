// The simulator's capture writer: what libpcap reads back from its file.
#include "capturefile.h"

#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// nLength can exceed bytes.size(): a frame cut on its way in keeps its first bytes and still
// reports how long it was on the wire.
struct Written {
    std::vector<unsigned char> bytes;
    int nLength;  // the frame's real length; bytes holds what was captured
};

// mkstemp creates the file and fills in the X's of path in place. Just the name is wanted, so the
// descriptor is closed and the writer later opens an existing, empty file.
std::string TempPath()
{
    char path[] = "/tmp/capturefile-test.XXXXXX";
    int fd = mkstemp(path);
    close(fd);
    return path;
}

TEST(CaptureFile, LibpcapReadsBackEveryFrameAsWritten)
{
    std::vector<unsigned char> big(1514);
    // The cast wraps at 256 (byte 37 is 259, stored as 3). As 7 is odd, the pattern repeats only
    // after 256 bytes, so a shifted or lost byte shows up in the comparison.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<unsigned char>(i * 7);
    // The last frame holds 100 bytes but claims 70000, so the two lengths must be stored apart,
    // and the real one needs more than 16 bits.
    const std::vector<Written> frames = {
        {std::vector<unsigned char>(14, 0xFF), 14},                  // header only
        {std::vector<unsigned char>(155, 0x23), 155},                // a request
        {big, 1514},                                                 // a full frame
        {std::vector<unsigned char>(big.begin(), big.begin() + 100), 70000},  // cut by the receiver
    };
    std::string path = TempPath();
    {
        // The block ends the writer's life before libpcap opens the file. Nothing here calls
        // Flush, so the frames must reach the file through the destructor.
        CCaptureFile capture;
        std::string error;
        ASSERT_TRUE(capture.Open(path, &error)) << error;
        for (const Written& frame : frames)
            capture.Write(frame.bytes.data(), static_cast<int>(frame.bytes.size()), frame.nLength);
    }
    char errorText[PCAP_ERRBUF_SIZE];
    pcap_t* pPcap = pcap_open_offline(path.c_str(), errorText);
    ASSERT_NE(nullptr, pPcap) << errorText;
    EXPECT_EQ(DLT_EN10MB, pcap_datalink(pPcap));
    pcap_pkthdr* pHeader;
    const u_char* pData;
    timeval previous = {0, 0};
    for (const Written& frame : frames) {
        ASSERT_EQ(1, pcap_next_ex(pPcap, &pHeader, &pData));
        EXPECT_EQ(frame.bytes.size(), pHeader->caplen);
        EXPECT_EQ(static_cast<bpf_u_int32>(frame.nLength), pHeader->len);
        EXPECT_EQ(frame.bytes, std::vector<unsigned char>(pData, pData + pHeader->caplen));
        // Times may repeat, since two frames can fall in the same microsecond, but must not go
        // back.
        EXPECT_TRUE(pHeader->ts.tv_sec > previous.tv_sec ||
                    (pHeader->ts.tv_sec == previous.tv_sec && pHeader->ts.tv_usec >= previous.tv_usec));
        EXPECT_GT(pHeader->ts.tv_sec, 0);
        previous = pHeader->ts;
    }
    // libpcap returns this code at a proper end of file; a cut last record would give PCAP_ERROR
    // instead.
    EXPECT_EQ(PCAP_ERROR_BREAK, pcap_next_ex(pPcap, &pHeader, &pData));
    pcap_close(pPcap);
    std::remove(path.c_str());
}

TEST(CaptureFile, FlushedFramesAreReadableWhileTheFileIsOpen)
{
    std::string path = TempPath();
    CCaptureFile capture;
    std::string error;
    ASSERT_TRUE(capture.Open(path, &error)) << error;
    std::vector<unsigned char> frame(60, 0x2A);
    capture.Write(frame.data(), 60, 60);
    // The writer is still open when libpcap reads below, so here it is Flush that has to put the
    // header and the frame in the file.
    capture.Flush();
    char errorText[PCAP_ERRBUF_SIZE];
    pcap_t* pPcap = pcap_open_offline(path.c_str(), errorText);
    ASSERT_NE(nullptr, pPcap) << errorText;
    pcap_pkthdr* pHeader;
    const u_char* pData;
    EXPECT_EQ(1, pcap_next_ex(pPcap, &pHeader, &pData));
    pcap_close(pPcap);
    std::remove(path.c_str());
}

TEST(CaptureFile, AFileThatCannotBeMadeIsNamedInTheError)
{
    CCaptureFile capture;
    std::string error;
    EXPECT_FALSE(capture.Open("/nonexistent-folder/cams.pcap", &error));
    EXPECT_NE(std::string::npos, error.find("/nonexistent-folder/cams.pcap")) << error;
    EXPECT_FALSE(capture.IsOpen());
}

}  // namespace
