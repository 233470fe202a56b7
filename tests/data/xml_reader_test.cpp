// The XML reader: its tokens and blocks for a table of inputs with the errors each
// reports, the exact error texts, the first-character check, the limits of the token
// buffer, the error-report cap and the attribute limit, and loading from the host.
#include "data/xml_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "data_test_support.h"
#include "mirvo/interface.h"
#include "runtime/interface_table.h"

namespace mirvo::test {
namespace {

using data::MessageRoute;
using data::MV_XMLReader;
using Texts = std::vector<std::string>;

// Characters that fill a tag token "<a" + fill + "<!--" to the buffer's limit.
constexpr size_t kXmlFill = data::kXmlTokenMaxLength - 6;

// One row of the reader table: blocks holds what read_blocks renders for each step in order.
struct ReaderCase {
    const char* title;
    std::string input;
    Texts blocks;
    Texts messages;  // tokenizer errors by name, other messages whole
};

TEST(XmlReader, TokensAndBlocks) {
    // The longest text a token keeps: the row with 4100 x's expects exactly 4095 back.
    const std::string x4095(4095, 'x');
    // What is left of a tag after its 6-byte prefix <a v=" when the token holds 4095 bytes: 6 +
    // 4089 = 4095.
    const std::string y4089(4089, 'y');
    const ReaderCase cases[] = {
        {"blank file", "", {}, {}},
        {"white space only", " \t\r\n ", {"(none)"}, {}},
        {"self-closing tag, spaces around '=' and before '/'",
         R"(<item  a = "1"   b="two words"  /><z/>)",
         {"<item a=[1] b=[two words]/>", "<z/>"},
         {}},
        {"text keeps every space; a space before '>' is dropped",
         "<n>  hello  world </n >",
         {"<n>", "text[  hello  world ]", "</n>"},
         {}},
        {"escaped quotes and \\n in a value",
         R"(<n v="say \"hi\"\n"/><z/>)",
         {"<n v=[say \"hi\"\n]/>", "<z/>"},
         {}},
        {"unquoted value ends at a space, single quotes stay",
         R"(<n a=one b='two' c="x y"/><z/>)",
         {"<n a=[one] b=['two'] c=[x y]/>", "<z/>"},
         {}},
        {"a doubled backslash does not escape the quote",
         R"(<a v="x\\"/><z/>)",
         {R"(<a v=[x\]/>)", "<z/>"},
         {}},
        {"unknown escapes drop both bytes, a final backslash is dropped",
         R"(<a v=C:\path w=a\/><z/>)",
         {"<a v=[C:ath] w=[a]/>", "<z/>"},
         {}},
        {"empty values", R"(<a v="" w=/><z/>)", {"<a v=[] w=[]/>", "<z/>"}, {}},
        {"'<' and '>' inside quotes in a tag",
         R"(<a v="1>2<3"/><z/>)",
         {"<a v=[1>2<3]/>", "<z/>"},
         {}},
        {"tabs and line breaks in a tag fold to one space",
         "<a\r\n\tb=\"1\"\t/><z/>",
         {"<a b=[1]/>", "<z/>"},
         {}},
        {"character references stay as written",
         R"(<n a="&amp;&#65;">x &lt; y</n>)",
         {"<n a=[&amp;&#65;]>", "text[x &lt; y]", "</n>"},
         {}},
        {"declaration is an ordinary block",
         R"(<?xml version="1.0"?><r/>)",
         {"<?xml version=[1.0\"?]>", "<r/>"},
         {}},
        {"comment between elements", "<a/><!-- note --><b/>", {"<a/>", "<b/>"}, {}},
        {"<!---> is a whole comment", "<a/><!---><b/>", {"<a/>", "<b/>"}, {}},
        {"comment inside a tag", R"(<a <!-- c --> b="1"/><z/>)", {"<a b=[1]/>", "<z/>"}, {}},
        {"nested comment start is reported once, the comment ends at the first -->",
         "<a/><!-- x <!-- y --><b/>",
         {"<a/>", "<b/>"},
         {"New comment block start within a comment block."}},
        {"comment running to the end of the text",
         "<a/><!-- x",
         {"<a/>", "(none)"},
         {"Comment block not ended properly."}},
        {"text right after a comment runs up to the next '>'",
         "<a/><!-- c -->text<b/>",
         {"<a/>", "text[text<b/>]"},
         {}},
        {"stray '>' in text",
         "<a>x > y</a>",
         {"<a>", "text[x > y]", "</a>"},
         {"not expecting '>'"}},
        {"'<<' in a tag", "<<a/>", {"<<a/>"}, {"not expecting another '<'"}},
        {"'<>' ends the tag at once", "<><a/>", {"<>", "<a/>"}, {"not expecting '<' yet"}},
        {"an unmatched quote in text swallows markup up to the next quote",
         R"(<a>it"s <b/> here</a>"<c/>)",
         {"<a>", R"(text[it"s <b/> here</a>"])", "<c/>"},
         {}},
        {"text longer than the buffer: cut, one report",
         "<a>" + x4095 + "xxxxx</a>",
         {"<a>", "text[" + x4095 + "]", "</a>"},
         {"buffer overrun"}},
        {"tag longer than the buffer: cut with one report, its '/' lost",
         "<a v=\"" + std::string(5000, 'y') + "\"/><b/>",
         {"<a v=[" + y4089 + "]>", "<b/>"},
         {"buffer overrun"}},
        {"attributes past the buffer are reported once",
         "<a v=\"" + std::string(4088, 'y') + "\" w=\"1\" x=\"2\"/><b/>",
         {"<a v=[" + y4089.substr(0, 4088) + "]>", "<b/>"},
         {"buffer overrun"}},
        {"a tag that just fits is not reported",
         "<a v=\"" + std::string(4087, 'y') + "\">" + "<b/>",
         {"<a v=[" + y4089.substr(0, 4087) + "]>", "<b/>"},
         {}},
        {"trailing text is dropped", "<a/>tail", {"<a/>", "(none)"}, {}},
        {"an unfinished tag at the end is dropped", R"(<a/><b c="1")", {"<a/>", "(none)"}, {}},
        {"attribute without '='",
         "<a b><c/>",
         {"(none)", "<c/>"},
         {"print: MV_XMLReader Parsing Error1 at 5/9\n",
          "print: case.xml: the XML does not parse before line 1, column 6 (an attribute without '=' "
          "or a value): that tag is skipped.\n"}},
        {"attribute without '=' on a later line",
         "<a/>\n  <b c>\n<d/>",
         {"<a/>", "(none)", "<d/>"},
         {"print: MV_XMLReader Parsing Error1 at 12/17\n",
          "print: case.xml: the XML does not parse before line 2, column 8 (an attribute without '=' "
          "or a value): that tag is skipped.\n"}},
        {"a tag with attributes as the last token gives none",
         R"(<a/><b c="1">)",
         {"<a/>", "(none)"},
         {}},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.title);
        CaughtMessages messages;
        MV_XMLReader reader;
        // The name given here is the one the error texts quote.
        ASSERT_TRUE(reader.open_buffer("case.xml", c.input.data(), c.input.size()));
        EXPECT_EQ(read_blocks(reader), c.blocks);
        // summary lists tokenizer errors by their short reason and other messages in full, in
        // order.
        EXPECT_EQ(messages.summary(), c.messages);
    }
}

