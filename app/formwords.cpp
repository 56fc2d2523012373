/*
 * Turns the results of the form checks into finished message texts. The refusal functions follow
 * one path: an accepted verdict returns an empty string, otherwise a switch picks the reason and
 * the field's label goes in front. Many limits quoted come from the verdict, but some, such as the
 * 32 bytes and the mask range, are written into the texts and must follow the rules if those
 * change. The functions keep no state between calls and can be called in any order.
 */
#include "formwords.h"

#include "codepagetext.h"
#include "recordtexts.h"

#include <windows.h>

#include <cstdio>
#include <vector>

// These const pointers are visible to other sources only through the extern declarations in the
// header; without those, each would be local to this one.
const char* const FIELD_IP_ADDRESS = "IP Address";
const char* const FIELD_NET_MASK = "Net Mask";
const char* const FIELD_GATEWAY = "Gateway";
const char* const FIELD_PORT1 = "Port1";
const char* const FIELD_PORT2 = "Port2";
const char* const FIELD_CAMERA_NAME = "Camera Name";
const char* const FIELD_USER_NAME = "User Name";
const char* const FIELD_PASSWORD = "Password";
const char* const FIELD_SSID = "SSID";
const char* const FIELD_KEY = "KEY";

const char* FieldLabel(SettingField field)
{
    switch (field) {
    case SettingField::NET_MASK: return FIELD_NET_MASK;
    case SettingField::GATEWAY: return FIELD_GATEWAY;
    case SettingField::NAME_SERVER: return "Name Server";
    case SettingField::PORT1: return FIELD_PORT1;
    case SettingField::PORT2: return FIELD_PORT2;
    case SettingField::CAMERA_NAME: return FIELD_CAMERA_NAME;
    case SettingField::USER_NAME: return FIELD_USER_NAME;
    case SettingField::PASSWORD: return FIELD_PASSWORD;
    case SettingField::SSID: return FIELD_SSID;
    case SettingField::KEY: return FIELD_KEY;
    // NONE shares the IP address label, so the function returns a valid pointer for every value.
    case SettingField::IP_ADDRESS:
    case SettingField::NONE: break;
    }
    return FIELD_IP_ADDRESS;
}

