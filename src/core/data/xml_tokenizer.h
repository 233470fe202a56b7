// The XML reader's tokenizer: cuts the text into tags and text runs, one token at a
// time, into a fixed buffer, with the reader's lenient rules and error reports.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace mirvo::data {

constexpr int32_t kXmlTokenBufferSize = 4096;
constexpr int32_t kXmlTokenMaxLength = kXmlTokenBufferSize - 1;
// Bytes after the buffer that word searches may read (never part of a token).
constexpr int32_t kXmlTokenSlack = 8;
// Error reports kept per text: a malformed file can raise one per byte, and each
// report is a distinct popup text that the core remembers for the run.
constexpr int32_t kXmlReportLimit = 100;

class XmlTokenizer {
  public:
    XmlTokenizer();
    XmlTokenizer(const XmlTokenizer&) = delete;
    XmlTokenizer& operator=(const XmlTokenizer&) = delete;

    // Starts over on `length` bytes of text that are followed by a zero byte. Both
    // the text and the name (used in error reports) must outlive the scanning.
    void reset(const char* text, int32_t length, const char* file_name);

    // Scans the next token into the buffer, zero-terminated. False when the text
    // ends before a token is complete.
    bool scan();
    // The same rules applied strictly one byte at a time, without the run copies
    // that scan() uses; it must give the same tokens and reports (a test and the
    // fuzz target compare them).
    bool scan_bytewise();

    // The token, zero-terminated; kXmlTokenSlack bytes after the buffer may be read.
    char* token() { return token_.get(); }
    int32_t token_length() const { return token_length_; }
    // Whether a backslash was stored inside a tag or a quoted stretch; values are
    // unescaped only then.
    bool token_has_backslash() const { return token_has_backslash_; }
    int32_t cursor() const { return cursor_; }
    int32_t length() const { return length_; }

  private:
    bool tag_byte(unsigned char c, int32_t& n, int32_t& cursor, bool& backslash);
    int32_t skip_comment(int32_t cursor);
    void report(const char* error, unsigned char shown, int32_t cursor);

    const unsigned char* text_ = nullptr;
    int32_t length_ = 0;
    int32_t cursor_ = 0;
    const char* file_name_ = "";
    std::unique_ptr<char[]> token_;
    int32_t token_length_ = 0;
    bool token_has_backslash_ = false;
    // A byte of a tag or of a quoted stretch was dropped at the full buffer; the cut
    // is reported once, when the token ends.
    bool dropped_ = false;
    int32_t reports_left_ = kXmlReportLimit;
    // Line breaks before `counted_to_`, so that each report counts only the new ones.
    int32_t counted_to_ = 0;
    int32_t counted_lines_ = 0;
};

// Whether the quote at `at` in a token is escaped: the character before it is a
// backslash that is not itself preceded by another backslash.
inline bool quote_is_escaped(const char* token, int32_t at) {
    return at >= 1 && token[at - 1] == '\\' && !(at >= 2 && token[at - 2] == '\\');
}

}  // namespace mirvo::data