// Error lines count from 0, unlike the 1-based line in the skipped-tag message above.
TEST(XmlReader, ErrorTextCountsLinesFromZeroAndQuotesTheTextFromTheByte) {
    struct ErrorCase {
        std::string input;
        std::string expected;
    };
    // Longer than the quoted excerpt allows, so the quote is cut.
    const std::string tail(300, 'z');
    const ErrorCase cases[] = {
        {"<a>x>y</a>",
         "Parsing error (not expecting '>') around line 0 in MV_XML 'case.xml'. Unexpected "
         "character "
         "'>' (3e) at:\n'>y</a>'\n"},
        {"<a>\n\n x > y</a>",
         "Parsing error (not expecting '>') around line 2 in MV_XML 'case.xml'. Unexpected "
         "character "
         "'>' (3e) at:\n'> y</a>'\n"},
        {"<a>>" + tail + "</a>",
         "Parsing error (not expecting '>') around line 0 in MV_XML 'case.xml'. Unexpected "
         "character "
         "'>' (3e) at:\n'>" +
             tail.substr(0, 253) + "'\n"},
        // The first byte dropped is the line break, already behind the cursor.
        {"<a>" + std::string(4095, 'x') + "\nx</a>",
         "Parsing error (buffer overrun) around line 1 in MV_XML 'case.xml'. Unexpected character "
         "' ' (20) at:\n'\nx</a>'\n"},
    };
    for (const ErrorCase& c : cases) {
        CaughtMessages messages;
        MV_XMLReader reader;
        ASSERT_TRUE(reader.open_buffer("case.xml", c.input.data(), c.input.size()));
        // The blocks are not checked here; only the standard-output error text is.
        read_blocks(reader);
        // No core is running, so the error goes to standard output.
        EXPECT_EQ(messages.texts(MessageRoute::StandardOutput), Texts{c.expected});
    }
}

