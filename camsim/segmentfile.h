// The line-based text form of a segment: read as a camera file, written as
// the state dump. One access point or camera per line, key=value fields
// separated by spaces; a dump is itself a valid camera file.
#pragma once

#include "simsegment.h"

#include <string>

// A dotted-decimal address as a camera file spells it: the shared rule
// (settingsrules.h) without blanks; recordtexts.h's FormatIPv4 writes one.
bool ParseIpv4(const std::string& text, unsigned char* pAddress);

// Texts are written byte for byte except space, '%', '=', '#', control and
// non-ASCII bytes, which become %XX (two hex digits).
std::string EncodeText(const char* pText, size_t nLength);
// False on a malformed escape or when the decoded text is longer than nMaxChars.
bool DecodeText(const std::string& text, size_t nMaxChars, std::string* pDecoded);

std::string FormatAccessPointLine(const AccessPointRecord& ap);
std::string FormatCameraLine(const SimSegment& segment, const SimCamera& camera);
// Access-point lines first (camera lines refer to them), then camera lines.
std::string FormatSegment(const SimSegment& segment);

// Parses a whole camera file. On failure returns false with a message that
// names the line; *pSegment is then unspecified.
bool ParseSegment(const std::string& text, SimSegment* pSegment, std::string* pError);
