// Windows-1252 to UTF-8 and back: the 0x80-0x9F block, Latin-1, characters the
// code page cannot show, and malformed UTF-8.
#include <gtest/gtest.h>

#include "host/codepage.h"

namespace mirvo::host {
namespace {

struct Case {
    const char* cp1252;
    const char* utf8;
};

TEST(Codepage, RoundTripsEveryMappedCharacter) {
    const Case cases[] = {
        {"plain", "plain"},
        {"caf\xe9", "caf\xc3\xa9"},
        {"\x80", "\xe2\x82\xac"},           // euro sign
        {"\x93quoted\x94", "\xe2\x80\x9cquoted\xe2\x80\x9d"},
        {"\xa7", "\xc2\xa7"},               // section sign, the console key
        {"\x9f", "\xc5\xb8"},               // Y with diaeresis
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp1252_to_utf8(c.cp1252), c.utf8) << c.cp1252;
        EXPECT_EQ(utf8_to_cp1252(c.utf8), c.cp1252) << c.utf8;
    }
}

TEST(Codepage, UnshowableAndMalformedInputBecomesQuestionMarks) {
    EXPECT_EQ(utf8_to_cp1252("\xe4\xbd\xa0!"), "?!");           // a CJK character
    EXPECT_EQ(utf8_to_cp1252("\xf0\x9f\x98\x80"), "?");          // an emoji (4 bytes)
    EXPECT_EQ(utf8_to_cp1252("a\xc3"), "a?");                    // cut short
    EXPECT_EQ(utf8_to_cp1252("\xff\xfe"), "??");                 // never valid
}

TEST(Codepage, AllCodePageBytesSurviveTheRoundTrip) {
    std::string all;
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    EXPECT_EQ(utf8_to_cp1252(cp1252_to_utf8(all)), all);
}

}  // namespace
}  // namespace mirvo::host
