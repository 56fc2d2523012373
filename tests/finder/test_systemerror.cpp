// The system's words for an error number, as the window's messages and the
// status bar carry them.
#include "systemerror.h"

#include <gtest/gtest.h>

#include <string>

TEST(SystemErrorText, NumberAndTheSystemsWordsWithoutTheirLineBreak)
{
    for (DWORD dwError : {DWORD(ERROR_FILE_NOT_FOUND), DWORD(ERROR_ACCESS_DENIED), DWORD(ERROR_NETWORK_UNREACHABLE)}) {
        std::string text = SystemErrorText(dwError);
        std::string prefix = "Error " + std::to_string(dwError) + ": ";
        ASSERT_EQ(text.compare(0, prefix.size(), prefix), 0) << text;
        ASSERT_GT(text.size(), prefix.size()) << "the system has words for " << dwError;
        char last = text.back();
        EXPECT_TRUE(last != '\n' && last != '\r' && last != ' ') << text;

        // Inside a sentence of its own the text loses its full stop, and
        // nothing else.
        std::string inSentence = SystemErrorText(dwError, true);
        std::string expected = text;
        while (!expected.empty() && (expected.back() == '.' || expected.back() == ' '))
            expected.pop_back();
        EXPECT_EQ(inSentence, expected);
        EXPECT_NE(inSentence.back(), '.');
    }
}

TEST(SystemErrorText, ANumberTheSystemHasNoWordsForStandsAlone)
{
    const DWORD dwUnknown = 0x2000FFFF;  // a customer code no system defines
    EXPECT_EQ(SystemErrorText(dwUnknown), "Error 536936447");
    EXPECT_EQ(SystemErrorText(dwUnknown, true), "Error 536936447");
}
