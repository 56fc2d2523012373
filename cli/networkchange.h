// The command line's words for a set-network change, the parsing of its
// option values, and the comparison of what a camera reports afterwards with
// what was sent. The change itself and the record it makes are the
// protocol's (setnetwork.h), shared with the window's "&Apply".
#pragma once

#include "hostaddress.h"
#include "macaddress.h"
#include "optionwords.h"
#include "records.h"
#include "setnetwork.h"
#include "setverify.h"

#include <cstdint>
#include <string>
#include <vector>

// "static", "dhcp", "pppoe" (also "manual" for static); false otherwise.
bool ParseAddressMode(const std::string& text, int* pMode);
const char* AddressModeWord(int mode);

// ParseMacText (macaddress.h) reads a MAC as admins' tools print it.
// Why a MAC cannot be a camera's ("FF:FF:FF:FF:FF:FF is a group address
// (broadcast or multicast), no camera's"), empty when it can.
std::string NotCameraMacReason(const unsigned char mac[6]);

// Each takes the text of one field through the shared rules; the problem in
// the command line's words on failure (the caller names the field by option
// or plan column), empty on success.
FieldProblem TakeAddress(SettingField field, const std::string& text, unsigned char out[4]);
FieldProblem TakeNetMask(const std::string& text, unsigned char out[4]);
FieldProblem TakePort(const std::string& text, int32_t* pPort);
FieldProblem TakeText(SettingField field, const std::string& text, int nMaxChars, std::string* pOut);

// An address as one number (AddressValue, AddressBytes) is the protocol's.

// Whether the change asks for anything at all.
bool ChangesAnything(const NetworkChange& change);

// The command line's words for the fields a camera reports otherwise than
// sent (the comparison is the protocol's, CompareWithRequest):
// "ip 10.0.0.5 (wanted 10.0.0.9)", "name \"a\" (wanted \"b\")", "pppoe user
// differs"; empty when the camera took them all. The password is never
// compared nor named.
const char* CliFieldWord(SetField field);
std::string DifferenceWords(const FieldDifference& difference);
std::vector<std::string> Mismatches(const CameraRecord& reported, const CameraRecord& sent, const NetworkChange& change);
