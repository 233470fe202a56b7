// Dataman: loading arrays and nodes (the two skipped blocks, array tags, node text,
// ids), the loader's warnings, the lookups, and the file cache by name.
#include "data/dataman.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <random>

#include "data/dataman_loader.h"
#include "data_test_support.h"

namespace mirvo::test {
namespace {

using data::MessageRoute;
using Texts = std::vector<std::string>;

// Wraps the loader's buffer entry point: the name is only used to pick the format and in messages,
// and the text goes in with its explicit size. A unique_ptr comes back even when nothing loads, so
// callers dereference it without a check.
std::unique_ptr<data::DatamanFile> load(const std::string& name, const std::string& text) {
    return data::load_dataman_buffer(name.c_str(), text.data(), text.size());
}

// Each node as "id:name=value,name=value"; arrays as "id{node|node}".
std::string render_file(const data::DatamanFile& file) {
    // Builds one flat string so a whole loaded file can be compared in a single EXPECT_EQ; arrays
    // follow each other with no separator.
    std::string text;
    for (const auto& array : file.arrays) {
        // A null id renders as "-", so an array without id that holds one id-less node with no
        // parameters reads "-{-:}".
        text += array.id != nullptr ? array.id : "-";
        text += "{";
        for (size_t n = 0; n < array.nodes.size(); ++n) {
            const auto& node = array.nodes[n];
            // Nodes are separated by "|" only between neighbours, so an empty array renders as
            // "{}".
            if (n > 0) text += "|";
            text += node.id != nullptr ? node.id : "-";
            text += ":";
            // Every parameter is printed in stored order, including the id attributes and any DATA
            // text, so duplicates and the node's own id both show; "second:id=first,...,ID=second"
            // means the node took the later id.
            for (size_t p = 0; p < node.parameters.size(); ++p)
                text += (p > 0 ? "," : "") + std::string(node.parameters[p].name) + "=" +
                        node.parameters[p].value;
        }
        text += "}";
    }
    return text;
}

// Prepended to most inputs; without it the first array's tag is skipped, as one of the load cases
// shows.
const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

// One table row: expected is the render_file string, and popups are the popup texts in the order
// they are raised.
struct LoadCase {
    const char* title;
    std::string text;
    std::string expected;
    Texts popups;
};

// Each row loads one text under the name "case.xml", which is the name the expected warnings
// quote.
TEST(DatamanLoad, ArraysNodesAndWarnings) {
    // The declaration and the opening root tag, shared by every row that needs them.
    const std::string head = std::string(kDeclaration) + "<root>\n";
    const LoadCase cases[] = {
        {"arrays of self-closing nodes",
         head + "<array id=\"colors\">\n <node id=\"red\" r=\"255\" g=\"0\"/>\n <node id=\"green\" "
                "g=\"255\"/>\n"
                "</array>\n<array id=\"sizes\"><node id=\"small\" w=\"8\"/></array>\n</root>\n",
         "colors{red:id=red,r=255,g=0|green:id=green,g=255}sizes{small:id=small,w=8}",
         {}},
        {"without a declaration the first array's tag is skipped",
         "<root>\n<array id=\"a\"><node id=\"n1\"/></array>\n<array id=\"b\"><node "
         "id=\"n2\"/></array></root>",
         "b{n2:id=n2}",
         {}},
        {"an upper-case array tag opens, only a lower-case end tag closes",
         head + "<ARRAY Id=\"u\"><node id=\"n1\"/></ARRAY><node id=\"n2\"/></array>"
                "<array id=\"next\"><node id=\"n3\"/></array></root>",
         "u{n1:id=n1|n2:id=n2}next{n3:id=n3}",
         {"Dataman: in 'case.xml' is expecting to find two three types of elements inside root: "
          "'array' and 'node'. 'ARRAY' is not one of them."}},
        {"start and end tags without text make one node",
         head + "<array id=\"a\"><node id=\"n\" k=\"v\">\n   </node><node "
                "id=\"m\"></node></array></root>",
         "a{n:id=n,k=v|m:id=m}",
         {}},
        {"text after a node's tag becomes DATA, white space kept",
         head + "<array id=\"a\"><node id=\"t\">  some text \n</node></array></root>",
         "a{t:id=t,DATA=  some text \n}",
         {}},
        {"the last id names the node, both stay parameters",
         head + "<array id=\"a\"><node id=\"first\" x=\"1\" ID=\"second\"/></array></root>",
         "a{second:id=first,x=1,ID=second}",
         {}},
        {"the first id names the array; an array may have none",
         head + "<array ID=\"one\" id=\"two\"></array><array><node/></array></root>",
         "one{}-{-:}",
         {}},
        {"foreign blocks in an array are reported and skipped",
         head + "<array id=\"a\"><item/>stray<node id=\"n\"/></array></root>",
         "a{n:id=n}",
         {"Dataman: in 'case.xml' is expecting to find two three types of elements inside root: "
          "'array' and 'node'. 'item' is not one of them.",
          "Dataman: in 'case.xml' is expecting to find two three types of elements inside root: "
          "'array' and 'node'. 'DATA' is not one of them."}},
        {"blocks outside arrays are ignored",
         head + "<node id=\"x\"/><other/>text<array id=\"a\"/><array id=\"b\"></array></root>",
         "b{}",
         {}},
        {"the file ends right after a node: reported, what was read stays",
         head + "<array id=\"a\"><node id=\"n1\"/><node id=\"n2\"/>\n",
         "a{n1:id=n1|n2:id=n2}",
         {"Dataman error parsing file 'case.xml' after node #2 with id 'n2'."}},
        {"an array never closed ends at the end of the file",
         head + "<array id=\"a\"><node id=\"n1\"></node><node id=\"n2\"></node>",
         "a{n1:id=n1|n2:id=n2}",
         {}},
    };
    // Rows run in order within one test, so SCOPED_TRACE is what tells which row failed.
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.title);
        // Declared inside the loop so each row is checked only against its own messages.
        CaughtMessages messages;
        auto file = load("case.xml", c.text);
        EXPECT_EQ(render_file(*file), c.expected);
        // Only the popup route is compared; the summary line on the print route is covered by the
        // next test.
        EXPECT_EQ(messages.texts(MessageRoute::Popup), c.popups);
    }
}

