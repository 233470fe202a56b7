// Dataman's file list and its lookups. Every lookup is a linear scan: the files are
// small (configuration, glyph lists, manifests).
#include "data/dataman.h"

#include <cstring>
#include <memory>
#include <mutex>

#include "data/dataman_loader.h"
#include "data/text_compare.h"

namespace mirvo::data {

namespace {

// The files in load order. The lock keeps the list whole when program threads load
// files (font generation) while the main thread does; recursive, in case a loader
// ever asks for another file.
struct DatamanList {
    std::recursive_mutex lock;
    // Files are held by unique_ptr, so pointers handed out stay valid when the vector grows; only
    // reset_dataman_files frees them.
    std::vector<std::unique_ptr<DatamanFile>> files;
};

DatamanList& dataman_list() {
    static DatamanList* list = new DatamanList;  // never destroyed: texts live to the end
    return *list;
}

// A null id never matches, so name searches pass over nodes and arrays that have no id.
bool same_id(const char* id, const char* wanted) {
    return id != nullptr && std::strcmp(id, wanted) == 0;
}

}  // namespace

const DatamanFile* GetDatamanFile(const char* name) {
    // A null name is looked up as the empty name, which then fails the loader's length check and
    // stays an empty file.
    const char* wanted = name != nullptr ? name : "";
    DatamanList& list = dataman_list();
    std::lock_guard<std::recursive_mutex> guard(list.lock);
    // The lock is also held through loading, so two threads asking for the same new name at once
    // load it once and get the same record.
    for (const auto& file : list.files)
        if (equals_ignoring_case(file->name.c_str(), wanted)) return file.get();

    auto file = std::make_unique<DatamanFile>();
    file->name = wanted;
    // The record is kept whether or not loading worked, so a missing or refused file is not read
    // again.
    load_dataman_file(*file);
    if (list.files.empty()) list.files.reserve(32);
    list.files.push_back(std::move(file));
    return list.files.back().get();
}

void reset_dataman_files() {
    DatamanList& list = dataman_list();
    std::lock_guard<std::recursive_mutex> guard(list.lock);
    list.files.clear();
}

const DatamanArray* FindArray(const DatamanFile* file, const char* id) {
    if (file == nullptr) return nullptr;
    for (const DatamanArray& array : file->arrays)
        if (id == nullptr ? array.id == nullptr : same_id(array.id, id)) return &array;
    return nullptr;
}

int32_t GetItemCount(const DatamanFile* file) {
    return file != nullptr ? static_cast<int32_t>(file->arrays.size()) : 0;
}

int32_t GetItemCount(const DatamanArray* array) {
    return array != nullptr ? static_cast<int32_t>(array->nodes.size()) : 0;
}

const DatamanArray* GetItem(const DatamanFile* file, int32_t index) {
    // A negative or too-large index, or a null file, gives null; the count check covers the null
    // file.
    if (index < 0 || index >= GetItemCount(file)) return nullptr;
    return &file->arrays[static_cast<size_t>(index)];
}

const DatamanNode* GetItem(const DatamanArray* array, int32_t index) {
    if (index < 0 || index >= GetItemCount(array)) return nullptr;
    return &array->nodes[static_cast<size_t>(index)];
}

const DatamanNode* FindNode(const DatamanArray* array, const char* id) {
    if (array == nullptr || id == nullptr) return nullptr;
    for (const DatamanNode& node : array->nodes)
        if (same_id(node.id, id)) return &node;
    return nullptr;
}

const char* GetParam(const DatamanNode* node, const char* name) {
    if (node == nullptr || name == nullptr) return nullptr;
    for (const DatamanParam& param : node->parameters)
        if (std::strcmp(param.name, name) == 0) return param.value;
    return nullptr;
}

const char* GetNodeParam(const DatamanArray* array, const char* node_id, const char* name) {
    return GetParam(FindNode(array, node_id), name);
}

const char* GetIndexedParam(const DatamanArray* array, int32_t index, const char* name) {
    return GetParam(GetItem(array, index), name);
}

const char* GetFileParam(const DatamanFile* file, const char* array_id, const char* node_id,
                         const char* name) {
    // Each step passes null on, so a missing array, node or parameter anywhere in the chain gives
    // null.
    return GetParam(FindNode(FindArray(file, array_id), node_id), name);
}

const char* GetDatamanParam(const char* file_name, const char* array_id, const char* node_id,
                            const char* name) {
    // This loads the file on first call, so it may read the disk and report a missing file.
    return GetFileParam(GetDatamanFile(file_name), array_id, node_id, name);
}

}  // namespace mirvo::data
