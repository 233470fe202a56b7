// The reader and Dataman inside a running core: files read through the core's file
// system (res://), and messages reaching the core's popups and log.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "core_harness.h"
#include "data/dataman.h"
#include "data/dataman_loader.h"
#include "data/xml_reader.h"
#include "data_test_support.h"

namespace mirvo::test {
namespace {

// True if the host showed a message box whose text equals `text` exactly.
bool has_box(const CoreHarness& harness, const std::string& text) {
    auto boxes = harness.host.boxes();
    return std::any_of(boxes.begin(), boxes.end(),
                       [&](const auto& box) { return box.text == text; });
}

// A file larger than one read block, so that it arrives in several reads.
std::string large_file(int nodes) {
    // Each node's value is seven times its index, so the last value checks that every read block
    // arrived.
    std::string text = "<?xml version=\"1.0\"?>\n<root>\n<array id=\"items\">\n";
    for (int i = 0; i < nodes; ++i)
        text += "  <node id=\"item" + std::to_string(i) + "\" value=\"" + std::to_string(i * 7) +
                "\" note=\"a line long enough to make the file span several read blocks\"/>\n";
    return text + "</array>\n</root>\n";
}

TEST(DataInCore, FilesAreReadThroughTheFileSystem) {
    CoreHarness harness;
    harness.frames = 1;
    const int kNodes = 3000;
    std::ofstream(harness.folder / "res" / "items.xml", std::ios::binary) << large_file(kNodes);

    bool file_system_present = true;
    const data::DatamanFile* file = nullptr;
    const data::DatamanFile* same = nullptr;
    const char* last_value = nullptr;
    const data::DatamanFile* missing = nullptr;
    bool reader_opened = false;
    CaughtMessages messages;
    // Runs inside the running core. Results are stored in locals and asserted after the run, since
    // ASSERT macros cannot stand in a lambda that returns a value.
    harness.on_init = [&] {
        // Starts the lookups from an empty set of loaded files; the same reset after the run keeps
        // these files out of later tests.
        data::reset_dataman_files();
        FileHandle* probe = harness.mv()->OpenFile("res://items.xml", "rb");
        // Without a working file system the rest cannot run, so that is recorded and checked after
        // the run.
        if (probe == nullptr) {
            file_system_present = false;
            return true;
        }
        harness.mv()->CloseFile(probe);
        data::MV_XMLReader reader;
        reader_opened = reader.open("res://items.xml", false);
        file = data::GetDatamanFile("res://items.xml");
        // A differently cased name must give the same loaded file.
        same = data::GetDatamanFile("RES://Items.XML");
        // 2999 × 7 = 20993, the last node's value.
        last_value = data::GetDatamanParam("res://items.xml", "items",
                                           ("item" + std::to_string(kNodes - 1)).c_str(), "value");
        missing = data::GetDatamanFile("res://missing.xml");
        // Asked for a second time, and only one popup is expected, so a missing file is reported
        // once.
        data::GetDatamanFile("res://missing.xml");
        return true;
    };
    ASSERT_EQ(harness.run(), 0);
    ASSERT_TRUE(file_system_present) << "mv->OpenFile gives null for an existing res:// file";

    EXPECT_TRUE(reader_opened);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(same, file);
    EXPECT_STREQ(last_value, std::to_string((kNodes - 1) * 7).c_str());
    // The missing file has no items.
    EXPECT_EQ(data::GetItemCount(missing), 0);
    // The first summary is the game's own configuration, read at start-up.
    EXPECT_EQ(messages.texts(data::MessageRoute::Print).back(), "1 Arrays loaded with total 3000 nodes.");
    EXPECT_EQ(messages.texts(data::MessageRoute::Popup),
              std::vector<std::string>{"MV_XML Array File 'res://missing.xml' not found!"});
    data::reset_dataman_files();
}

TEST(DataInCore, MessagesReachThePopupsAndTheLog) {
    CoreHarness harness;
    harness.boot.developer_mode = true;
    harness.frames = 1;
    harness.on_init = [&] {
        // The stray text "x > y" inside the array gives both a tokenizer error and a Dataman
        // complaint about an element it does not accept.
        const std::string text =
            "<?xml?>\n<root>\n<array id=\"a\">x > y<node id=\"n\"/></array></root>";
        data::load_dataman_buffer("route.xml", text.data(), text.size());
        // The same text under a .txt name is refused by its extension.
        data::load_dataman_buffer("route.txt", text.data(), text.size());
        return true;
    };
    ASSERT_EQ(harness.run(), 0);
    EXPECT_TRUE(
        has_box(harness,
                "Parsing error (not expecting '>') around line 2 in MV_XML 'route.xml'. Unexpected "
                "character '>' (3e) at:\n'> y<node id=\"n\"/></array></root>'\n"));
    EXPECT_TRUE(
        has_box(harness,
                "Dataman: in 'route.xml' is expecting to find two three types of elements inside "
                "root: 'array' and 'node'. 'DATA' is not one of them."));
    EXPECT_TRUE(
        has_box(harness, "Unknown database file type 'route.txt'.\nSupported formats are: .xml"));
    // The one node is still counted despite the errors.
    EXPECT_TRUE(harness.logged("1 Arrays loaded with total 1 nodes."));
}

}  // namespace
}  // namespace mirvo::test
