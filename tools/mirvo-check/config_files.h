// prog.xml and developer.xml as the checker reads them: with the engine's own reader,
// a fault in the XML said with its line and column, then the variant the engine
// would choose.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mirvo_check {

// A node of an array file: its id and its attributes.
struct Node {
    std::string id;
    std::map<std::string, std::string> keys;
    const std::string* get(const std::string& key) const {
        auto found = keys.find(key);
        return found == keys.end() ? nullptr : &found->second;
    }
};

struct ArrayFile {
    std::map<std::string, std::vector<Node>> arrays;  // by array id
    const Node* find(const std::string& array, const std::string& id) const;
    std::vector<std::string> ids(const std::string& array) const;
};

struct ParseError {
    int line = 0;
    int column = 0;
    std::string message;
};

// Reads an array file as the engine's own reader does: `file` is what the engine
// sees, `problem` the first place where the XML is not well-formed (the engine reads
// on past it), `error` when the engine cannot read the file at all.
struct ParsedFile {
    std::optional<ArrayFile> file;
    std::optional<ParseError> problem;
    std::optional<ParseError> error;
};
ParsedFile parse_array_file(const std::string& path);

// The variant the engine takes: the DEVELOPER node's force_variant when set, else
// "LINUX/LARGE", then "LINUX".
struct VariantChoice {
    const Node* node = nullptr;
    std::vector<std::string> tried;  // the ids looked for, in order
    std::string reason;              // why these ids
};
VariantChoice choose_variant(const ArrayFile& prog, const Node* developer);

// The back-end libraries a variant names, with the engine's defaults for the ones
// it leaves out; names as the engine forms them ("ri_soft" becomes "ri_soft.dll").
struct BackEndName {
    std::string kind;     // "renderer", "input", "sound"
    std::string name;     // as the engine asks for it; empty: none
    bool defaulted = false;
};
std::vector<BackEndName> back_end_names(const Node& variant, bool developer_mode);
bool developer_mode_of(const Node* developer);

// "name.dll" as the host loads it: "name.so".
std::string host_library_name(const std::string& name);

}  // namespace mirvo_check
