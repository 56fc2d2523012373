// The window's own words for the rules the settings and wireless forms
// apply before "Apply" and "Submit" send anything: fixed English texts for
// message boxes, each naming the field (by its label) and why, and saying
// that nothing was sent.
#pragma once

#include "hostaddress.h"
#include "settingsrules.h"

#include <cstdint>
#include <string>

// The form's labels; a message about a field begins with its label.
extern const char* const FIELD_IP_ADDRESS;   // "IP Address"
extern const char* const FIELD_NET_MASK;     // "Net Mask"
extern const char* const FIELD_GATEWAY;      // "Gateway"
extern const char* const FIELD_PORT1;        // "Port1"
extern const char* const FIELD_PORT2;        // "Port2"
extern const char* const FIELD_CAMERA_NAME;  // "Camera Name"
extern const char* const FIELD_USER_NAME;    // "User Name"
extern const char* const FIELD_PASSWORD;     // "Password"
extern const char* const FIELD_SSID;         // "SSID"
extern const char* const FIELD_KEY;          // "KEY"
const char* FieldLabel(SettingField field);

// "Port1: a port number from 1 to 65535 ("0" was given)." for a refused
// verdict of the settings rules; empty for an accepted one.
std::string SettingRefusalText(const SettingVerdict& verdict);

// "IP Address: 127.0.0.1 is a loopback address ..." for a refused verdict
// of CheckHostSettings.
std::string AddressRefusalText(const AddressVerdict& verdict);
// The note for a gateway outside the address's subnet, which is sent.
std::string GatewayOutsideSubnetText(const AddressVerdict& verdict);

// A typed text that the system code page cannot carry: names the field and
// the first character that cannot be sent (for a password or a key only its
// position, since the text is a secret).
std::wstring UnsendableCharacterText(const char* pszField, const std::wstring& typed, size_t nAt, bool bSecret);

// A wireless key that does not fit the encryption chosen, judged on the
// bytes that would be sent; never repeats the key.
std::string KeyRefusalText(int encryption, const KeyVerdict& verdict);

// Fields that "Apply" would send back as the form holds them although the
// camera's discovery reply never carried them whole (LackingFieldsSentBack's
// bits): names them and says how to give them; empty when there are none.
// nAddressMode is the addressing the form has checked, which decides the
// fields a user can reach.
std::string UnreceivedFieldsText(uint32_t lacking, int nAddressMode);

// PPPoE addressing with no account to log in with.
extern const char PPPOE_NO_USER_TEXT[];
extern const char PPPOE_NO_PASSWORD_TEXT[];
