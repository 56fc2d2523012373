// One log line describing a received frame. PPPoE user names and passwords
// and wireless keys are never written: they show as "***".
#pragma once

#include <string>

const char* const MASKED_SECRET = "***";

// "len=N src=MAC dst=MAC type=XXXX", then for a protocol frame the opcode and
// the request's fields.
std::string DescribeFrame(int nLength, const unsigned char* pFrame);
