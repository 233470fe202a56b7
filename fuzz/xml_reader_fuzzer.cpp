// Arbitrary bytes as an XML file: the reader's blocks must stay within their limits
// and always move on, the tokenizer's run copies must give exactly the tokens and
// reports of its one-byte rules, and the Dataman loader must take any content.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "data/data_messages.h"
#include "data/dataman.h"
#include "data/dataman_loader.h"
#include "data/xml_reader.h"
#include "data/xml_tokenizer.h"

namespace {

using namespace mirvo::data;

// Set only while scan_all runs, so that the sink copies messages into that scan's list; at any
// other time reports are only checked for length and then dropped.
std::vector<DataMessage>* g_caught = nullptr;

void require(bool condition) {
    if (!condition) __builtin_trap();
}

// Traps unless a zero byte lies within the first kXmlTokenBufferSize bytes, so a name or value
// that runs past its buffer stops the run; the length it returns goes unused here.
size_t bounded_length(const char* text) {
    const void* zero = std::memchr(text, '\0', kXmlTokenBufferSize);
    require(zero != nullptr);
    return static_cast<size_t>(static_cast<const char*>(zero) - text);
}

void read_every_block(const uint8_t* data, size_t size) {
    MV_XMLReader reader;
    if (!reader.open_buffer("fuzz.xml", data, size)) return;
    // Each next_block call must move the cursor strictly forward and stay within the text, which
    // also guarantees that this loop ends.
    while (!reader.at_end()) {
        int32_t before = reader.cursor();
        const XmlBlock* block = reader.next_block();
        require(reader.cursor() > before);
        require(reader.cursor() <= reader.length());
        if (block == nullptr) continue;
        require(block->count >= 0 && block->count <= kXmlAttributeLimit);
        if (block->name != nullptr) bounded_length(block->name);
        for (int32_t i = 0; i < block->count; ++i) {
            bounded_length(block->attribute_names[i]);
            bounded_length(block->attribute_values[i]);
        }
    }
}

struct Scan {
    std::vector<std::string> tokens;
    std::vector<std::string> reports;
};

// Tokens are stored with the cursor after them, as "text@position", so the two scanning modes must
// agree on where each token ends, not only on its text.
Scan scan_all(const std::string& text, bool bytewise) {
    std::vector<DataMessage> caught;
    g_caught = &caught;
    XmlTokenizer tokenizer;
    tokenizer.reset(text.c_str(), static_cast<int32_t>(text.size()), "fuzz.xml");
    Scan scan;
    while (tokenizer.cursor() < tokenizer.length()) {
        bool complete = bytewise ? tokenizer.scan_bytewise() : tokenizer.scan();
        require(tokenizer.token_length() <= kXmlTokenMaxLength);
        // An incomplete token ends the scan; whatever text is left is not compared.
        if (!complete) break;
        // The block parser skips unescaping when no backslash was noted.
        const char* token = tokenizer.token();
        // A tag with no backslash noted must really hold none, or the block parser would skip
        // needed unescaping.
        if (token[0] == '<' && !tokenizer.token_has_backslash())
            require(std::memchr(token, '\\', static_cast<size_t>(tokenizer.token_length())) ==
                    nullptr);
        scan.tokens.emplace_back(token, static_cast<size_t>(tokenizer.token_length()));
        scan.tokens.back() += "@" + std::to_string(tokenizer.cursor());
    }
    for (const DataMessage& message : caught) scan.reports.push_back(message.text);
    g_caught = nullptr;
    // The reports per text are capped, whatever the input.
    require(scan.reports.size() <= static_cast<size_t>(kXmlReportLimit));
    return scan;
}

// The same text scanned by runs and byte by byte must give identical tokens, positions and
// reports.
void compare_scans(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    Scan runs = scan_all(text, false);
    Scan bytes = scan_all(text, true);
    require(runs.tokens == bytes.tokens);
    require(runs.reports == bytes.reports);
}

void load_as_dataman(const uint8_t* data, size_t size) {
    auto file = load_dataman_buffer("fuzz.xml", data, size);
    // Every array must be found again by its id, and every named node and parameter by its name;
    // with duplicate names the lookup only needs to find some match.
    for (int32_t a = 0; a < GetItemCount(file.get()); ++a) {
        const DatamanArray* array = GetItem(file.get(), a);
        require(FindArray(file.get(), array->id) != nullptr);
        for (int32_t n = 0; n < GetItemCount(array); ++n) {
            const DatamanNode* node = GetItem(array, n);
            if (node->id != nullptr) require(FindNode(array, node->id) != nullptr);
            for (const DatamanParam& param : node->parameters)
                require(GetParam(node, param.name) != nullptr);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The sink is installed once, on the first input, and stays for the whole run.
    static const bool sink_installed = [] {
        set_data_message_sink([](const DataMessage& message) {
            require(message.text.size() < 4096);
            if (g_caught != nullptr) g_caught->push_back(message);
        });
        return true;
    }();
    (void)sink_installed;

    // Each input goes through all three readers in turn, each starting from fresh state.
    read_every_block(data, size);
    compare_scans(data, size);
    load_as_dataman(data, size);
    return 0;
}
