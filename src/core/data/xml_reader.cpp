// MV_XMLReader: loading a file whole, the first-character check, and the parsing of
// each token into a block with its attribute pairs.
#include "data/xml_reader.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <limits>

#include "data/byte_search.h"
#include "data/data_messages.h"
#include "mirvo/interface.h"
#include "runtime/interface_table.h"

namespace mirvo::data {

namespace {

// The text's length is a 32-bit count and a zero byte follows it.
constexpr size_t kMaxTextLength = std::numeric_limits<int32_t>::max() - 1;
// Files read through the file system arrive in blocks of this size.
constexpr size_t kReadBlockSize = 64 * 1024;

const char kTextName[] = "DATA";

using ByteTable = std::array<bool, 256>;

constexpr ByteTable make_table(std::initializer_list<unsigned char> bytes) {
    ByteTable table{};
    for (unsigned char c : bytes) table[c] = true;
    return table;
}

// Bytes that may end an element name, and those that may end an attribute value.
// The zero byte stands for the token's end and is checked against its length.
constexpr ByteTable kNameStops = make_table({' ', '>', '\0'});
constexpr ByteTable kValueStops = make_table({' ', '>', '/', '"', '\0'});

// Whether a value ends at `at`: a space, '>', the '/' of "/>", or the token's end.
bool ends_value(const char* token, int32_t at, int32_t n) {
    const char c = token[at];
    return at == n || c == ' ' || c == '>' || (c == '/' && token[at + 1] == '>');
}

// The first index from `at` on where the token holds `byte`, or its length `n`. Words
// may be read past the zero at `n`: the token buffer has slack for that.
[[gnu::always_inline]] inline int32_t find_in_token(const char* token, int32_t at, int32_t n,
                                                    unsigned char byte) {
    for (;; ++at) {  // a zero byte before the token's end is part of the token
        if constexpr (kWordSearch) {
            for (;; at += 8) {
                const uint64_t word = load_word(token + at);
                const uint64_t mask = bytes_equal(word, byte) | zero_bytes(word);
                if (mask != 0) {
                    at += first_flagged(mask);
                    break;
                }
            }
        } else {
            while (token[at] != static_cast<char>(byte) && token[at] != '\0') ++at;
        }
        if (at >= n || token[at] != '\0') return at;
    }
}

// Unescapes a value in place: \" \\ \n \r \t; a backslash before any other
// character drops both, a final backslash is dropped.
void unescape(char* value, int32_t length) {
    char* slash = static_cast<char*>(std::memchr(value, '\\', static_cast<size_t>(length)));
    if (slash == nullptr) return;
    int32_t read = static_cast<int32_t>(slash - value);
    int32_t write = read;
    while (read < length) {
        char c = value[read++];
        if (c != '\\') {
            value[write++] = c;
            continue;
        }
        if (read >= length) break;
        switch (value[read++]) {
            case '"':
                value[write++] = '"';
                break;
            case '\\':
                value[write++] = '\\';
                break;
            case 'n':
                value[write++] = '\n';
                break;
            case 'r':
                value[write++] = '\r';
                break;
            case 't':
                value[write++] = '\t';
                break;
            default:
                break;
        }
    }
    value[write] = '\0';
}

// The unescaped quote that closes the quoted stretch opened at `open`, or `n`.
[[gnu::always_inline]] inline int32_t closing_quote(const char* token, int32_t open, int32_t n,
                                                    bool backslash) {
    int32_t at = open;
    do {
        at = find_in_token(token, at + 1, n, '"');
    } while (at < n && backslash && quote_is_escaped(token, at));
    return at;
}

// Where the value that starts at `at` ends: at a space, '>' or the '/' of "/>"
// outside quotes, or at the token's end. Any quote opens a quoted stretch; only an
// unescaped one ends it.
int32_t value_end_of(const char* token, int32_t at, int32_t n, bool backslash) {
    for (;;) {
        while (!kValueStops[static_cast<unsigned char>(token[at])]) ++at;
        if (at >= n) return n;
        const char c = token[at];
        if (c == '"') {
            at = closing_quote(token, at, n, backslash);
            if (at >= n) return n;
            ++at;
            continue;
        }
        if (c == ' ' || c == '>' || (c == '/' && token[at + 1] == '>')) return at;
        ++at;  // a '/' elsewhere, or a zero byte inside the token
    }
}

}  // namespace

MV_XMLReader::MV_XMLReader() = default;
MV_XMLReader::~MV_XMLReader() = default;

void MV_XMLReader::clear() {
    file_name_.clear();
    std::vector<char>().swap(text_);
    length_ = 0;
    loaded_ = false;
    tokenizer_.reset("", 0, "");
}

bool MV_XMLReader::open(const char* path, bool direct) {
    clear();
    if (path == nullptr || path[0] == '\0') return false;
    file_name_ = path;
    bool read = direct ? read_direct(path) : read_through_file_system(path);
    return read && accept_text();
}

bool MV_XMLReader::open_buffer(const char* name, const void* data, size_t size) {
    clear();
    if (name == nullptr || name[0] == '\0' || size > kMaxTextLength) return false;
    file_name_ = name;
    const char* bytes = static_cast<const char*>(data);
    text_.reserve(size + 1);
    if (size > 0) text_.assign(bytes, bytes + size);
    return accept_text();
}

// Reads in blocks until the file gives no more; the size is not known in advance.
bool MV_XMLReader::read_through_file_system(const char* path) {
    MirvoInterface* mv = runtime::interface_table();
    if (mv->OpenFile == nullptr) return false;
    FileHandle* file = mv->OpenFile(path, "rb");
    if (file == nullptr) return false;
    text_.resize(kReadBlockSize);
    size_t size = 0;
    bool fits = true;
    for (;;) {
        if (size == text_.size()) {
            if (size >= kMaxTextLength) {
                fits = false;
                break;
            }
            text_.resize(std::min(size * 2, kMaxTextLength));
        }
        size_t room = text_.size() - size;
        int32_t got = mv->ReadFile(text_.data() + size, static_cast<int32_t>(room), file);
        if (got <= 0) break;
        size += std::min(static_cast<size_t>(got), room);
    }
    mv->CloseFile(file);
    if (!fits) {
        std::vector<char>().swap(text_);
        return false;
    }
    text_.resize(size);
    return true;
}

bool MV_XMLReader::read_direct(const char* path) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    if (size < 0 || static_cast<unsigned long>(size) > kMaxTextLength ||
        std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return false;
    }
    text_.resize(static_cast<size_t>(size));
    size_t got = size > 0 ? std::fread(text_.data(), 1, text_.size(), file) : 0;
    bool failed = std::ferror(file) != 0;  // a folder, for one
    std::fclose(file);
    text_.resize(got);  // a file that shrank meanwhile gives what was there
    return !failed;
}

