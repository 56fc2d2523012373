// The rules the window and the command line share word their messages with
// the window's labels ("Port1: ..."). The command line names its own
// option or plan column instead, and counts text in bytes, as the camera
// does; the window's texts stay as they are.
#pragma once

#include "hostaddress.h"

#include <string>

enum class Words { OPTIONS, PLAN };

// The command line's name of an address field, for messages it words
// itself from the rules' data: the option ("--ip") or the plan column
// ("column ip").
const char* AddressFieldWords(AddressField field, Words words);

// Each label that begins the text or follows ": " becomes the option
// ("--port: ...") or the plan column ("column port: ..."); a text length
// is said in bytes.
std::string InCliWords(const std::string& text, Words words);

// The text without a leading label, for messages already placed in their
// plan column.
std::string WithoutLabel(const std::string& text);
