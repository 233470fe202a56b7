// Strict reading of the configuration files with expat, and the variant choice.
#include "config_files.h"

#include <expat.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace mirvo_check {

const Node* ArrayFile::find(const std::string& array, const std::string& id) const {
    auto found = arrays.find(array);
    if (found == arrays.end()) return nullptr;
    for (const Node& node : found->second)
        if (node.id == id) return &node;
    return nullptr;
}

std::vector<std::string> ArrayFile::ids(const std::string& array) const {
    std::vector<std::string> result;
    auto found = arrays.find(array);
    if (found != arrays.end())
        for (const Node& node : found->second) result.push_back(node.id);
    return result;
}

namespace {

struct Reading {
    ArrayFile file;
    std::string array;  // the array being read; empty outside one
};

void XMLCALL start_element(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& reading = *static_cast<Reading*>(data);
    Node node;
    for (int i = 0; attributes[i] != nullptr; i += 2) node.keys[attributes[i]] = attributes[i + 1];
    const std::string* id = node.get("id");
    if (std::strcmp(name, "array") == 0) {
        reading.array = id != nullptr ? *id : "";
        reading.file.arrays[reading.array];
    } else if (std::strcmp(name, "node") == 0 && !reading.array.empty()) {
        if (id != nullptr) node.id = *id;
        reading.file.arrays[reading.array].push_back(std::move(node));
    }
}

void XMLCALL end_element(void* data, const XML_Char* name) {
    if (std::strcmp(name, "array") == 0) static_cast<Reading*>(data)->array.clear();
}

}  // namespace

ParsedFile parse_array_file(const std::string& path) {
    ParsedFile result;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        result.error = ParseError{0, 0, "cannot be read"};
        return result;
    }
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();

    Reading reading;
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &reading);
    XML_SetElementHandler(parser, start_element, end_element);
    if (XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_ERROR) {
        result.error = ParseError{static_cast<int>(XML_GetCurrentLineNumber(parser)),
                                  static_cast<int>(XML_GetCurrentColumnNumber(parser)) + 1,
                                  XML_ErrorString(XML_GetErrorCode(parser))};
    } else {
        result.file = std::move(reading.file);
    }
    XML_ParserFree(parser);
    return result;
}

VariantChoice choose_variant(const ArrayFile& prog, const Node* developer) {
    VariantChoice choice;
    const std::string* forced = developer != nullptr ? developer->get("force_variant") : nullptr;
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
    return !value.empty() && (value[0] == '1' || value[0] == 't' || value[0] == 'T');
}

std::string engine_library_name(const std::string& value) {
    if (value.find(".dll") != std::string::npos) return value;
    return value + ".dll";
}

}  // namespace

// The defaults are the Linux engine's own, in and out of developer mode alike.
std::vector<BackEndName> back_end_names(const Node& variant, bool /*developer_mode*/) {
    std::vector<BackEndName> names;
    if (const std::string* v = variant.get("renderer_implementation"))
        names.push_back({"renderer", engine_library_name(*v), false});
    else
        names.push_back({"renderer", "ri_soft.dll", true});
    if (const std::string* v = variant.get("input_implementations"); v != nullptr && !v->empty())
        names.push_back({"input", engine_library_name(*v), false});
    if (const std::string* v = variant.get("sound_implementation"))
        names.push_back({"sound", v->empty() ? "" : engine_library_name(*v), false});
    else
        names.push_back({"sound", "si_sdl.dll", true});
    return names;
}

bool developer_mode_of(const Node* developer) {
    const std::string* v = developer != nullptr ? developer->get("developer_mode") : nullptr;
    return v != nullptr && boolean_of(*v);
}

std::string host_library_name(const std::string& name) {
    const std::string dll = ".dll";
    if (name.size() >= dll.size() && name.compare(name.size() - dll.size(), dll.size(), dll) == 0)
        return name.substr(0, name.size() - dll.size()) + ".so";
    return name;
}

}  // namespace mirvo_check