namespace {

// The name of a Unicode encoding other than UTF-8 that the text starts in, by its
// byte-order mark or by a '<' written in it; null for any other text.
const char* wide_encoding(const std::vector<char>& text) {
    auto starts = [&text](std::initializer_list<unsigned char> bytes) {
        if (text.size() < bytes.size()) return false;
        size_t i = 0;
        for (unsigned char byte : bytes)
            if (static_cast<unsigned char>(text[i++]) != byte) return false;
        return true;
    };
    if (starts({0xFF, 0xFE, 0, 0}) || starts({'<', 0, 0, 0})) return "UTF-32 (little endian)";
    if (starts({0, 0, 0xFE, 0xFF}) || starts({0, 0, 0, '<'})) return "UTF-32 (big endian)";
    if (starts({0xFF, 0xFE}) || starts({'<', 0})) return "UTF-16 (little endian)";
    if (starts({0xFE, 0xFF}) || starts({0, '<'})) return "UTF-16 (big endian)";
    return nullptr;
}

}  // namespace

bool MV_XMLReader::accept_text() {
    if (const char* encoding = wide_encoding(text_)) {
        report_popup(MV_LEVEL_WARNING,
                     "MV_XML '%s' is encoded as %s, which is not supported: save it as UTF-8.\n",
                     file_name_.c_str(), encoding);
        std::string name = std::move(file_name_);
        clear();
        file_name_ = std::move(name);
        return false;
    }
    // A UTF-8 byte-order mark, as many editors write it, is skipped.
    if (text_.size() >= 3 && static_cast<unsigned char>(text_[0]) == 0xEF &&
        static_cast<unsigned char>(text_[1]) == 0xBB && static_cast<unsigned char>(text_[2]) == 0xBF)
        text_.erase(text_.begin(), text_.begin() + 3);
    length_ = static_cast<int32_t>(text_.size());
    text_.push_back('\0');
    tokenizer_.reset(text_.data(), length_, file_name_.c_str());

    int32_t first = 0;
    while (first < length_ && (text_[first] == ' ' || text_[first] == '\t' ||
                               text_[first] == '\r' || text_[first] == '\n'))
        ++first;
    if (first < length_ && text_[first] != '<') {
        unsigned char byte = static_cast<unsigned char>(text_[first]);
        report_popup(MV_LEVEL_WARNING,
                     "First non-whitespace char in XML document needs to be '<'. First char in "
                     "'%s' is #%d '%c'. Note: UTF8 BOM is not supported.\n",
                     file_name_.c_str(), byte, byte);
        std::string name = std::move(file_name_);
        clear();
        file_name_ = std::move(name);
        return false;
    }
    loaded_ = true;
    return true;
}

