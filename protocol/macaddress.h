// MAC addresses as text, bytes and one number, and which of them can belong
// to a camera. The window, the command line and the simulator all read and
// write them through these.
#pragma once

#include <cstdint>
#include <string>

// The value of one hexadecimal digit (either case), -1 for any other character.
int HexDigitValue(char c);

// "00:1A:2B:3C:4D:5E": how both programs show a MAC.
std::string FormatMacColons(const unsigned char* pMac);
// "00:1a:2b:3c:4d:5e": how the simulator's camera files spell one.
std::string FormatMacLower(const unsigned char* pMac);

// Parses a MAC in the spellings admins' tools print: 02:4b:00:00:00:0a,
// 02-4B-00-00-00-0A, 024b.0000.000a or 024b0000000a, in any case; false
// when malformed.
bool ParseMacText(const std::string& text, unsigned char mac[6]);

// A MAC's six bytes as one number, first byte highest (cameras are planned,
// watched and ordered by it), and back.
uint64_t MacKey(const unsigned char* pMac);
void MacKeyBytes(uint64_t key, unsigned char mac[6]);

// What a MAC can name. A group address (the I/G bit of the first byte:
// broadcast FF:FF:FF:FF:FF:FF, multicast 01:00:5E:..., 33:33:...) reaches
// every station that listens to it, and all zeros names no station: neither
// is a camera's, and a set request sent to one would reach every camera
// that accepts it.
enum MacKind { MAC_STATION, MAC_GROUP, MAC_ZERO };
MacKind ClassifyMac(const unsigned char* pMac);
inline bool IsStationMac(const unsigned char* pMac) { return ClassifyMac(pMac) == MAC_STATION; }
