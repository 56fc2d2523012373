// Fixed-capacity frame buffers of the camera protocol. Each frame class holds
// its bytes inline, so a frame lives as a local object and no frame needs a
// heap allocation.
#pragma once

#include "records.h"

class CScanPacket {
public:
    void SetDestination(const unsigned char* pMac);
    void SetBroadcastDestination();
    void SetFrameType();
    void SetProtocolTag();
    void SetOpcode(unsigned char opcode);
    // Copies min(count, m_nLength) bytes to the start of the frame.
    void CopyFrom(const unsigned char* pData, int nCount);

    unsigned char* GetData() { return m_pData; }
    const unsigned char* GetData() const { return m_pData; }
    unsigned char* GetSourceAddress() { return m_pData + 6; }
    const unsigned char* GetSourceAddress() const { return m_pData + 6; }
    unsigned char* GetPayload() { return m_pData + PAYLOAD_OFFSET; }
    const unsigned char* GetPayload() const { return m_pData + PAYLOAD_OFFSET; }
    int GetLength() const { return m_nLength; }

    unsigned char* m_pData;
    int32_t m_nLength;

protected:
    CScanPacket() : m_pData(nullptr), m_nLength(0) {}
    ~CScanPacket() = default;
    CScanPacket(const CScanPacket&) = delete;
    CScanPacket& operator=(const CScanPacket&) = delete;
    void Attach(unsigned char* pBuffer, int nCapacity);
};

// Discovery request; also the access-point scan request once its opcode is 0x05.
class CDiscoveryPacket : public CScanPacket {
public:
    CDiscoveryPacket();
    unsigned char m_buffer[SCAN_PACKET_SIZE];
};

// Working copy of a received discovery reply.
class CReplyPacket : public CScanPacket {
public:
    CReplyPacket();
    unsigned char m_buffer[SCAN_PACKET_SIZE];
};

// Set-network request.
class CNetworkPacket : public CScanPacket {
public:
    CNetworkPacket();
    unsigned char m_buffer[SCAN_PACKET_SIZE];
};

// Set-wireless request.
class CWlanPacket : public CScanPacket {
public:
    CWlanPacket();
    unsigned char m_buffer[WLAN_PACKET_SIZE];
};