TEST(XmlReader, SeveralErrorsEachGiveTheirOwnLine) {
    // Reports out of text order too: the comment's end is reported at the text's end.
    const std::string input = "<a>x>\n>\n\n>y</a>\n<!-- \n <!-- \n";
    CaughtMessages messages;
    MV_XMLReader reader;
    ASSERT_TRUE(reader.open_buffer("lines.xml", input.data(), input.size()));
    read_blocks(reader);
    std::vector<int> lines;
    for (const auto& message : messages.all) {
        const size_t at = message.text.find("around line ");
        ASSERT_NE(at, std::string::npos) << message.text;
        // 12 is the length of "around line ", so the number that follows is parsed.
        lines.push_back(std::stoi(message.text.substr(at + 12)));
    }
    EXPECT_EQ(lines, (std::vector<int>{0, 1, 3, 5, 6}));
}

TEST(XmlReader, FirstCharacterMustBeALessThanSign) {
    struct FirstCase {
        std::string input;
        int byte;
    };
    // One byte order mark is skipped, so a doubled one leaves 0xEF (239) as the first byte; white
    // space, line breaks included, is passed over before 'x'.
    const FirstCase cases[] = {{"\xEF\xBB\xBF\xEF\xBB\xBF<a/>", 239}, {" \n x<a/>", 'x'}};
    for (const FirstCase& c : cases) {
        CaughtMessages messages;
        MV_XMLReader reader;
        // After a failed open the reader yields no block.
        EXPECT_FALSE(reader.open_buffer("bom.xml", c.input.data(), c.input.size()));
        EXPECT_EQ(reader.next_block(), nullptr);
        char expected[256];
        std::snprintf(expected, sizeof expected,
                      "First non-whitespace char in XML document needs to be '<'. First char in "
                      "'bom.xml' is #%d '%c'. Note: UTF8 BOM is not supported.\n",
                      c.byte, c.byte);
        EXPECT_EQ(messages.texts(MessageRoute::Popup), Texts{expected});
    }
}

TEST(XmlReader, AUtf8ByteOrderMarkIsSkippedAndWideEncodingsAreRefusedByName) {
    struct EncodingCase {
        std::string input;
        const char* encoding;  // null: the text opens
    };
    using namespace std::string_literals;
    // Each wide encoding is recognised both with a byte order mark and from the zero bytes around
    // a '<' alone.
    const EncodingCase cases[] = {
        {"\xEF\xBB\xBF<a/><b/>"s, nullptr},
        {"\xEF\xBB\xBF  \n<a/><b/>"s, nullptr},
        {"\xFF\xFE<\0a\0/\0>\0"s, "UTF-16 (little endian)"},
        {"<\0a\0/\0>\0"s, "UTF-16 (little endian)"},
        {"\xFE\xFF\0<\0a\0/\0>"s, "UTF-16 (big endian)"},
        {"\0<\0a\0/\0>"s, "UTF-16 (big endian)"},
        {"\xFF\xFE\0\0<\0\0\0"s, "UTF-32 (little endian)"},
        {"<\0\0\0a\0\0\0"s, "UTF-32 (little endian)"},
        {"\0\0\xFE\xFF\0\0\0<"s, "UTF-32 (big endian)"},
        {"\0\0\0<\0\0\0a"s, "UTF-32 (big endian)"},
    };
    for (const EncodingCase& c : cases) {
        SCOPED_TRACE(c.encoding != nullptr ? c.encoding : "UTF-8");
        CaughtMessages messages;
        MV_XMLReader reader;
        const bool opened = reader.open_buffer("enc.xml", c.input.data(), c.input.size());
        if (c.encoding == nullptr) {
            ASSERT_TRUE(opened);
            EXPECT_EQ(read_blocks(reader), (Texts{"<a/>", "<b/>"}));
            // A skipped UTF-8 mark raises no message at all.
            EXPECT_TRUE(messages.all.empty());
        } else {
            EXPECT_FALSE(opened);
            EXPECT_EQ(messages.texts(MessageRoute::Popup),
                      Texts{std::string("MV_XML 'enc.xml' is encoded as ") + c.encoding +
                            ", which is not supported: save it as UTF-8.\n"});
        }
    }
}

