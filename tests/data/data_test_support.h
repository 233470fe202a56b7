// Helpers of the data tests: messages caught from the reader and Dataman, and blocks
// written out as short texts that a table of cases can state.
#pragma once

#include <string>
#include <vector>

#include "data/data_messages.h"
#include "data/xml_reader.h"

namespace mirvo::test {

// Catches the data subsystem's messages for the lifetime of the object.
class CaughtMessages {
  public:
    CaughtMessages() {
        data::set_data_message_sink(
            [this](const data::DataMessage& message) { all.push_back(message); });
    }
    ~CaughtMessages() { data::set_data_message_sink({}); }
    CaughtMessages(const CaughtMessages&) = delete;
    CaughtMessages& operator=(const CaughtMessages&) = delete;

    std::vector<std::string> texts(data::MessageRoute route) const {
        std::vector<std::string> result;
        for (const auto& message : all)
            if (message.route == route) result.push_back(message.text);
        return result;
    }

    // Each message as a short text: a tokenizer error as its error name, others whole
    // with their route.
    std::vector<std::string> summary() const {
        std::vector<std::string> result;
        for (const auto& message : all) {
            const std::string& text = message.text;
            if (text.rfind("Parsing error (", 0) == 0) {
                result.push_back(text.substr(15, text.find(") around line") - 15));
            } else {
                const char* route = message.route == data::MessageRoute::Popup   ? "popup: "
                                    : message.route == data::MessageRoute::Print ? "print: "
                                                                                 : "stdout: ";
                result.push_back(route + text);
            }
        }
        return result;
    }

    std::vector<data::DataMessage> all;
};

// "<name k=[v]>", "</name>", "<name k=[v]/>", "text[...]"; "(none)" for no block.
inline std::string render_block(const data::XmlBlock* block) {
    if (block == nullptr) return "(none)";
    if (block->name == nullptr) return std::string("text[") + block->attribute_values[0] + "]";
    std::string text = block->closing ? "</" : "<";
    text += block->name;
    for (int32_t i = 0; i < block->count; ++i)
        text +=
            std::string(" ") + block->attribute_names[i] + "=[" + block->attribute_values[i] + "]";
    text += block->end && !block->closing ? "/>" : ">";
    return text;
}

// Every block until the reader is at its end, "(none)" included where one gave none.
inline std::vector<std::string> read_blocks(data::MV_XMLReader& reader) {
    std::vector<std::string> blocks;
    while (!reader.at_end()) blocks.push_back(render_block(reader.next_block()));
    return blocks;
}

}  // namespace mirvo::test
