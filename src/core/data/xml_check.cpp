// The shape check: one pass over the text with a stack of open tags.
#include "data/xml_check.h"

#include <string>
#include <vector>

namespace mirvo::data {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// Bytes from 0x80 up count as name characters, so UTF-8 names pass as they are without being
// decoded.
bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.' || c == ':' || static_cast<unsigned char>(c) >= 0x80;
}

// Makes one forward pass and stops at the first problem; open_ is the stack of tags still open,
// innermost last.
class Scanner {
  public:
    explicit Scanner(std::string_view text) : text_(text) {}

    // The markup prefixes are tried longest first, because "<!" also begins comments and CDATA;
    // tried earlier, it would end a comment at its first '>'.
    std::optional<XmlProblem> run() {
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c != '<') {
                // Outside markup, every byte is skipped except '&', which must begin something
                // entity() accepts.
                if (c == '&' && !entity()) return problem("'&' that starts no entity (write &amp; for '&')");
                advance();
                continue;
            }
            if (starts("<?")) {
                if (!skip_past("?>")) return problem("'<?' is never closed by '?>'");
            } else if (starts("<!--")) {
                if (!skip_past("-->")) return problem("a comment is never closed by '-->'");
            } else if (starts("<![CDATA[")) {
                if (!skip_past("]]>")) return problem("a CDATA section is never closed by ']]>'");
            } else if (starts("<!")) {
                if (!skip_past(">")) return problem("'<!' is never closed by '>'");
            } else if (starts("</")) {
                if (auto found = closing_tag()) return found;
            } else if (auto found = opening_tag()) {
                return found;
            }
        }
        if (!open_.empty()) {
            const Open& last = open_.back();
            return XmlProblem{last.line, last.column,
                              "<" + last.name + "> is never closed (the file ends inside it)"};
        }
        return std::nullopt;
    }

  private:
    struct Open {
        std::string name;
        int line;
        int column;
    };

    // substr clamps at the text's end, so near the end a shorter slice compares unequal rather
    // than reading past the text.
    bool starts(std::string_view part) const { return text_.substr(at_, part.size()) == part; }

    // line_ and column_ stay in step with at_ only when every move goes through here. Columns
    // count bytes, so a two-byte UTF-8 letter adds 2.
    void advance() {
        if (text_[at_] == '\n') {
            ++line_;
            column_ = 1;
        } else {
            ++column_;
        }
        ++at_;
    }

    // On failure at_ is left at the text's end, so the problem is placed there. The delimiter is
    // stepped over through advance, so any newline in it is counted.
    bool skip_past(std::string_view end) {
        while (at_ < text_.size() && !starts(end)) advance();
        if (at_ >= text_.size()) return false;
        for (size_t i = 0; i < end.size(); ++i) advance();
        return true;
    }

    // Accepts '&', then 1 to 11 name characters or '#', then ';'. For "&amp;" the loop stops at
    // at_+4 on ';'. "&;" fails because the name is empty, and "&foo;" passes because the name is
    // not looked up.
    bool entity() const {
        size_t i = at_ + 1;
        while (i < text_.size() && i - at_ < 12 && (is_name_char(text_[i]) || text_[i] == '#')) ++i;
        return i > at_ + 1 && i < text_.size() && text_[i] == ';';
    }

    XmlProblem problem(std::string message) const { return {line_, column_, std::move(message)}; }

    // May return an empty string when the byte at at_ is no name character.
    std::string name() {
        std::string read;
        while (at_ < text_.size() && is_name_char(text_[at_])) {
            read += text_[at_];
            advance();
        }
        return read;
    }

    void skip_blanks() {
        while (at_ < text_.size() && is_blank(text_[at_])) advance();
    }

    // Called with at_ on "</". The position kept is that of the name, and the top tag is popped
    // before the names are compared, so a mismatch names both tags.
    std::optional<XmlProblem> closing_tag() {
        advance();
        advance();
        const int line = line_, column = column_;
        const std::string closing = name();
        skip_blanks();
        if (at_ >= text_.size() || text_[at_] != '>') return problem("'</" + closing + "' is not closed by '>'");
        advance();
        if (open_.empty()) return XmlProblem{line, column, "</" + closing + "> closes no open tag"};
        const Open opened = open_.back();
        open_.pop_back();
        if (opened.name != closing)
            return XmlProblem{line, column,
                              "mismatched tag: </" + closing + "> closes <" + opened.name + "> opened at line " +
                                  std::to_string(opened.line) + ", column " + std::to_string(opened.column)};
        return std::nullopt;
    }

    // Called with at_ on '<', which is the position reported for the tag. Attributes are checked
    // only for shape: name, '=', quoted value, and no repeated name.
    std::optional<XmlProblem> opening_tag() {
        const int line = line_, column = column_;
        advance();
        const std::string tag = name();
        if (tag.empty()) return XmlProblem{line, column, "'<' that starts no tag (write &lt; for '<')"};
        std::vector<std::string> attributes;
        for (;;) {
            // blank records whether white space came before this point, so "<a b='1'c='2'>" is
            // rejected at 'c'.
            const bool blank = at_ < text_.size() && is_blank(text_[at_]);
            skip_blanks();
            if (at_ >= text_.size()) return XmlProblem{line, column, "<" + tag + " is not closed by '>'"};
            if (starts("/>")) {
                advance();
                advance();
                return std::nullopt;
            }
            if (text_[at_] == '>') {
                advance();
                // Only a plain '>' opens a tag; "/>" closes it at once and pushes nothing.
                open_.push_back({tag, line, column});
                return std::nullopt;
            }
            if (!blank)
                return problem("a blank, '/>' or '>' must follow an attribute's value in <" + tag +
                               "> (is a quote missing?)");
            const int attribute_line = line_, attribute_column = column_;
            const std::string attribute = name();
            if (attribute.empty()) return problem("a character that starts no attribute in <" + tag + ">");
            // Compares names exactly, so "A" and "a" are not duplicates.
            for (const std::string& seen : attributes)
                if (seen == attribute)
                    return XmlProblem{attribute_line, attribute_column,
                                      "duplicate attribute " + attribute + " in <" + tag + ">"};
            attributes.push_back(attribute);
            skip_blanks();
            if (at_ >= text_.size() || text_[at_] != '=')
                return problem("attribute " + attribute + " of <" + tag + "> has no '=' and value");
            advance();
            skip_blanks();
            if (at_ >= text_.size() || (text_[at_] != '"' && text_[at_] != '\''))
                return problem("the value of " + attribute + " in <" + tag + "> is not in quotes");
            const char quote = text_[at_];
            const int value_line = line_, value_column = column_;
            advance();
            while (at_ < text_.size() && text_[at_] != quote) {
                // A '<' inside a value is taken as a missing closing quote. Without this the value
                // would run on to some far quote and the problem would be reported there.
                if (text_[at_] == '<')
                    return XmlProblem{value_line, value_column,
                                      "the value of " + attribute + " in <" + tag +
                                          "> runs into the next tag: its closing quote is missing"};
                advance();
            }
            if (at_ >= text_.size())
                return XmlProblem{value_line, value_column,
                                  "the value of " + attribute + " in <" + tag + "> has no closing quote"};
            advance();
        }
    }

    std::string_view text_;
    size_t at_ = 0;
    int line_ = 1;
    int column_ = 1;
    std::vector<Open> open_;
};

}  // namespace

std::optional<XmlProblem> find_xml_problem(std::string_view text) {
    // A UTF-8 byte-order mark is no fault.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return Scanner(text).run();
}

}  // namespace mirvo::data