TEST(XmlReader, BufferOverrunIsReportedOncePerToken) {
    CaughtMessages messages;
    const std::string run(10000, 'x');
    // Two text tokens of 10000 bytes, each cut to 4095 and reported once rather than once per
    // extra byte.
    const std::string input = "<a>" + run + "</a><b>" + run + "</b>";
    MV_XMLReader reader;
    ASSERT_TRUE(reader.open_buffer("long.xml", input.data(), input.size()));
    Texts blocks = read_blocks(reader);
    // <a>, text, </a>, <b>, text, </b>; index 4 is the second text.
    ASSERT_EQ(blocks.size(), 6u);
    EXPECT_EQ(blocks[4], "text[" + std::string(4095, 'x') + "]");
    EXPECT_EQ(messages.summary(), (Texts{"buffer overrun", "buffer overrun"}));
}

TEST(XmlReader, ErrorReportsStopAtTheLimitPerFile) {
    CaughtMessages messages;
    // Each of the 1000 '>' is a stray-'>' error, yet the text still comes through whole.
    const std::string input = "<a>" + std::string(1000, '>') + "</a>";
    MV_XMLReader reader;
    ASSERT_TRUE(reader.open_buffer("many.xml", input.data(), input.size()));
    Texts blocks = read_blocks(reader);
    EXPECT_EQ(blocks, (Texts{"<a>", "text[" + std::string(1000, '>') + "]", "</a>"}));
    // The reports stop at the per-file limit.
    EXPECT_EQ(messages.all.size(), static_cast<size_t>(data::kXmlReportLimit));

    // A new file starts with a full allowance.
    ASSERT_TRUE(reader.open_buffer("more.xml", input.data(), input.size()));
    read_blocks(reader);
    // The second file adds a full limit of its own.
    EXPECT_EQ(messages.all.size(), 2u * data::kXmlReportLimit);
}

TEST(XmlReader, AttributePairsStopAt128WithOneWarning) {
    // Just below, at and above the limit; 128 pairs already raises the warning.
    for (int pairs : {127, 128, 130}) {
        SCOPED_TRACE(pairs);
        CaughtMessages messages;
        std::string input = "<big";
        for (int i = 0; i < pairs; ++i)
            input += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
        input += "/><end/>";
        MV_XMLReader reader;
        ASSERT_TRUE(reader.open_buffer("many.xml", input.data(), input.size()));
        const data::XmlBlock* block = reader.next_block();
        ASSERT_NE(block, nullptr);
        // Pairs past 128 are dropped, the 128th (a127) being the last kept.
        EXPECT_EQ(block->count, std::min(pairs, 128));
        EXPECT_STREQ(block->attribute_names[block->count - 1],
                     ("a" + std::to_string(block->count - 1)).c_str());
        EXPECT_STREQ(block->attribute_values[block->count - 1],
                     std::to_string(block->count - 1).c_str());
        // The tag keeps its self-closing end even when pairs were dropped.
        EXPECT_EQ(block->end, 1);
        Texts expected;
        if (pairs >= 128)
            expected.push_back("Too many blocks (128 limit) in object 'big' in xml 'many.xml'.\n");
        EXPECT_EQ(messages.texts(MessageRoute::Popup), expected);
        // The dropped pairs are consumed with their tag, so the next block is <end/>.
        EXPECT_EQ(render_block(reader.next_block()), "<end/>");
    }
}

