/*
 * Builds request frames in place, in a buffer that each packet class hands to the shared base
 * code. Attach has to run before any setter, because the setters write through the pointer it
 * stores and it zeroes the whole buffer.
 */
#include "scanpacket.h"

#include <cstring>

void CScanPacket::Attach(unsigned char* pBuffer, int nCapacity)
{
    m_pData = pBuffer;
    m_nLength = nCapacity;
    std::memset(m_pData, 0, static_cast<size_t>(nCapacity));
}

void CScanPacket::SetDestination(const unsigned char* pMac)
{
    std::memcpy(m_pData, pMac, 6);
}

void CScanPacket::SetBroadcastDestination()
{
    std::memset(m_pData, 0xFF, 6);
}

void CScanPacket::SetFrameType()
{
    m_pData[12] = FRAME_TYPE_0;
    m_pData[13] = FRAME_TYPE_1;
}

void CScanPacket::SetProtocolTag()
{
    m_pData[14] = PROTOCOL_TAG_0;
    m_pData[15] = PROTOCOL_TAG_1;
    m_pData[16] = PROTOCOL_TAG_2;
}

void CScanPacket::SetOpcode(unsigned char opcode)
{
    m_pData[OPCODE_OFFSET] = opcode;
}

void CScanPacket::CopyFrom(const unsigned char* pData, int nCount)
{
    if (nCount <= 0 || pData == nullptr)
        return;
    // Longer input is cut to the capacity; after shorter input the remaining bytes keep their old
    // values.
    int n = nCount < m_nLength ? nCount : m_nLength;
    std::memcpy(m_pData, pData, static_cast<size_t>(n));
}

CDiscoveryPacket::CDiscoveryPacket()
{
    Attach(m_buffer, SCAN_PACKET_SIZE);
    SetFrameType();
    SetBroadcastDestination();
    SetProtocolTag();
    SetOpcode(OP_DISCOVER);
}

CReplyPacket::CReplyPacket()
{
    Attach(m_buffer, SCAN_PACKET_SIZE);
}

CNetworkPacket::CNetworkPacket()
{
    // The destination stays zero until SetDestination or SetBroadcastDestination fills it in.
    Attach(m_buffer, SCAN_PACKET_SIZE);
    SetFrameType();
    SetProtocolTag();
    SetOpcode(0x03);
}

CWlanPacket::CWlanPacket()
{
    Attach(m_buffer, WLAN_PACKET_SIZE);
    SetFrameType();
    SetProtocolTag();
    SetOpcode(OP_SET_WLAN);
}
