// The Dataman loader: the two skipped blocks, arrays and their nodes, the "DATA"
// text parameter, the loader's warnings and its summary line.
#include "data/dataman_loader.h"

#include <cstring>

#include "data/data_messages.h"
#include "data/text_compare.h"
#include "data/xml_reader.h"
#include "mirvo/levels.h"

namespace mirvo::data {

namespace {

const char* copy_text(DatamanFile& file, const char* text) {
    // The copy lives in the file's string store, so the pointer stays valid as long as the file
    // record, however its vectors later grow.
    return file.strings.copy(text, std::strlen(text));
}

bool is_named(const XmlBlock* block, const char* name) {
    return block->name != nullptr && std::strcmp(block->name, name) == 0;
}

// Checks the name before any reading: too short is ignored, another type is reported.
bool name_is_loadable(const std::string& name) {
    // Names under four characters, such as "a.x", are refused without a message; ".xml" itself
    // goes on to the type check.
    if (name.size() < 4) return false;
    // Letter case is ignored here, so "Fonts.XML" is accepted.
    if (!ends_with_ignoring_case(name, ".xml")) {
        report_popup(MV_LEVEL_WARNING,
                     "Unknown database file type '%s'.\nSupported formats are: .xml", name.c_str());
        return false;
    }
    return true;
}

void add_node(DatamanFile& file, DatamanArray& array, const XmlBlock& block) {
    DatamanNode& node = array.nodes.emplace_back();
    node.parameters.reserve(static_cast<size_t>(block.count));
    for (int32_t i = 0; i < block.count; ++i) {
        DatamanParam& param = node.parameters.emplace_back();
        param.name = copy_text(file, block.attribute_names[i]);
        param.value = copy_text(file, block.attribute_values[i]);
        // Case is ignored and the last "id" attribute wins, unlike arrays, which take the first.
        // The id points into the string store, so it survives later growth of the parameter list.
        if (equals_ignoring_case(param.name, "id")) node.id = param.value;
    }
}

void read_arrays(DatamanFile& file, MV_XMLReader& reader) {
    const char* file_name = file.name.c_str();
    // This is set before reading, so an opened file counts as loaded even when it has no arrays.
    file.loaded = true;
    // Meant to be the XML declaration and the root element, whatever they are.
    reader.next_block();
    reader.next_block();

    int32_t array_count = 0;
    int32_t node_count = 0;
    while (!reader.at_end()) {
        const XmlBlock* block = reader.next_block();
        // Outside an array, every block but an opening array is skipped without a warning.
        if (block == nullptr || block->name == nullptr || block->end ||
            !equals_ignoring_case(block->name, "array"))
            continue;

        DatamanArray& array = file.arrays.emplace_back();
        for (int32_t i = 0; i < block->count; ++i) {
            if (equals_ignoring_case(block->attribute_names[i], "id")) {
                array.id = copy_text(file, block->attribute_values[i]);
                break;
            }
        }
        ++array_count;

        // This holds a block read ahead after a node that was not the node's text, so that it is
        // handled on the next turn instead of being lost.
        const XmlBlock* waiting = nullptr;
        for (;;) {
            block = waiting != nullptr ? waiting : reader.next_block();
            waiting = nullptr;
            if (block == nullptr) break;

            // Inside an array, names are matched with case, unlike the outer "array" test.
            bool is_array = is_named(block, "array");
            bool is_node = is_named(block, "node");
            if (!is_array && !is_node) {
                // Text blocks have no name and are reported as "DATA".
                report_popup(MV_LEVEL_WARNING,
                             "Dataman: in '%s' is expecting to find two three types of elements "
                             "inside root: 'array' and 'node'. '%s' is not one of them.",
                             file_name, block->name != nullptr ? block->name : "DATA");
            } else if (block->closing) {
                // Only an array's closing block ends the array; a node's closing block is passed
                // over.
                if (is_array) break;
            } else if (is_node) {
                add_node(file, array, *block);
                ++node_count;
                const DatamanNode& node = array.nodes.back();
                const XmlBlock* next = reader.next_block();
                if (next == nullptr) {
                    report_popup(MV_LEVEL_WARNING,
                                 "Dataman error parsing file '%s' after node #%d with id '%s'.",
                                 file_name, node_count, node.id != nullptr ? node.id : "");
                    break;
                }
                // A nameless block right after a node is that node's text, added as its last
                // "DATA" parameter from the block's first attribute value.
                if (next->name == nullptr) {
                    DatamanParam& text = array.nodes.back().parameters.emplace_back();
                    text.name = copy_text(file, "DATA");
                    text.value = copy_text(file, next->attribute_values[0]);
                    // The block after the text is read and dropped without being checked.
                    reader.next_block();  // normally the node's end tag
                } else {
                    waiting = next;
                }
            }
            // This is checked on every turn so that a file ending inside an array stops both
            // loops.
            if (reader.at_end()) break;
        }
    }
    // One summary is printed for each file read, counting all its arrays and nodes; refused or
    // unopened files print none.
    report_print("%d Arrays loaded with total %d nodes.", array_count, node_count);
}

}  // namespace

void load_dataman_file(DatamanFile& file) {
    if (!name_is_loadable(file.name)) return;
    MV_XMLReader reader;
    // The reader is told whether the core interface table has not been built yet.
    if (!reader.open(file.name.c_str(), !core_table_exists())) {
        report_popup(MV_LEVEL_WARNING, "MV_XML Array File '%s' not found!", file.name.c_str());
        return;
    }
    read_arrays(file, reader);
}

// This never returns null: a refused or unreadable buffer gives a record with loaded false and no
// arrays.
std::unique_ptr<DatamanFile> load_dataman_buffer(const char* name, const void* data, size_t size) {
    auto file = std::make_unique<DatamanFile>();
    file->name = name != nullptr ? name : "";
    if (!name_is_loadable(file->name)) return file;
    MV_XMLReader reader;
    if (!reader.open_buffer(file->name.c_str(), data, size)) {
        report_popup(MV_LEVEL_WARNING, "MV_XML Array File '%s' not found!", file->name.c_str());
        return file;
    }
    read_arrays(*file, reader);
    return file;
}

}  // namespace mirvo::data