// The tokenizer's stretch copies against its one-byte rules, on inputs made of the
// pieces the rules care about, near the buffer limit too.
TEST(XmlTokenizer, StretchCopiesGiveTheTokensAndReportsOfTheByteRules) {
    // A tag token that reaches the buffer limit exactly as a comment opens: 2 + fill + 4 bytes.
    const std::string full_before_comment = "<a" + std::string(kXmlFill, 'x') + "<!--";
    // Fixed inputs probe a quote or a comment right at the limit, an attribute that crosses it,
    // and spaces that run across it.
    std::vector<std::string> inputs = {
        full_before_comment + "\"q\"x",
        full_before_comment + "\"q\" c -->/><b/>",
        "<a" + std::string(4090, 'x') + " b=\"" + std::string(20, 'y') + "\" c=1/>",
        "<a>" + std::string(4094, ' ') + "  x</a>",
    };
    // Nineteen pieces, matching the % 19 below; they include a NUL and a byte above 127.
    const std::string pieces[] = {"<",   ">",  "/",  "=",    "\"",  "\\",
                                  " ",   "\t", "\n", "-",    "!",   "<!--",
                                  "-->", "a",  "id", "node", "x y", std::string(1, '\0'),
                                  "\xff"};
    // A fixed seed makes the 3000 inputs the same on every run.
    uint32_t seed = 7;
    for (int i = 0; i < 3000; ++i) {
        std::string input;
        // Between 1 and 40 pieces per input; the first input has one, since 7 >> 4 is 0.
        int count = 1 + static_cast<int>((seed >> 4) % 40);
        for (int p = 0; p < count; ++p) {
            // A linear congruential step; uint32_t arithmetic wraps modulo 2^32.
            seed = seed * 1664525u + 1013904223u;
            // About one piece in 97 is a 4000-byte run, which pushes tokens toward the buffer
            // limit.
            input += (seed >> 20) % 97 == 0 ? std::string(4000, 'z') : pieces[(seed >> 8) % 19];
        }
        inputs.push_back(input);
    }
    for (const std::string& input : inputs) {
        std::vector<std::string> tokens[2];
        std::vector<std::string> reports[2];
        for (int way = 0; way < 2; ++way) {
            CaughtMessages messages;
            data::XmlTokenizer tokenizer;
            tokenizer.reset(input.c_str(), static_cast<int32_t>(input.size()), "mix.xml");
            // Stops at the end of the input, or earlier when a scan reports an incomplete token.
            while (tokenizer.cursor() < tokenizer.length()) {
                bool complete = way == 0 ? tokenizer.scan() : tokenizer.scan_bytewise();
                if (!complete) break;
                // The cursor is appended so both ways must also stop at the same byte.
                tokens[way].push_back(
                    std::string(tokenizer.token(), static_cast<size_t>(tokenizer.token_length())) +
                    "@" + std::to_string(tokenizer.cursor()));
            }
            for (const auto& message : messages.all) reports[way].push_back(message.text);
        }
        // ASSERT stops at the first differing input and prints it.
        ASSERT_EQ(tokens[0], tokens[1]) << input;
        ASSERT_EQ(reports[0], reports[1]) << input;
    }
}

// A stand-in file system in the interface table: one file served from memory, at most
// `chunk` bytes a read, with the calls counted.
struct FakeFiles {
    // The one file's bytes, served from the start on each successful open.
    static inline std::string content;
    // The most bytes a single read hands back, whatever the caller asks for.
    static inline int32_t chunk = 0;
    static inline size_t offset = 0;
    // Every call is counted, refused opens included.
    static inline int opens = 0, reads = 0, closes = 0;
    // Only its address matters: it serves as the one handle and is checked on read and close.
    static inline int handle = 0;

    static FileHandle* open(const char* name, const char* mode) {
        ++opens;
        if (std::string(name) != "res://fake.xml" || std::string(mode) != "rb") return nullptr;
        offset = 0;
        return reinterpret_cast<FileHandle*>(&handle);
    }
    // Returns the smallest of the requested length, the chunk size and the bytes left, so 0 at the
    // end.
    static int32_t read(void* buffer, int32_t length, FileHandle* file) {
        ++reads;
        EXPECT_EQ(file, reinterpret_cast<FileHandle*>(&handle));
        size_t count = std::min(
            {static_cast<size_t>(length), static_cast<size_t>(chunk), content.size() - offset});
        std::memcpy(buffer, content.data() + offset, count);
        offset += count;
        return static_cast<int32_t>(count);
    }
    static void close(FileHandle* file) {
        ++closes;
        EXPECT_EQ(file, reinterpret_cast<FileHandle*>(&handle));
    }
};

