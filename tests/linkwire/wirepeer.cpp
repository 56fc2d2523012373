/*
 * Builds the commands sent to the test peer, takes its answers apart and reads frames straight
 * from the driver. Both directions share a fixed byte layout: the frame type at offset 12, a
 * three-letter mark at 14, a code at 17, then numbers with the low byte first. Sequence numbers
 * fix the length and body of an answer, so a test can recompute what should have arrived. The
 * reader keeps a queue of posted reads, and its frames grow only while Pump is called.
 */
#include "wirepeer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const unsigned char FRAME_TYPE[2] = {0x23, 0x2A};
// The tag at offset 34 is the last field and takes four bytes, so the body starts at 38.
const size_t ANSWER_HEADER = 38;
const ULONG READ_CAPACITY = 1514;

// Returns false for null, which is what getenv gives for an unset variable, and leaves pMac
// untouched unless all six parts were read.
bool ParseMac(const char* pszText, unsigned char* pMac)
{
    unsigned v[6];
    if (pszText == nullptr ||
        std::sscanf(pszText, "%x:%x:%x:%x:%x:%x", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6)
        return false;
    for (int i = 0; i < 6; ++i)
        pMac[i] = static_cast<unsigned char>(v[i]);
    return true;
}

// Low byte first whatever the host's order: 300 is 0x12C and is stored as 2C 01 00 00.
void PutU32(unsigned char* p, unsigned n)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(n >> (8 * i));
}

unsigned GetU32(const unsigned char* p)
{
    // The top byte is widened to unsigned first, because as an int a value of 0x80 or more would
    // be shifted into the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<unsigned>(p[3]) << 24);
}

}  // namespace

bool LoadWireSegment(WIRE_SEGMENT* pSegment)
{
    const char* pszIface = std::getenv("LINK_TEST_IFACE");
    if (pszIface == nullptr || *pszIface == '\0')
        return false;
    pSegment->iface = pszIface;
    return ParseMac(std::getenv("LINK_TEST_MAC"), pSegment->mac) &&
           ParseMac(std::getenv("LINK_TEST_PEER_MAC"), pSegment->peerMac);
}

FRAME MakeCommand(const WIRE_SEGMENT& segment, unsigned char nOpcode, unsigned nCount, unsigned char nMode,
                  unsigned nTag)
{
    FRAME frame(155, 0);
    std::memcpy(&frame[0], segment.peerMac, 6);
    std::memcpy(&frame[12], FRAME_TYPE, 2);
    std::memcpy(&frame[14], "KLT", 3);
    frame[17] = nOpcode;
    PutU32(&frame[18], nCount);
    frame[22] = nMode;
    std::memcpy(&frame[23], segment.mac, 6);
    PutU32(&frame[29], nTag);
    return frame;
}

// Byte 17 is the last one read, hence the minimum of 18; the size test must stay first.
bool IsPing(const FRAME& frame)
{
    return frame.size() >= 18 && std::memcmp(&frame[12], FRAME_TYPE, 2) == 0 &&
           std::memcmp(&frame[14], "KLT", 3) == 0 && frame[17] == PEER_PING;
}

bool ParseAnswer(const FRAME& frame, PEER_ANSWER* pAnswer)
{
    if (frame.size() < ANSWER_HEADER || std::memcmp(&frame[12], FRAME_TYPE, 2) != 0 ||
        std::memcmp(&frame[14], "KLR", 3) != 0 || frame[17] != 0x7E)
        return false;
    pAnswer->nSeq = GetU32(&frame[18]);
    pAnswer->nCount = GetU32(&frame[22]);
    std::memcpy(pAnswer->seenSource, &frame[26], 6);
    pAnswer->nSeenLength = frame[32] | (frame[33] << 8);
    pAnswer->nTag = GetU32(&frame[34]);
    return true;
}

std::vector<FRAME> AnswersTagged(const std::vector<FRAME>& frames, unsigned nTag)
{
    std::vector<FRAME> tagged;
    PEER_ANSWER answer;
    for (const FRAME& frame : frames) {
        if (ParseAnswer(frame, &answer) && answer.nTag == nTag)
            tagged.push_back(frame);
    }
    return tagged;
}

