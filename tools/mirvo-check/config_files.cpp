// Strict reading of the configuration files with expat, and the variant choice.
#include "config_files.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "data/data_messages.h"
#include "data/dataman_loader.h"
#include "data/xml_check.h"
#include "host/host.h"

namespace mirvo_check {

// A linear search of that array's nodes: when ids repeat, the first node wins, and an unknown
// array gives null just as an unknown id does.
const Node* ArrayFile::find(const std::string& array, const std::string& id) const {
    auto found = arrays.find(array);
    if (found == arrays.end()) return nullptr;
    for (const Node& node : found->second)
        if (node.id == id) return &node;
    return nullptr;
}

// Ids come in file order with duplicates kept; an unknown array gives an empty list.
std::vector<std::string> ArrayFile::ids(const std::string& array) const {
    std::vector<std::string> result;
    auto found = arrays.find(array);
    if (found != arrays.end())
        for (const Node& node : found->second) result.push_back(node.id);
    return result;
}

ParsedFile parse_array_file(const std::string& path) {
    ParsedFile result;
    std::ifstream in(path, std::ios::binary);
    // An unreadable file has no position, so line and column stay 0 and nothing else is tried.
    if (!in) {
        result.error = ParseError{0, 0, "cannot be read"};
        return result;
    }
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();

    // Where the XML is not well-formed, said as the engine says it; then the file as
    // the engine's own reader reads it, fault or not, so the verdict is the engine's.
    if (auto problem = mirvo::data::find_xml_problem(text))
        result.problem = ParseError{problem->line, problem->column, problem->message};
    // The sink is set only around this one load and cleared right after, because its lambda holds
    // a reference to the local `messages` vector.
    std::vector<std::string> messages;
    mirvo::data::set_data_message_sink(
        [&](const mirvo::data::DataMessage& message) { messages.push_back(message.text); });
    const auto file = mirvo::data::load_dataman_buffer(path.c_str(), text.data(), text.size());
    mirvo::data::set_data_message_sink({});
    if (file == nullptr || !file->loaded) {
        // For example, two engine messages give "the engine cannot read it: first: second".
        std::string why = "the engine cannot read it";
        for (const std::string& message : messages) why += ": " + message;
        result.error = ParseError{0, 0, why};
        return result;
    }
    ArrayFile read;
    for (const mirvo::data::DatamanArray& array : file->arrays) {
        // An array without an id is stored under "", and arrays with the same id are merged into
        // one list.
        auto& nodes = read.arrays[array.id != nullptr ? array.id : ""];
        for (const mirvo::data::DatamanNode& node : array.nodes) {
            Node copy;
            if (node.id != nullptr) copy.id = node.id;
            // When a parameter name repeats within a node, only its first value is kept; a null
            // value is stored as "".
            for (const mirvo::data::DatamanParam& parameter : node.parameters)
                if (parameter.name != nullptr && copy.keys.count(parameter.name) == 0)
                    copy.keys[parameter.name] = parameter.value != nullptr ? parameter.value : "";
            nodes.push_back(std::move(copy));
        }
    }
    result.file = std::move(read);
    return result;
}

VariantChoice choose_variant(const ArrayFile& prog, const Node* developer) {
    VariantChoice choice;
    const std::string* forced = developer != nullptr ? developer->get("force_variant") : nullptr;
    // An empty force_variant counts as unset, so the platform ids are tried instead.
    if (forced != nullptr && !forced->empty()) {
        choice.tried = {*forced};
        choice.reason = "force_variant of the DEVELOPER node names it";
    } else {
        choice.tried = {"LINUX/LARGE", "LINUX"};
        choice.reason = "this platform is LINUX with size class LARGE";
    }
    for (const std::string& id : choice.tried)
        if ((choice.node = prog.find("VARIANTS", id)) != nullptr) break;
    return choice;
}

namespace {

bool boolean_of(const std::string& value) {
    // Only the first character counts: "1", "true" and "True" give true; "yes", "0" and "" give
    // false.
    return !value.empty() && (value[0] == '1' || value[0] == 't' || value[0] == 'T');
}

// The name the engine asks the host for: ".dll" added unless the value has it.
std::string engine_library_name(const std::string& value) {
    // The suffix is found anywhere in the value, not only at its end: "ri_soft" becomes
    // "ri_soft.dll", while "ri_soft.dll" is returned unchanged.
    if (value.find(".dll") != std::string::npos) return value;
    return value + ".dll";
}

}  // namespace

// The defaults are the Linux engine's own, in and out of developer mode alike.
std::vector<BackEndName> back_end_names(const Node& variant, bool /*developer_mode*/) {
    // The result always holds a renderer and a sound entry, with input only when it is named and
    // not empty, so it has two or three entries, in that order.
    std::vector<BackEndName> names;
    if (const std::string* v = variant.get("renderer_implementation"))
        names.push_back({"renderer", engine_library_name(*v), false});
    else
        names.push_back({"renderer", "ri_soft.dll", true});
    if (const std::string* v = variant.get("input_implementations"); v != nullptr && !v->empty())
        names.push_back({"input", engine_library_name(*v), false});
    // A sound_implementation that is present but empty gives an empty name, meaning no sound. This
    // differs from leaving it out, which takes the default.
    if (const std::string* v = variant.get("sound_implementation"))
        names.push_back({"sound", v->empty() ? "" : engine_library_name(*v), false});
    else
        names.push_back({"sound", "si_sdl.dll", true});
    return names;
}

bool developer_mode_of(const Node* developer) {
    const std::string* v = developer != nullptr ? developer->get("developer_mode") : nullptr;
    // A null developer node or a missing key gives false.
    return v != nullptr && boolean_of(*v);
}

std::string host_library_name(const std::string& name) { return mirvo::host::library_file_name(name); }

}  // namespace mirvo_check
