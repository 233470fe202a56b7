// Dataman: the core's database of XML array files. Each file holds arrays of nodes;
// each node is a list of named text parameters. Files are loaded on first use and
// kept, with every text handed out, until the process ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/string_store.h"

namespace mirvo::data {

struct DatamanParam {
    const char* name = nullptr;
    const char* value = nullptr;
};

struct DatamanNode {
    const char* id = nullptr;              // null: no id
    std::vector<DatamanParam> parameters;  // attribute order, "DATA" last
};

struct DatamanArray {
    const char* id = nullptr;  // null: no id
    std::vector<DatamanNode> nodes;
};

struct DatamanFile {
    std::string name;  // as asked for
    bool loaded = false;  // the file was read (an empty file included); false: missing or refused
    std::vector<DatamanArray> arrays;
    StringStore strings;  // every id, name and value of the file
};

// The file of that name (letter case ignored), loaded on first use; never null. A file
// that failed to load stays known as an empty file and is not read again.
const DatamanFile* GetDatamanFile(const char* name);

// The first array with that id (case-sensitive); a null id finds the first array
// without id.
const DatamanArray* FindArray(const DatamanFile* file, const char* id);
int32_t GetItemCount(const DatamanFile* file);
int32_t GetItemCount(const DatamanArray* array);
const DatamanArray* GetItem(const DatamanFile* file, int32_t index);
const DatamanNode* GetItem(const DatamanArray* array, int32_t index);
// The first node with that id (case-sensitive); null for a null id.
const DatamanNode* FindNode(const DatamanArray* array, const char* id);
// The value of the first parameter of that name (case-sensitive), or null.
const char* GetParam(const DatamanNode* node, const char* name);
const char* GetNodeParam(const DatamanArray* array, const char* node_id, const char* name);
const char* GetIndexedParam(const DatamanArray* array, int32_t index, const char* name);
const char* GetFileParam(const DatamanFile* file, const char* array_id, const char* node_id,
                         const char* name);
const char* GetDatamanParam(const char* file_name, const char* array_id, const char* node_id,
                            const char* name);

// Forgets every loaded file, for a new run of the core in the same process. Records
// handed out before become invalid.
void reset_dataman_files();

}  // namespace mirvo::data