namespace {

// Begins with a newline so that it can be appended to a reason and still stand on its own line.
const char NOTHING_SENT[] = "\nNothing was sent.";

std::string Subnet(uint32_t address, uint32_t mask)
{
    return FormatIPv4Value(SubnetNetwork(address, mask)) + "/" + std::to_string(MaskPrefixLength(mask));
}

std::string Ordinal(size_t n)
{
    const char* pszSuffix = "th";
    // 11, 12 and 13 keep "th" in every hundred: 111 % 100 is 11, so "111th", while 121 % 100 is
    // 21, so "121st".
    if (n % 100 < 11 || n % 100 > 13) {
        if (n % 10 == 1)
            pszSuffix = "st";
        else if (n % 10 == 2)
            pszSuffix = "nd";
        else if (n % 10 == 3)
            pszSuffix = "rd";
    }
    return std::to_string(n) + pszSuffix;
}

// "a", "a and b", "a, b and c"
std::string Listed(const std::vector<std::string>& items)
{
    std::string text;
    // The test for the first item comes before the one for the last, so a single item, which is
    // both, gets no " and ".
    for (size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return text;
}

std::wstring Widen(const std::string& ascii)
{
    // Each char is widened by value, which is right for ASCII only: where char is signed, a byte
    // from 0x80 up would become a wrong character.
    return std::wstring(ascii.begin(), ascii.end());
}

}  // namespace

// Sorts the affected fields by what the user can do about them: hidden ones cannot be typed,
// greyed ones need another addressing first, and the rest can be typed at once. The advice at the
// end of the text follows from those lists.
std::string UnreceivedFieldsText(uint32_t lacking, int nAddressMode)
{
    // In the order of the form; the hidden ones the user cannot type.
    static const struct {
        // May join two bits, so that one row serves both a name that is missing and one that was
        // cut.
        uint32_t bit;
        const char* pszLabel;
        bool bShown;
        int nReachedIn;  // the addressing that enables the field, 0 for any
    } FIELDS[] = {
        {REPLY_LACKS_IP, FIELD_IP_ADDRESS, true, ADDRESS_MANUAL},
        {REPLY_LACKS_MASK, FIELD_NET_MASK, true, ADDRESS_MANUAL},
        {REPLY_LACKS_GATEWAY, FIELD_GATEWAY, true, ADDRESS_MANUAL},
        {REPLY_LACKS_DNS1, "Name Server 1", false, 0},
        {REPLY_LACKS_DNS2, "Name Server 2", false, 0},
        {REPLY_LACKS_DNS3, "Name Server 3", false, 0},
        {REPLY_LACKS_PORT1, FIELD_PORT1, true, 0},
        {REPLY_LACKS_PORT2, FIELD_PORT2, false, 0},
        {REPLY_LACKS_NAME | REPLY_NAME_CUT, FIELD_CAMERA_NAME, true, 0},
        {REPLY_LACKS_USER | REPLY_USER_CUT, FIELD_USER_NAME, true, ADDRESS_PPPOE},
        {REPLY_LACKS_PASSWORD, FIELD_PASSWORD, true, ADDRESS_PPPOE},
    };
    const uint32_t CUT = REPLY_NAME_CUT | REPLY_USER_CUT;
    // A field never received is told before one received cut.
    const uint32_t told = (lacking & ~CUT) != 0 ? lacking & ~CUT : lacking & CUT;
    std::vector<std::string> labels, hidden, greyed;
    int nGreyedIn = 0;
    for (const auto& field : FIELDS) {
        // told holds bits of one kind only: with REPLY_LACKS_MASK and REPLY_NAME_CUT both set,
        // just the mask is listed and the cut name is left out.
        if ((told & field.bit) == 0)
            continue;
        labels.push_back(field.pszLabel);
        if (!field.bShown) {
            hidden.push_back(field.pszLabel);
        } else if (field.nReachedIn != 0 && field.nReachedIn != nAddressMode) {
            // Can be typed, but only after the addressing is switched: Gateway needs
            // ADDRESS_MANUAL, so under ADDRESS_PPPOE it lands here, while Port1 with its 0 does
            // not.
            greyed.push_back(field.pszLabel);
            nGreyedIn = field.nReachedIn;
        }
    }
    if (labels.empty())
        return std::string();
    const bool bOne = labels.size() == 1;
    const char* pszIt = bOne ? "it" : "them";
    std::string reach;
    if (!greyed.empty())
        reach = std::string(" (choose \"") + (nGreyedIn == ADDRESS_MANUAL ? "Manual" : "PPPoE") + "\" to reach " +
                Listed(greyed) + ")";
    std::string text = Listed(labels) + ": ";
    if ((told & CUT) == 0) {
        text += std::string("the camera's answer to \"Find IP Cam\" was cut short and did not carry ") + pszIt +
                " whole, so the form does not hold the camera's own " + (bOne ? "value" : "values") +
                ", and \"Apply\" would overwrite " + pszIt + ".\n";
        // One hidden field is enough to drop the advice to type: typing the others would still
        // leave that one unknown.
        if (!hidden.empty())
            text += "The form does not show " + Listed(hidden) +
                    ": press \"Find IP Cam\" to ask the camera again.";
        else
            text += std::string("Type ") + pszIt + reach + ", or press \"Find IP Cam\" to ask the camera again.";
    } else {
        text += std::string("the camera reports ") + pszIt +
               " 33 bytes long, one byte more than \"Apply\" can send back, so " + (bOne ? "it" : "they") +
               " would go back cut.\nType " + pszIt + " as " + (bOne ? "it is" : "they are") +
               " to be, 32 bytes at most" + reach + ".";
    }
    return text + NOTHING_SENT;
}

// The closing sentence is spelled out in both PPPoE texts because an array's initializer can join
// only adjacent literals, and NOTHING_SENT is an array. A change to its wording must be repeated
// in them.
const char PPPOE_NO_USER_TEXT[] =
    "User Name: PPPoE logs in with a user name and a password, and the user name is empty.\n"
    "Type the PPPoE account's user name, or choose \"Manual\" or \"DHCP\"." "\nNothing was sent.";
const char PPPOE_NO_PASSWORD_TEXT[] =
    "Password: PPPoE logs in with a user name and a password, and the password is empty.\n"
    "Type the PPPoE account's password, or choose \"Manual\" or \"DHCP\"." "\nNothing was sent.";

std::string SettingRefusalText(const SettingVerdict& v)
{
    const std::string given = "\"" + v.given + "\" was given";
    const std::string range = "a port number from " + std::to_string(v.nMin) + " to " + std::to_string(v.nMax);
    std::string why;
    // v.number and v.nMax depend on the problem: for NUMBER_OVER_255 number is the refused part of
    // an address, such as 300, while for TEXT_TOO_LONG it is the length given, with nMax the
    // longest allowed.
    switch (v.problem) {
    case SettingProblem::NONE:
        return std::string();
    case SettingProblem::NOT_AN_ADDRESS:
        why = "four numbers 0 to 255 separated by dots, such as 192.168.1.10 (" + given + ").";
        break;
    case SettingProblem::NUMBER_OVER_255:
        why = "each of the four numbers must be 0 to 255 (" + std::to_string(v.number) + " was given).";
        break;
    case SettingProblem::MASK_NOT_CONTIGUOUS:
        why = "must be contiguous ones followed by zeros, such as 255.255.255.0 (" + v.given + " was given).";
        break;
    case SettingProblem::PORT_NOT_DIGITS:
        why = range + ", in decimal digits (" + given + ").";
        break;
    case SettingProblem::PORT_OUT_OF_RANGE:
        why = range + " (" + given + ").";
        break;
    case SettingProblem::TEXT_TOO_LONG:
        // Only lengths are quoted, not the text, since the field may be a password.
        why = "at most " + std::to_string(v.nMax) + " characters (" + std::to_string(v.number) + " were given).";
        break;
    case SettingProblem::TEXT_ZERO_BYTE:
        why = "must not contain a zero byte.";
        break;
    case SettingProblem::SSID_EMPTY:
        why = "the network name is empty; it takes " + std::to_string(v.nMin) + " to " + std::to_string(v.nMax) +
              " characters.";
        break;
    }
    return std::string(FieldLabel(v.field)) + ": " + why;
}

std::string AddressRefusalText(const AddressVerdict& v)
{
    // v.value is the refused value itself: the mask in the two MASK_ cases, an address in the
    // others. v.mask is read only for the two texts that name a subnet.
    const std::string value = FormatIPv4Value(v.value);
    std::string why;
    switch (v.reason) {
    case AddressReason::THIS_HOST:
        why = value + " is no address: it stands for \"this host\", which no camera can be reached at.";
        break;
    case AddressReason::ZERO_NETWORK:
        why = value + " lies in 0.0.0.0/8, which no host may use.";
        break;
    case AddressReason::LOOPBACK:
        why = value + " is a loopback address: every computer answers it itself, so no one could reach the camera.";
        break;
    case AddressReason::MULTICAST:
        why = value + " is a multicast (group) address, not the address of one host.";
        break;
    case AddressReason::RESERVED:
        why = value + " lies in the reserved range 240.0.0.0/4, which no host may use.";
        break;
    case AddressReason::LIMITED_BROADCAST:
        why = value + " is the broadcast address, which reaches every host.";
        break;
    case AddressReason::NETWORK_ADDRESS:
        why = value + " is the network address of " + Subnet(v.value, v.mask) + " (Net Mask " + FormatIPv4Value(v.mask) +
              "), which no host may use.";
        break;
    case AddressReason::SUBNET_BROADCAST:
        why = value + " is the broadcast address of " + Subnet(v.value, v.mask) + " (Net Mask " + FormatIPv4Value(v.mask) +
              "), which reaches every host of it.";
        break;
    case AddressReason::MASK_NOT_CONTIGUOUS:
        why = value + " is no net mask: its ones must come first, such as 255.255.255.0.";
        break;
    case AddressReason::MASK_NO_ROOM:
        why = value + " (/" + std::to_string(MaskPrefixLength(v.value)) +
              ") leaves no room for a camera and its gateway: use a mask from 128.0.0.0 (/1) to "
              "255.255.255.254 (/31), such as 255.255.255.0.";
        break;
    case AddressReason::GATEWAY_IS_OWN_ADDRESS:
        why = value + " is the camera's own IP Address: type the router's address, or 0.0.0.0 for none.";
        break;
    // A gateway outside the subnet is not refused: the settings still go out, and
    // GatewayOutsideSubnetText words the note. The empty text keeps it from reading as a refusal.
    case AddressReason::GATEWAY_OUTSIDE_SUBNET:
    case AddressReason::NONE:
        return std::string();
    }
    return std::string(FieldLabel(v.field)) + ": " + why + NOTHING_SENT;
}

std::string GatewayOutsideSubnetText(const AddressVerdict& v)
{
    return std::string(FIELD_GATEWAY) + ": " + FormatIPv4Value(v.value) + " is outside the subnet " + Subnet(v.address, v.mask) +
           " of the IP Address " + FormatIPv4Value(v.address) +
           ".\nThe camera reaches such a gateway only where the site routes it so. The settings are sent as typed.";
}

// The result is wide because the character it may show is one the code page lacks, and narrow text
// would lose it.
std::wstring UnsendableCharacterText(const char* pszField, const std::wstring& typed, size_t nAt, bool bSecret)
{
    char szPage[16];
    std::snprintf(szPage, sizeof(szPage), "%u", ::GetACP());
    // Counts characters, not UTF-16 units: after a surrogate pair at 0 and 1, index 2 is the 2nd
    // character.
    std::wstring what = L"the " + Widen(Ordinal(CharacterNumber(typed, nAt))) + L" character";
    if (!bSecret)
        what += L", \"" + CharacterAt(typed, nAt) + L"\" (" + CodePointText(typed, nAt) + L"),";
    return Widen(pszField) + L": " + what +
           L" cannot be sent: the camera stores text in this system's code page (" + Widen(szPage) +
           L"), which has no such character, and it is never replaced by another.\n"
           L"Type the text without it." + Widen(NOTHING_SENT);
}

std::string KeyRefusalText(int encryption, const KeyVerdict& v)
{
    // May be null when the encryption is unknown; each use below tests for that first.
    const WirelessEncryption* pEntry = FindWirelessEncryption(encryption);
    std::string with = std::string("with \"") + (pEntry != nullptr ? pEntry->pszLabel : "?") + "\"";
    std::string takes;
    // Equal limits read as one number: 10 and 10 give "exactly 10", while 8 and 63 give "8 to 63".
    if (v.nMin == v.nMax)
        takes = "exactly " + std::to_string(v.nMin);
    else
        takes = std::to_string(v.nMin) + " to " + std::to_string(v.nMax);
    takes += pEntry != nullptr && pEntry->bHexKey ? " hexadecimal digits (0-9, A-F)" : " ASCII characters";
    std::string why;
    switch (v.problem) {
    case KeyProblem::NONE:
        return std::string();
    // With no known encryption there is no label or kind of key to quote, so the text names
    // neither.
    case KeyProblem::UNKNOWN_ENCRYPTION:
        why = "the encryption type is unknown; choose one of the buttons.";
        break;
    case KeyProblem::NOT_EMPTY:
        why = with + " the key must be empty: choose an encryption type, or clear the key.";
        break;
    case KeyProblem::NOT_ASCII:
        why = "the key is not ASCII: " + with + " it takes " + takes +
              " (letters A-Z and a-z, digits, blanks and punctuation), and this key holds other characters.";
        break;
    case KeyProblem::NOT_HEX:
        why = "the key is not hexadecimal: " + with + " it takes " + takes + ", and this key holds other characters.";
        break;
    case KeyProblem::TOO_SHORT:
        why = "the key is too short: " + with + " it takes " + takes + ", and this key has " +
              std::to_string(v.nGiven) + ".";
        break;
    case KeyProblem::TOO_LONG:
        why = "the key is too long: " + with + " it takes " + takes + ", and this key has " +
              std::to_string(v.nGiven) + ".";
        break;
    }
    return std::string(FIELD_KEY) + ": " + why + NOTHING_SENT;
}