size_t BurstLength(unsigned char nMode, unsigned nSeq)
{
    if (nMode == 0)
        return 155;
    // Since 1455 is 15 times 97, the lengths repeat every 15 frames: 60, 157, 254 and so on up to
    // 1418, then 60 again.
    return nMode == 1 ? 60 + (nSeq * 97) % 1455 : 1514;
}

bool AnswerBodyIsWhole(const FRAME& frame, unsigned nSeq)
{
    for (size_t i = ANSWER_HEADER; i < frame.size(); ++i) {
        // The sum is cut to its low byte. For sequence number 1 the first body byte, at offset 38,
        // is 7 + 38 = 45.
        if (frame[i] != static_cast<unsigned char>(nSeq * 7 + i))
            return false;
    }
    return true;
}

CDirectReader::CDirectReader(const std::string& device, int nReads)
{
    m_hAdapter = W32N_OpenAdapter(device.c_str());
    // Leaves the queue empty; callers notice the failure through Handle.
    if (m_hAdapter == INVALID_HANDLE_VALUE)
        return;
    for (int i = 0; i < nReads; ++i) {
        READ* pRead = new READ();
        pRead->dwBytes = 0;
        pRead->block.assign(sizeof(DRIVER_READ) + READ_CAPACITY, 0);
        pRead->Record()->Capacity = READ_CAPACITY;
        pRead->overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        m_reads.push_back(pRead);
        Post(pRead);
    }
}

CDirectReader::~CDirectReader()
{
    for (READ* pRead : m_reads) {
        // Withdrawn before the delete, since a waiting read still points into the block and the
        // OVERLAPPED being freed.
        if (m_hAdapter != INVALID_HANDLE_VALUE)
            W32N_PacketReadCancel(m_hAdapter, pRead->Record());
        CloseHandle(pRead->overlapped.hEvent);
        delete pRead;
    }
    if (m_hAdapter != INVALID_HANDLE_VALUE)
        W32N_CloseAdapter(m_hAdapter);
}

void CDirectReader::Post(READ* pRead)
{
    // The result is not needed: done or pending, the outcome is picked up from the OVERLAPPED in
    // Pump.
    W32N_PacketRead(m_hAdapter, pRead->Record(), &pRead->dwBytes, &pRead->overlapped, 0);
}

NDIS_STATUS CDirectReader::SetFilter(ULONG nFilter)
{
    DRIVER_REQUEST request = {};
    request.RequestType = DRIVER_REQUEST_SET;
    request.Oid = OID_GEN_CURRENT_PACKET_FILTER;
    request.InformationBuffer = &nFilter;
    request.InformationBufferLength = sizeof(nFilter);
    OVERLAPPED overlapped = {};
    return W32N_MakeNdisRequest(m_hAdapter, &request, &overlapped, TRUE);
}

// Takes completed reads from the front, in the order they were posted, until the oldest is still
// pending. That, or an empty queue, is true; false means a read failed.
bool CDirectReader::Pump()
{
    while (!m_reads.empty()) {
        READ* pRead = m_reads.front();
        if (!GetOverlappedResult(m_hAdapter, &pRead->overlapped, &pRead->dwBytes, FALSE))
            return GetLastError() == ERROR_IO_INCOMPLETE;
        DRIVER_READ* pRecord = pRead->Record();
        if (pRecord->Status != 0)
            return false;
        // Copied out before the read is posted again, because posting hands the same block back to
        // the driver.
        m_frames.emplace_back(DriverReadFrame(pRecord), DriverReadFrame(pRecord) + pRecord->BytesReceived);
        m_reads.pop_front();
        m_reads.push_back(pRead);
        Post(pRead);
    }
    return true;
}

void CDirectReader::WaitForHead(DWORD nMilliseconds)
{
    if (!m_reads.empty())
        WaitForSingleObject(m_reads.front()->overlapped.hEvent, nMilliseconds);
}