// Array "a" holds two nodes and "b" one, so the summary must read 2 arrays and 3 nodes.
TEST(DatamanLoad, SummaryLineCountsArraysAndNodes) {
    CaughtMessages messages;
    auto file = load("sum.xml", std::string(kDeclaration) +
                                    "<root><array id=\"a\"><node id=\"1\"/><node id=\"2\"/></array>"
                                    "<array id=\"b\"><node id=\"3\"/></array></root>");
    // The summary goes to the print route, not to a popup.
    EXPECT_EQ(messages.texts(MessageRoute::Print), Texts{"2 Arrays loaded with total 3 nodes."});
}

// Three outcomes for a name: "a.x" loads nothing and says nothing, "data.txt" is refused with a
// popup, and "bad.xml" fails the first-character check and then also reports the file as not
// found.
TEST(DatamanLoad, NamesAndContentThatAreNotLoaded) {
    struct NameCase {
        const char* name;
        std::string text;
        Texts popups;
    };
    const NameCase cases[] = {
        {"a.x", "<r/>", {}},
        {"data.txt",
         "<r/>",
         {"Unknown database file type 'data.txt'.\nSupported formats are: .xml"}},
        {"bad.xml",
         "hello",
         {"First non-whitespace char in XML document needs to be '<'. First char in 'bad.xml' is "
          "#104 "
          "'h'. Note: UTF8 BOM is not supported.\n",
          "MV_XML Array File 'bad.xml' not found!"}},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        CaughtMessages messages;
        auto file = load(c.name, c.text);
        // The returned file keeps the name as given even when nothing was loaded.
        EXPECT_EQ(file->name, c.name);
        EXPECT_TRUE(file->arrays.empty());
        EXPECT_EQ(messages.texts(MessageRoute::Popup), c.popups);
        // No summary line is printed when loading did not happen.
        EXPECT_TRUE(messages.texts(MessageRoute::Print).empty()) << "no summary";
    }
    CaughtMessages messages;
    // The extension is matched without regard to case: "UPPER.XML" loads, and "<r/>" has no
    // arrays, so the summary reads 0 and 0.
    EXPECT_EQ(load("UPPER.XML", "<r/>")->name, "UPPER.XML");
    EXPECT_EQ(messages.texts(MessageRoute::Print), Texts{"0 Arrays loaded with total 0 nodes."});
}