// Says where the reading stopped as a line and column (both from 1), so the author
// finds the place without counting bytes.
void MV_XMLReader::report_where_parsing_stopped() const {
    int32_t line = 1, column = 1;
    const int32_t stop = cursor() < length_ ? cursor() : length_;
    for (int32_t i = 0; i < stop; ++i) {
        if (text_[static_cast<size_t>(i)] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    report_print_problem("%s: the XML does not parse before line %d, column %d (an attribute without "
                         "'=' or a value): that tag is skipped.\n",
                         file_name_.c_str(), line, column);
}

const XmlBlock* MV_XMLReader::next_block() {
    if (!loaded_ || at_end()) return nullptr;
    if (!tokenizer_.scan()) return nullptr;

    char* token = tokenizer_.token();
    int32_t n = tokenizer_.token_length();
    block_.name = nullptr;
    block_.count = 0;
    block_.end = 0;
    block_.closing = 0;
    if (n == 0 || token[0] != '<') {
        block_.count = 1;
        block_.attribute_names[0] = kTextName;
        block_.attribute_values[0] = token;
        return &block_;
    }
    return parse_tag(token, n);
}

// Cuts a tag token in place into the element name and its attribute pairs. The
// token ends with its zero byte at `n`; every cut writes a zero inside it.
const XmlBlock* MV_XMLReader::parse_tag(char* token, int32_t n) {
    XmlBlock& block = block_;
    int32_t at = 1;
    if (at < n && token[at] == '/') {
        ++at;
        block.end = 1;
        block.closing = 1;
    }
    const int32_t name_start = at;
    for (;; ++at) {  // a zero byte before the token's end is part of the name
        while (!kNameStops[static_cast<unsigned char>(token[at])]) ++at;
        if (at >= n || token[at] != '\0') break;
    }
    block.name = token + name_start;
    if (at == n || token[at] == '>') {
        if (at - 1 >= name_start && token[at - 1] == '/') {
            block.end = 1;
            token[at - 1] = '\0';
        } else {
            token[at] = '\0';
        }
        return &block;
    }
    token[at++] = '\0';

    const bool backslash = tokenizer_.token_has_backslash();
    const bool last_token = at_end();  // a tag with pairs cannot be the text's last token
    for (;;) {
        if (last_token) return nullptr;
        const int32_t equals = find_in_token(token, at, n, '=');
        if (equals >= n) {
            report_print_problem("MV_XMLReader Parsing Error1 at %d/%d\n", cursor(), length_);
            report_where_parsing_stopped();
            return nullptr;
        }
        const char* pair_name = token + at;
        token[equals] = '\0';

        const int32_t value_at = equals + 1;
        int32_t value_start = value_at;
        int32_t value_end;
        int32_t end;
        const int32_t quote =
            token[value_at] == '"' ? closing_quote(token, value_at, n, backslash) : n;
        if (quote < n && ends_value(token, quote + 1, n)) {
            // The usual "value": the walk below would end right after the closing quote.
            end = quote + 1;
            value_start = value_at + 1;
            value_end = quote;
        } else {
            end = value_end_of(token, value_at, n, backslash);
            if (token[value_start] == '"') ++value_start;
            value_end = end;
            if (value_end - 1 >= value_start && token[value_end - 1] == '"') --value_end;
        }
        const char end_char = token[end];  // the zero byte at the token's end
        if (end_char == '/') block.end = 1;
        token[end] = '\0';
        token[value_end] = '\0';
        if (backslash) unescape(token + value_start, value_end - value_start);

        if (block.count < kXmlAttributeLimit) {
            block.attribute_names[block.count] = pair_name;
            block.attribute_values[block.count] = token + value_start;
            if (++block.count == kXmlAttributeLimit)
                report_popup(MV_LEVEL_WARNING,
                             "Too many blocks (%d limit) in object '%s' in xml '%s'.\n",
                             kXmlAttributeLimit, block.name, file_name_.c_str());
        }

        if (end_char != ' ') return &block;
        at = end + 1;
    }
}

}  // namespace mirvo::data
