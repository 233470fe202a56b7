// The XML tokenizer, twice: scan_bytewise applies the rules one byte at a time;
// scan copies the stretches of bytes that those rules would store (or drop)
// unchanged and handles every other byte as scan_bytewise does. Both must give the
// same tokens and reports; the fuzz target compares them.
#include "data/xml_tokenizer.h"

#include <array>
#include <cstring>

#include "data/byte_search.h"
#include "data/data_messages.h"
#include "mirvo/levels.h"

namespace mirvo::data {

namespace {

using ByteTable = std::array<bool, 256>;

// Bytes that end a run of text: tags, stray '>', quotes. The zero byte ends every
// run too, so that the scans can rely on the zero after the text.
constexpr ByteTable make_text_stops() {
    ByteTable table{};
    for (unsigned char c : {'\0', '<', '>', '"'}) table[c] = true;
    return table;
}

// Bytes with a rule of their own inside a tag.
constexpr ByteTable make_tag_stops() {
    ByteTable table{};
    for (unsigned char c : {'\0', '<', '>', '"', '=', '-', ' ', '\t', '\r', '\n', '\\'})
        table[c] = true;
    return table;
}

// Bytes that end a quoted stretch; backslashes are noted for the unescaping.
constexpr ByteTable make_quoted_stops() {
    ByteTable table{};
    for (unsigned char c : {'\0', '"', '\\'}) table[c] = true;
    return table;
}

constexpr ByteTable make_space_bytes() {
    ByteTable table{};
    for (unsigned char c : {' ', '\t', '\r', '\n'}) table[c] = true;
    return table;
}

constexpr ByteTable kSpaceBytes = make_space_bytes();
constexpr ByteTable kTextStops = make_text_stops();
constexpr ByteTable kTagStops = make_tag_stops();
constexpr ByteTable kQuotedStops = make_quoted_stops();

bool is_blank(const char* token, int32_t length) {
    for (int32_t i = 0; i < length; ++i) {
        char c = token[i];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
    }
    return true;
}

bool ends_in_comment_opening(const char* token, int32_t length) {
    return length > 3 && token[length - 1] == '-' &&
           std::memcmp(token + length - 4, "<!--", 4) == 0;
}

// Index of the first stop byte at or after `from`; the zero after the text stops it.
int32_t run_end(const unsigned char* text, int32_t from, const ByteTable& stops) {
    while (!stops[text[from]]) ++from;
    return from;
}

// The stop bytes of the text and quoted states, tested in a whole word.
struct TextWordStops {
    static uint64_t mask(uint64_t word) {
        return bytes_equal(word, '<') | bytes_equal(word, '>') | bytes_equal(word, '"') |
               zero_bytes(word);
    }
};
struct QuotedWordStops {
    static uint64_t mask(uint64_t word) {
        return bytes_equal(word, '"') | bytes_equal(word, '\\') | zero_bytes(word);
    }
};

// Copies bytes until a stop byte or until `room` bytes are copied; returns the count.
// Whole words are read only within the `available` bytes of text and written only
// within `room`.
template <typename WordStops>
inline int32_t copy_run(const unsigned char* from, char* to, int32_t room, int32_t available,
                        const ByteTable& stops) {
    int32_t copied = 0;
    if constexpr (kWordSearch) {
        const int32_t limit = room < available ? room : available;
        while (copied + 8 <= limit) {
            uint64_t word = load_word(from + copied);
            store_word(to + copied, word);
            uint64_t mask = WordStops::mask(word);
            if (mask != 0) return copied + first_flagged(mask);
            copied += 8;
        }
    }
    while (copied < room && !stops[from[copied]]) {
        to[copied] = static_cast<char>(from[copied]);
        ++copied;
    }
    return copied;
}

}  // namespace

XmlTokenizer::XmlTokenizer() : token_(new char[kXmlTokenBufferSize + kXmlTokenSlack]()) {}

void XmlTokenizer::reset(const char* text, int32_t length, const char* file_name) {
    text_ = reinterpret_cast<const unsigned char*>(text);
    length_ = length;
    cursor_ = 0;
    file_name_ = file_name != nullptr ? file_name : "";
    token_[0] = '\0';
    token_length_ = 0;
    reports_left_ = kXmlReportLimit;
    counted_to_ = counted_lines_ = 0;
}

void XmlTokenizer::report(const char* error, unsigned char shown, int32_t cursor) {
    if (reports_left_ <= 0) return;
    --reports_left_;
    // Reports come in text order, so the count goes on from the last report; only a
    // report behind it counts again from the start.
    if (cursor < counted_to_) counted_to_ = counted_lines_ = 0;
    for (int32_t i = counted_to_; i < cursor; ++i) counted_lines_ += text_[i] == '\n';
    counted_to_ = cursor;
    const int32_t line = counted_lines_;
    const char* excerpt = reinterpret_cast<const char*>(text_) + (cursor > 0 ? cursor - 1 : 0);
    static constexpr char kFormat[] =
        "Parsing error (%s) around line %d in MV_XML '%s'. Unexpected character '%c' (%x) at:\n"
        "'%.254s'\n";
    if (core_table_exists())
        report_popup(MV_LEVEL_WARNING, kFormat, error, line, file_name_, shown, shown, excerpt);
    else
        report_standard_output(kFormat, error, line, file_name_, shown, shown, excerpt);
}

// Skips a comment whose opening "<!--" is the end of the token; `cursor` is just past
// the byte that followed the opening; returns the cursor after the comment. Every run
// of three bytes is looked at, from the opening's last '-' on, so "<!--->" is already
// a whole comment.
int32_t XmlTokenizer::skip_comment(int32_t cursor) {
    const unsigned char* text = text_;
    for (int32_t i = cursor - 2;; ++i) {
        if (i + 3 > length_) {
            report("Comment block not ended properly.", ' ', length_);
            return length_;
        }
        if (text[i] == '-') {
            if (text[i + 1] == '-' && text[i + 2] == '>') return i + 3;
        } else if (text[i] == '<' && text[i + 1] == '!' && text[i + 2] == '-') {
            report("New comment block start within a comment block.", '<', i + 1);
        }
    }
}

// The rules inside a tag for a byte other than a quote; true when the byte ends the
// tag. Inlined, so that the counts it updates can stay in registers.
[[gnu::always_inline]] inline bool XmlTokenizer::tag_byte(unsigned char c, int32_t& n,
                                                          int32_t& cursor, bool& backslash) {
    char* token = token_.get();
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    if (c == ' ' && (n == 0 || token[n - 1] == ' ' || token[n - 1] == '<' || token[n - 1] == '='))
        return false;
    if (n > 0 && token[n - 1] == '<') {
        if (c == '<') report("not expecting another '<'", '<', cursor);
        if (c == '>') report("not expecting '<' yet", '>', cursor);
    }
    if (c == '>') {
        if (n > 1 && token[n - 2] == ' ' && token[n - 1] == '/') {
            token[n - 2] = '/';
            token[n - 1] = '>';
            return true;
        }
        if (n > 0 && token[n - 1] == ' ') {
            token[n - 1] = '>';
            return true;
        }
    }
    if (ends_in_comment_opening(token, n)) {
        cursor = skip_comment(cursor);
        n -= 4;
        return false;
    }
    if (c == '=' && n > 0 && token[n - 1] == ' ') --n;
    if (n < kXmlTokenMaxLength)
        token[n++] = static_cast<char>(c);
    else
        dropped_ = true;
    if (c == '\\') backslash = true;
    // A '>' ends the tag even when the buffer is full and the byte was dropped.
    return c == '>';
}

// The rules one byte at a time, as plainly as they are stated.
bool XmlTokenizer::scan_bytewise() {
    const unsigned char* text = text_;
    const int32_t length = length_;
    char* token = token_.get();
    int32_t cursor = cursor_;
    int32_t n = 0;
    bool quoted = false;
    bool in_tag = false;
    bool overrun_reported = false;
    bool backslash = false;
    dropped_ = false;

    auto finish = [&](bool complete) {
        if (dropped_ && !overrun_reported) report("buffer overrun", ' ', cursor);
        token[n] = '\0';
        token_length_ = n;
        token_has_backslash_ = backslash;
        cursor_ = cursor;
        return complete;
    };

    while (cursor < length) {
        unsigned char c = text[cursor++];

        if (quoted) {
            int32_t at = n;
            if (n < kXmlTokenMaxLength)
                token[n++] = static_cast<char>(c);
            else
                dropped_ = true;
            if (c == '\\') backslash = true;
            if (c == '"' && !quote_is_escaped(token, at)) quoted = false;
            continue;
        }
        if (c == '"') {
            if (n < kXmlTokenMaxLength)
                token[n++] = '"';
            else
                dropped_ = true;
            quoted = true;
            continue;
        }

        if (!in_tag) {
            if (c == '<') {
                if (!is_blank(token, n)) {
                    --cursor;  // the '<' starts the next token
                    return finish(true);
                }
                token[0] = '<';
                n = 1;
                in_tag = true;
                continue;
            }
            if (c == '>') report("not expecting '>'", '>', cursor);
            if (n < kXmlTokenMaxLength) {
                token[n++] = static_cast<char>(c);
            } else if (!overrun_reported) {
                overrun_reported = true;
                report("buffer overrun", ' ', cursor);
            }
            continue;
        }

        if (tag_byte(c, n, cursor, backslash)) return finish(true);
    }
    return finish(false);
}

// The same rules with one loop for each state (text, tag, quoted) that copies whole
// stretches of bytes without a rule of their own.
bool XmlTokenizer::scan() {
    const unsigned char* const text = text_;
    const int32_t length = length_;
    char* const token = token_.get();
    int32_t cursor = cursor_;
    int32_t n = 0;
    bool overrun_reported = false;
    bool backslash = false;
    bool quote_in_tag = false;  // the state a quoted stretch returns to
    unsigned char c;
    dropped_ = false;

    auto finish = [&](bool complete) {
        if (dropped_ && !overrun_reported) report("buffer overrun", ' ', cursor);
        token[n] = '\0';
        token_length_ = n;
        token_has_backslash_ = backslash;
        cursor_ = cursor;
        return complete;
    };
    // Stores a byte the rules keep, or notes that the full buffer dropped it.
    auto store = [&](char byte) {
        if (n < kXmlTokenMaxLength)
            token[n++] = byte;
        else
            dropped_ = true;
    };

    // The usual start: white space (kept, in case text follows), then a tag.
    while (n < kXmlTokenMaxLength && kSpaceBytes[text[cursor]])
        token[n++] = static_cast<char>(text[cursor++]);
    if (text[cursor] == '<' && cursor < length) {
        ++cursor;
        token[0] = '<';
        n = 1;
        goto tag_state;
    }

text_state:
    for (;;) {
        int32_t room = kXmlTokenMaxLength - n;
        int32_t copied =
            copy_run<TextWordStops>(text + cursor, token + n, room, length - cursor, kTextStops);
        n += copied;
        cursor += copied;
        if (copied == room && !kTextStops[text[cursor]]) {
            if (!overrun_reported) {
                overrun_reported = true;
                report("buffer overrun", ' ', cursor + 1);
            }
            cursor = run_end(text, cursor, kTextStops);
        }
        if (cursor >= length) return finish(false);
        c = text[cursor++];
        if (c == '<') {
            if (!is_blank(token, n)) {
                --cursor;  // the '<' starts the next token
                return finish(true);
            }
            token[0] = '<';
            n = 1;
            goto tag_state;
        }
        if (c == '"') {
            store('"');
            quote_in_tag = false;
            goto quoted_state;
        }
        if (c == '>') report("not expecting '>'", '>', cursor);
        if (n < kXmlTokenMaxLength) {
            token[n++] = static_cast<char>(c);
        } else if (!overrun_reported) {
            overrun_reported = true;
            report("buffer overrun", ' ', cursor);
        }
    }

    // The token ends in "<!--": the next byte meets the full rules, which open the
    // comment, before any stretch is copied.
tag_after_comment_opening:
    if (cursor >= length) return finish(false);
    c = text[cursor++];
    if (c == '"') {
        store('"');
        quote_in_tag = true;
        goto quoted_state;
    }
    if (tag_byte(c, n, cursor, backslash)) return finish(true);

tag_state:
    for (;;) {
        {
            const int32_t room = kXmlTokenMaxLength - n;
            int32_t copied = 0;
            while (copied < room && !kTagStops[text[cursor + copied]]) {
                token[n + copied] = static_cast<char>(text[cursor + copied]);
                ++copied;
            }
            n += copied;
            cursor += copied;
            if (copied == room && !kTagStops[text[cursor]]) {
                dropped_ = true;
                cursor = run_end(text, cursor, kTagStops);
            }
        }
        if (cursor >= length) return finish(false);
        c = text[cursor++];
        // Quotes, and spaces and '=' between pairs, take a short way; after a '-' (a
        // comment may be opening) and for every other byte the full rules apply.
        switch (c) {
            case '"':
                store('"');
                quote_in_tag = true;
                goto quoted_state;
            case ' ': {
                if (n == 0) continue;
                const char last = token[n - 1];
                if (last == '-') break;
                if (last != ' ' && last != '<' && last != '=') store(' ');
                continue;
            }
            case '=': {
                const char last = n > 0 ? token[n - 1] : '\0';
                if (last == '-') break;
                if (last == ' ') --n;
                store('=');
                if (cursor < length && text[cursor] == '"') {  // the usual opening of a value
                    ++cursor;
                    store('"');
                    quote_in_tag = true;
                    goto quoted_state;
                }
                continue;
            }
            default:
                break;
        }
        if (tag_byte(c, n, cursor, backslash)) return finish(true);
        if (c == '-' && ends_in_comment_opening(token, n)) goto tag_after_comment_opening;
    }

quoted_state:
    for (;;) {
        {
            const int32_t room = kXmlTokenMaxLength - n;
            int32_t copied = copy_run<QuotedWordStops>(text + cursor, token + n, room,
                                                       length - cursor, kQuotedStops);
            n += copied;
            cursor += copied;
            if (copied == room && !kQuotedStops[text[cursor]]) {
                dropped_ = true;
                cursor = run_end(text, cursor, kQuotedStops);
            }
        }
        if (cursor >= length) return finish(false);
        c = text[cursor++];
        int32_t at = n;
        store(static_cast<char>(c));
        if (c == '\\') backslash = true;
        if (c == '"' && !quote_is_escaped(token, at)) {
            if (!quote_in_tag) goto text_state;
            // Only with a full buffer, where the quote itself was dropped.
            if (ends_in_comment_opening(token, n)) goto tag_after_comment_opening;
            // The usual space between pairs, handled as the tag loop would.
            if (cursor < length && text[cursor] == ' ' && token[n - 1] != '-') {
                const char last = token[n - 1];
                ++cursor;
                if (last != ' ' && last != '<' && last != '=') store(' ');
            }
            goto tag_state;
        }
    }
}

}  // namespace mirvo::data