// The text holds two arrays named "colors" and one with no id; the first "colors" has a duplicated
// "r", an id-less node and a node with text.
TEST(DatamanLookups, ByIdIndexAndName) {
    CaughtMessages messages;
    auto owned =
        load("look.xml", std::string(kDeclaration) +
                             "<root><array id=\"colors\"><node id=\"red\" r=\"255\" r=\"9\"/>"
                             "<node g=\"1\"/><node id=\"blue\" b=\"255\">deep</node></array>"
                             "<array><node id=\"x\" v=\"anon\"/></array>"
                             "<array id=\"colors\"><node id=\"red\" r=\"0\"/></array></root>");
    const data::DatamanFile* file = owned.get();

    // Three arrays in all: colors, the anonymous one, and the second colors.
    ASSERT_EQ(data::GetItemCount(file), 3);
    const data::DatamanArray* colors = data::FindArray(file, "colors");
    // The first array with that id wins, so index 0 and never index 2.
    EXPECT_EQ(colors, data::GetItem(file, 0)) << "the first array of that id";
    // Array ids are compared case-sensitively.
    EXPECT_EQ(data::FindArray(file, "COLORS"), nullptr);
    // A null id finds the first array that has no id, here index 1.
    EXPECT_EQ(data::FindArray(file, nullptr), data::GetItem(file, 1))
        << "the first array without id";
    // Index 3 is one past the last array; a negative index is refused the same way.
    EXPECT_EQ(data::GetItem(file, 3), nullptr);
    EXPECT_EQ(data::GetItem(file, -1), nullptr);

    // Counts only the first "colors" array's three nodes.
    EXPECT_EQ(data::GetItemCount(colors), 3);
    // "r" appears as 255 and then 9 on the same node; the first is returned, and the second
    // array's red (r=0) is never reached.
    EXPECT_STREQ(data::GetNodeParam(colors, "red", "r"), "255")
        << "the first parameter of that name";
    EXPECT_EQ(data::FindNode(colors, "RED"), nullptr);
    // A null node id does not select the id-less node at index 1.
    EXPECT_EQ(data::FindNode(colors, nullptr), nullptr) << "nodes without id never match";
    // Index 1 is the node with no id, which only an index can reach.
    EXPECT_STREQ(data::GetIndexedParam(colors, 1, "g"), "1");
    // Text inside a node is stored as a parameter named DATA.
    EXPECT_STREQ(data::GetIndexedParam(colors, 2, "DATA"), "deep");
    // Index 3 is past the three nodes.
    EXPECT_EQ(data::GetIndexedParam(colors, 3, "g"), nullptr);
    EXPECT_EQ(data::GetParam(data::FindNode(colors, "blue"), nullptr), nullptr);
    // Parameter names are case-sensitive: "b" exists, "B" does not.
    EXPECT_EQ(data::GetParam(data::FindNode(colors, "blue"), "B"), nullptr);

    // Chains array, node and parameter lookups in one call.
    EXPECT_STREQ(data::GetFileParam(file, "colors", "blue", "b"), "255");
    // A null array id reaches the anonymous array, as FindArray does.
    EXPECT_STREQ(data::GetFileParam(file, nullptr, "x", "v"), "anon");
    // A null node id never matches, so even "id" finds nothing.
    EXPECT_EQ(data::GetFileParam(file, "colors", nullptr, "id"), nullptr);
    // A missing array ends the chain with null.
    EXPECT_EQ(data::GetFileParam(file, "sizes", "red", "r"), nullptr);

    // The cast picks the file overload of GetItemCount for a null pointer.
    EXPECT_EQ(data::GetItemCount(static_cast<const data::DatamanFile*>(nullptr)), 0);
    EXPECT_EQ(data::FindArray(nullptr, "colors"), nullptr);
    EXPECT_EQ(data::GetNodeParam(nullptr, "red", "r"), nullptr);
}

