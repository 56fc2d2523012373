// The texts under which records and frames are shown: the cells of the camera
// and access-point lists, the MAC field and the lines of the frame log.
#pragma once

#include "macaddress.h"
#include "records.h"

#include <cstdint>
#include <string>

const int CAMERA_COLUMNS = 6;
const int ACCESS_POINT_COLUMNS = 6;
// The frame log shows the length and at most this many leading bytes.
const int FRAME_LOG_BYTES = 42;

// FormatMacColons (macaddress.h): the text of a MAC in the lists.
// "00 : 1A : 2B : 3C : 4D : 5E", the text of the MAC field
std::string FormatMacSpaced(const unsigned char* pMac);
// "192.168.1.10"
std::string FormatIPv4(const unsigned char* pAddress);
// The same of an address as one number, first byte highest (hostaddress.h).
std::string FormatIPv4Value(uint32_t address);

// Cell i of a camera row: MAC, IP, Net Mask, Gateway, WIFI Capability,
// Current Status. A status outside 1-6 reads "Unknown (n)".
std::string CameraCellText(const CameraRecord& record, int nColumn);
// Cell i of an access-point row: SSID, Channel, Mode, Encrypt, MAC, Signal.
std::string AccessPointCellText(const AccessPointRecord& record, int nColumn);

// "0155 " followed by "%02X " for each of the first 42 bytes.
std::string FrameLogLine(int nLength, const unsigned char* pFrame);