TEST(XmlReader, ReadsThroughTheFileSystemInBlocks) {
    MirvoInterface* table = runtime::interface_table();
    // A copy of the table, restored right after opening so no later test sees the fake calls.
    const MirvoInterface saved = *table;
    table->OpenFile = FakeFiles::open;
    table->ReadFile = FakeFiles::read;
    table->CloseFile = FakeFiles::close;
    std::string body;
    // 20000 lines of roughly a dozen bytes each, a few hundred kilobytes in all.
    for (int i = 0; i < 20000; ++i) body += "<n id=\"" + std::to_string(i) + "\"/>\n";
    FakeFiles::content = "<root>\n" + body + "</root>\n";
    // About 100000 bytes a read over that content, so at most a handful of reads.
    FakeFiles::chunk = 100000;  // a file system may give less than asked for

    MV_XMLReader reader;
    // With false the reader goes through the table's file calls; the refused name counts as one
    // open and needs no close.
    EXPECT_FALSE(reader.open("res://other.xml", false));
    ASSERT_TRUE(reader.open("res://fake.xml", false));
    *table = saved;

    // The whole content is in the reader once open returns, after the real calls are back in
    // place.
    EXPECT_EQ(reader.length(), static_cast<int32_t>(FakeFiles::content.size()));
    EXPECT_EQ(FakeFiles::opens, 2);
    EXPECT_EQ(FakeFiles::closes, 1);
    // Far fewer reads than bytes shows the file is read in large blocks.
    EXPECT_LE(FakeFiles::reads, 20) << "blocks, not bytes";
    Texts blocks = read_blocks(reader);
    // <root>, 20000 nodes, </root> and the step for the final line break; index 20000 is the last
    // node because index 0 is <root>.
    ASSERT_EQ(blocks.size(), 20003u);
    EXPECT_EQ(blocks[20000], "<n id=[19999]/>");
    EXPECT_EQ(blocks[20001], "</root>");
    EXPECT_EQ(blocks[20002], "(none)") << "the final line break";
}

class XmlReaderFiles : public ::testing::Test {
  protected:
    // A random suffix keeps runs from sharing a folder.
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("mirvo-xml-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string write(const std::string& name, const std::string& bytes) {
        std::string path = (folder_ / name).string();
        // Binary mode keeps the bytes exact, so the lengths below are byte counts.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::filesystem::path folder_;
};

TEST_F(XmlReaderFiles, DirectReadingLoadsTheWholeFileAndReopensCleanly) {
    CaughtMessages messages;
    std::string first = write("first.xml", "<a k=\"v\">body</a>\n");
    std::string second = write("second.xml", "<b/>");
    MV_XMLReader reader;
    ASSERT_TRUE(reader.open(first.c_str(), true));
    // <a k="v"> is 9 bytes, body 4, </a> 4, plus the line break: 18.
    EXPECT_EQ(reader.length(), 18);
    EXPECT_EQ(read_blocks(reader), (Texts{"<a k=[v]>", "text[body]", "</a>", "(none)"}));
    // Opening again replaces the first file's name, text and position.
    ASSERT_TRUE(reader.open(second.c_str(), true));
    EXPECT_EQ(reader.file_name(), second);
    // No trailing line break, so no extra step after <b/>.
    EXPECT_EQ(read_blocks(reader), (Texts{"<b/>"}));
    EXPECT_TRUE(messages.all.empty());
}

TEST_F(XmlReaderFiles, MissingFileOrPathFailsWithoutAMessage) {
    CaughtMessages messages;
    MV_XMLReader reader;
    EXPECT_FALSE(reader.open((folder_ / "missing.xml").string().c_str(), true));
    // A folder fails the same way a missing file does.
    EXPECT_FALSE(reader.open(folder_.string().c_str(), true)) << "a folder";
    EXPECT_FALSE(reader.open("", true));
    EXPECT_FALSE(reader.open(nullptr, true));
    // After failed opens the reader counts as at its end.
    EXPECT_TRUE(reader.at_end());
    EXPECT_EQ(reader.next_block(), nullptr);
    // With true the failures stay silent, unlike the table path, which reports a missing file.
    EXPECT_TRUE(messages.all.empty());
}

}  // namespace
}  // namespace mirvo::test