// Each test starts with an empty file cache and its own scratch folder under the system temp
// directory.
class DatamanCache : public ::testing::Test {
  protected:
    void SetUp() override {
        // Clears files cached by earlier tests, which would otherwise be returned instead of being
        // read.
        data::reset_dataman_files();
        // A random suffix keeps parallel or repeated runs from sharing a folder.
        folder_ = std::filesystem::temp_directory_path() /
                  ("mirvo-dataman-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        // Cleared again so no cached file outlives the test.
        data::reset_dataman_files();
        std::filesystem::remove_all(folder_);
    }

    std::string write(const std::string& name, const std::string& text) {
        std::string path = (folder_ / name).string();
        // Binary mode writes the bytes exactly as given; the temporary stream closes the file
        // before the path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::filesystem::path folder_;
};

std::string upper(std::string text) {
    // The cast to unsigned char keeps bytes above 127 from reaching toupper as negative values.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Without a running core the files are read straight from the host.
TEST_F(DatamanCache, SameNameInAnotherCaseIsTheSameFileAndIsReadOnce) {
    CaughtMessages messages;
    std::string path =
        write("prog.xml", std::string(kDeclaration) +
                              "<root><array id=\"PARAMETERS\"><node id=\"APPLICATION\" "
                              "name=\"Demo\"/></array></root>");
    // The first request reads the file from disk and caches it under this name.
    const data::DatamanFile* file = data::GetDatamanFile(path.c_str());
    EXPECT_EQ(file->name, path);
    EXPECT_STREQ(data::GetDatamanParam(path.c_str(), "PARAMETERS", "APPLICATION", "name"), "Demo");

    std::filesystem::remove(path);  // the file stays loaded
    // The file is already deleted, so getting the same pointer back through the upper-case path
    // shows the cache matched the name without regard to case and did not read again.
    EXPECT_EQ(data::GetDatamanFile(upper(path).c_str()), file);
    EXPECT_STREQ(data::GetDatamanParam(upper(path).c_str(), "PARAMETERS", "APPLICATION", "name"),
                 "Demo");
    // A single summary line confirms the file was parsed once.
    EXPECT_EQ(messages.texts(MessageRoute::Print), Texts{"1 Arrays loaded with total 1 nodes."});
}

TEST_F(DatamanCache, MissingFileIsReportedOnceAndStaysEmpty) {
    CaughtMessages messages;
    std::string path = (folder_ / "missing.xml").string();
    // A missing file still gets a cached, empty entry.
    const data::DatamanFile* file = data::GetDatamanFile(path.c_str());
    EXPECT_EQ(data::GetItemCount(file), 0);
    write("missing.xml", std::string(kDeclaration) + "<root><array id=\"a\"/></root>");  // too late
    // The same empty entry comes back; the file written meanwhile is not looked at.
    EXPECT_EQ(data::GetDatamanFile(path.c_str()), file);
    EXPECT_EQ(data::GetItemCount(file), 0);
    // The missing file is reported once, on the first request only.
    EXPECT_EQ(messages.texts(MessageRoute::Popup),
              Texts{"MV_XML Array File '" + path + "' not found!"});

    // A null name still yields a non-null, empty file, so callers can count its items without a
    // check.
    const data::DatamanFile* unnamed = data::GetDatamanFile(nullptr);
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(data::GetItemCount(unnamed), 0);
}

}  // namespace
}  // namespace mirvo::test
