// MV_XMLReader: the core's lenient pull reader for XML text. It holds one whole file
// and hands out its tags and text runs one block at a time; it builds no tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/xml_tokenizer.h"

namespace mirvo::data {

constexpr int32_t kXmlAttributeLimit = 128;

// One block of the file. Its strings point into the reader's token buffer and stay
// valid only until the next call of next_block.
struct XmlBlock {
    const char* name = nullptr;  // element name; null for a text block
    int32_t count = 0;           // attribute pairs
    const char* attribute_names[kXmlAttributeLimit] = {};
    const char* attribute_values[kXmlAttributeLimit] = {};
    uint8_t end = 0;      // 1 for a closing tag and for a self-closing tag
    uint8_t closing = 0;  // 1 for a closing tag only ("</name>")
};

class MV_XMLReader {
  public:
    MV_XMLReader();
    ~MV_XMLReader();
    MV_XMLReader(const MV_XMLReader&) = delete;
    MV_XMLReader& operator=(const MV_XMLReader&) = delete;

    // Loads a whole file: through the core's file system, or with `direct` from the
    // host's files under the path itself. False when the file cannot be read (no
    // message) or does not start like an XML document (a WARNING popup).
    bool open(const char* path, bool direct);
    // Takes a copy of bytes already in memory, named `name` in messages; otherwise
    // as open.
    bool open_buffer(const char* name, const void* data, size_t size);

    // The next block, or null at the end of the text or when the block cannot be
    // parsed.
    const XmlBlock* next_block();
    bool at_end() const { return cursor() >= length_; }

    const std::string& file_name() const { return file_name_; }
    int32_t cursor() const { return tokenizer_.cursor(); }
    int32_t length() const { return length_; }

  private:
    void clear();
    bool read_through_file_system(const char* path);
    bool read_direct(const char* path);
    bool accept_text();
    const XmlBlock* parse_tag(char* token, int32_t n);
    void report_where_parsing_stopped() const;

    std::string file_name_;
    std::vector<char> text_;  // the file and a zero byte
    int32_t length_ = 0;
    bool loaded_ = false;
    XmlTokenizer tokenizer_;
    XmlBlock block_;
};

}  // namespace mirvo::data
