#include "optionwords.h"

#include "settingsrules.h"

#include <cstring>

namespace {

struct LabelWords {
    const char* pszLabel;
    const char* pszOption;
    const char* pszColumn;
    bool bText;  // a text field: its length is counted in bytes
    AddressField address;
};

const char* const NAME_SERVER_LABEL = "Name Server";

const LabelWords* Labels(size_t* pCount)
{
    static const LabelWords LABELS[] = {
        {FIELD_IP_ADDRESS, "--ip", "column ip", false, AddressField::IP_ADDRESS},
        {FIELD_NET_MASK, "--mask", "column mask", false, AddressField::NET_MASK},
        {FIELD_GATEWAY, "--gateway", "column gateway", false, AddressField::GATEWAY},
        {FIELD_PORT1, "--port", "column port", false, AddressField::NONE},
        {FIELD_CAMERA_NAME, "--name", "column name", true, AddressField::NONE},
        {FIELD_USER_NAME, "--pppoe-user", "column pppoe_user", true, AddressField::NONE},
        {FIELD_PASSWORD, "the PPPoE password", "the PPPoE password", true, AddressField::NONE},
        {FIELD_SSID, "--ssid", "--ssid", true, AddressField::NONE},
        {FIELD_KEY, "the wireless key", "the wireless key", false, AddressField::NONE},
        {NAME_SERVER_LABEL, "--dns", "column dns", false, AddressField::NAME_SERVER},
    };
    *pCount = sizeof(LABELS) / sizeof(LABELS[0]);
    return LABELS;
}

// The label that starts text at n ("Port1: "), or null.
const LabelWords* LabelAt(const std::string& text, size_t n)
{
    size_t nCount = 0;
    const LabelWords* pLabels = Labels(&nCount);
    for (size_t i = 0; i < nCount; ++i) {
        size_t nLength = std::strlen(pLabels[i].pszLabel);
        if (text.compare(n, nLength, pLabels[i].pszLabel) == 0 && text.compare(n + nLength, 2, ": ") == 0)
            return &pLabels[i];
    }
    return nullptr;
}

void SayBytes(std::string* pText, size_t nFrom)
{
    // The shared rules count a text's length with strlen: bytes.
    for (const char* pszWord : {" characters", " character"}) {
        size_t n = pText->find(pszWord, nFrom);
        bool bAscii = n != std::string::npos && n >= 5 && pText->compare(n - 5, 5, "ASCII") == 0;
        if (n != std::string::npos && !bAscii) {
            pText->replace(n, std::strlen(pszWord), " bytes");
            return;
        }
    }
}

}  // namespace

const char* AddressFieldWords(AddressField field, Words words)
{
    size_t nCount = 0;
    const LabelWords* pLabels = Labels(&nCount);
    for (size_t i = 0; i < nCount; ++i) {
        if (field != AddressField::NONE && pLabels[i].address == field)
            return words == Words::OPTIONS ? pLabels[i].pszOption : pLabels[i].pszColumn;
    }
    return "";
}

std::string InCliWords(const std::string& text, Words words)
{
    std::string result = text;
    size_t n = 0;
    while (n < result.size()) {
        const LabelWords* pLabel = (n == 0 || result.compare(n - 2, 2, ": ") == 0) ? LabelAt(result, n) : nullptr;
        if (pLabel != nullptr) {
            // After an option's name ("--gateway: Gateway: ..."), the label
            // goes; elsewhere the option or column takes its place.
            size_t nSegment = n >= 2 ? result.rfind(": ", n - 3) : std::string::npos;
            nSegment = nSegment == std::string::npos ? 0 : nSegment + 2;
            bool bNamed = n > 0 && result.compare(nSegment, 2, "--") == 0;
            std::string name = words == Words::OPTIONS ? pLabel->pszOption : pLabel->pszColumn;
            if (bNamed) {
                result.erase(n, std::strlen(pLabel->pszLabel) + 2);
            } else {
                result.replace(n, std::strlen(pLabel->pszLabel), name);
                n += name.size();
            }
            if (pLabel->bText)
                SayBytes(&result, n);
            continue;
        }
        size_t nNext = result.find(": ", n);
        if (nNext == std::string::npos)
            break;
        n = nNext + 2;
    }
    return result;
}

std::string WithoutLabel(const std::string& text)
{
    const LabelWords* pLabel = LabelAt(text, 0);
    if (pLabel == nullptr)
        return text;
    std::string rest = text.substr(std::strlen(pLabel->pszLabel) + 2);
    if (pLabel->bText)
        SayBytes(&rest, 0);
    return rest;
}
