// The mirvo-pak command: a folder survives create, verify and extract byte for
// byte; over-long names and names that would leave the extraction folder are
// refused and named; verify reports damage.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "fs/pak_format.h"
#include "fs_test_support.h"

namespace mirvo::test {
namespace {

namespace stdfs = std::filesystem;

// Exit code, standard output and standard error of one command run.
struct ToolRun {
    int code;
    std::string out;
    std::string errors;
};

class PakTool : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = stdfs::temp_directory_path() /
                ("mirvo-pak-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        stdfs::remove_all(root_);
        stdfs::create_directories(root_);
    }
    void TearDown() override { stdfs::remove_all(root_); }

    // Runs through the shell with both streams sent to files in root_, outside the in/ and out/
    // folders that tests compare.
    ToolRun run(const std::string& arguments) {
        const std::string command = std::string(MIRVO_PAK_TOOL) + " " + arguments + " > '" +
                                    (root_ / "out.txt").string() + "' 2> '" +
                                    (root_ / "err.txt").string() + "'";
        const int status = std::system(command.c_str());
        // An exit caused by a signal has no exit status and is reported as -1.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(root_ / "out.txt"),
                read_file(root_ / "err.txt")};
    }
    // Single-quoted for the shell; at("") names root_ itself.
    std::string at(const std::string& relative) const {
        return "'" + (root_ / relative).string() + "'";
    }

    stdfs::path root_;
};

// Every regular file below a folder, by relative name, with its bytes.
std::map<std::string, std::string> tree(const stdfs::path& folder) {
    // Keys are relative names with forward slashes, and the map is ordered, so two trees compare
    // equal only when the names and bytes match, regardless of traversal order.
    std::map<std::string, std::string> files;
    for (const auto& item : stdfs::recursive_directory_iterator(folder))
        if (item.is_regular_file())
            files[item.path().lexically_relative(folder).generic_string()] = read_file(item);
    return files;
}

TEST_F(PakTool, AFolderRoundTripsThroughCreateVerifyAndExtract) {
    std::string binary;
    // 70000 bytes of i * 7 cycle through every byte value (7 is odd) and give a size above 65535.
    for (int i = 0; i < 70000; ++i) binary.push_back(static_cast<char>(i * 7));
    write_file(root_ / "in" / "b.txt", "second");
    write_file(root_ / "in" / "a.txt", "first");
    write_file(root_ / "in" / "ui" / "Button.PNG", binary);
    write_file(root_ / "in" / "ui" / "deep" / "empty.dat", "");

    ToolRun created = run("create " + at("game.pak") + " " + at("in"));
    ASSERT_EQ(created.code, 0) << created.errors;
    ToolRun verified = run("verify " + at("game.pak"));
    EXPECT_EQ(verified.code, 0) << verified.out;
    ToolRun listed = run("list " + at("game.pak"));
    // Each line is name, offset and size, sorted by name. With a 16-byte header: a.txt at 16,
    // b.txt at 16 + 5 = 21, Button.PNG at 21 + 6 = 27, and the empty file at 27 + 70000 = 70027.
    EXPECT_EQ(listed.out,
              "a.txt\t16\t5\n"
              "b.txt\t21\t6\n"
              "ui/Button.PNG\t27\t70000\n"
              "ui/deep/empty.dat\t70027\t0\n");
    ToolRun extracted = run("extract " + at("game.pak") + " " + at("out"));
    ASSERT_EQ(extracted.code, 0) << extracted.errors;
    EXPECT_EQ(tree(root_ / "out"), tree(root_ / "in"));
    EXPECT_FALSE(stdfs::exists(root_ / "game.pak.partial"));

    ToolRun again = run("extract " + at("game.pak") + " " + at("out"));
    EXPECT_EQ(again.code, 1) << "a folder that is not empty is refused";
}

TEST_F(PakTool, CreateRefusesNamesOf511CharactersAndNamesThem) {
    // Components stay within the host's 255-byte limit: 200 + 1 + 200 + 1 + 108 = 510.
    const std::string fits =
        std::string(200, 'a') + "/" + std::string(200, 'b') + "/" + std::string(108, 'c');
    const std::string too_long =
        std::string(200, 'a') + "/" + std::string(200, 'b') + "/" + std::string(109, 'd');
    write_file(root_ / "in" / fits, "ok");
    ToolRun created = run("create " + at("fits.pak") + " " + at("in"));
    EXPECT_EQ(created.code, 0) << created.errors;

    // The 510-character file is still present, yet the whole create fails and no package is
    // written.
    write_file(root_ / "in" / too_long, "too long");
    ToolRun refused = run("create " + at("long.pak") + " " + at("in"));
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.errors.find("too long (511 characters, at most 510): " + too_long),
              std::string::npos)
        << refused.errors;
    EXPECT_FALSE(stdfs::exists(root_ / "long.pak"));
}

TEST_F(PakTool, ExtractRefusesNamesThatLeaveTheFolder) {
    // Names that climb out, are absolute, use a backslash, climb out after first going down, or
    // end in a slash with no file name.
    for (const char* name :
         {"../evil.txt", "/tmp/evil.txt", "sub\\evil.txt", "sub/../../evil.txt", "a/"}) {
        stdfs::remove_all(root_ / "out");
        write_file(root_ / "bad.pak", package_bytes({{"fine.txt", "fine"}, {name, "evil"}}));
        ToolRun extracted = run("extract " + at("bad.pak") + " " + at("out/inner"));
        EXPECT_EQ(extracted.code, 1) << name;
        EXPECT_NE(extracted.errors.find(std::string("refusing entry '") + name + "'"),
                  std::string::npos)
            << extracted.errors;
        // The target is out/inner, and not even out is created, although fine.txt comes before the
        // bad entry.
        EXPECT_FALSE(stdfs::exists(root_ / "out")) << "nothing is written: " << name;
        EXPECT_FALSE(stdfs::exists(root_ / "evil.txt"));
    }
}

TEST_F(PakTool, ManyBadEntriesAreNamedAFewTimesAndCounted) {
    std::vector<std::pair<std::string, std::string>> contents;
    // 2000 - 5 = 1995 names are left unshown after ../up0 to ../up4. The three absolute names stay
    // under the limit of five and get no count line.
    for (int i = 0; i < 2000; ++i) contents.push_back({"../up" + std::to_string(i), "x"});
    for (int i = 0; i < 3; ++i) contents.push_back({"/abs" + std::to_string(i), "x"});
    write_file(root_ / "many.pak", package_bytes(contents));
    ToolRun extracted = run("extract " + at("many.pak") + " " + at("out"));
    EXPECT_EQ(extracted.code, 1);
    size_t lines = 0;
    for (char c : extracted.errors) lines += c == '\n';
    // Five named per kind, three absolute names, one count line.
    EXPECT_EQ(lines, 9u) << extracted.errors;
    EXPECT_NE(extracted.errors.find("refusing entry '../up4': its name leads out of the folder"),
              std::string::npos);
    EXPECT_EQ(extracted.errors.find("'../up5'"), std::string::npos) << "the sixth is only counted";
    EXPECT_NE(extracted.errors.find("1995 more entries not shown: its name leads out of the folder"),
              std::string::npos)
        << extracted.errors;
    EXPECT_NE(extracted.errors.find("refusing entry '/abs2': its name is absolute"), std::string::npos);
    EXPECT_FALSE(stdfs::exists(root_ / "out"));
}

TEST_F(PakTool, ExtractRefusesNamesThatClashOnceResolvedAndWritesNothing) {
    struct Case {
        const char* first;
        const char* second;
        const char* refused;
        const char* why;
    };
    // In every row the second entry is the one refused: two spellings of the same path, a file
    // that is also needed as a folder in either order, and an exact duplicate.
    const Case cases[] = {
        {"x.txt", "./x.txt", "./x.txt", "it is the same file as 'x.txt'"},
        {"a/b.txt", "a//b.txt", "a//b.txt", "it is the same file as 'a/b.txt'"},
        {"a", "a/b", "a/b", "its folder 'a' is the file 'a'"},
        {"a/b", "a", "a", "it is the folder of 'a/b'"},
        {"twice.txt", "twice.txt", "twice.txt", "it appears twice"},
    };
    for (const Case& c : cases) {
        stdfs::remove_all(root_ / "out");
        write_file(root_ / "clash.pak", package_bytes({{c.first, "one"}, {c.second, "two"}}));
        ToolRun extracted = run("extract " + at("clash.pak") + " " + at("out"));
        EXPECT_EQ(extracted.code, 1) << c.second;
        EXPECT_NE(extracted.errors.find(std::string("refusing entry '") + c.refused + "': " + c.why),
                  std::string::npos)
            << extracted.errors;
        EXPECT_FALSE(stdfs::exists(root_ / "out")) << "nothing is written: " << c.second;
    }
}

TEST_F(PakTool, CreateFollowsLinkedFilesAndFoldersAlike) {
    write_file(root_ / "elsewhere" / "linked-folder" / "inside.txt", "inside");
    write_file(root_ / "elsewhere" / "linked.txt", "linked");
    write_file(root_ / "in" / "own.txt", "own");
    stdfs::create_directory_symlink(root_ / "elsewhere" / "linked-folder", root_ / "in" / "folder");
    stdfs::create_symlink(root_ / "elsewhere" / "linked.txt", root_ / "in" / "file.txt");
    // Create must skip this loop, warn on standard error and still exit with 0.
    stdfs::create_directory_symlink(root_ / "in", root_ / "in" / "loop");  // back to the top
    ToolRun created = run("create " + at("links.pak") + " " + at("in"));
    ASSERT_EQ(created.code, 0) << created.errors;
    EXPECT_NE(created.errors.find("a link to a folder already packed"), std::string::npos) << created.errors;
    ToolRun listed = run("list " + at("links.pak"));
    EXPECT_NE(listed.out.find("file.txt\t"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("folder/inside.txt\t"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("own.txt\t"), std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.find("loop/"), std::string::npos) << listed.out;
}

TEST_F(PakTool, MessagesSayWhatIsWrong) {
    std::string bytes = package_bytes({{"a.txt", "first"}});
    const size_t real = bytes.size();
    bytes.push_back('!');
    write_file(root_ / "grown.pak", bytes);
    // on_stdout says where the text is expected: verify reports on standard output, the other
    // errors go to standard error.
    const struct {
        std::string arguments;
        std::string text;
        bool on_stdout;
    } cases[] = {
        {"list " + at("nonexist.pak"), "cannot open '" + (root_ / "nonexist.pak").string() +
                                            "': No such file or directory", false},
        {"list " + at(""), "is not a file", false},
        {"verify " + at("grown.pak"), "(stored " + std::to_string(real) + " bytes, the file has " +
                                          std::to_string(real + 1) + ")", true},
        {"create " + at("no/such/folder/x.pak") + " " + at(""), "cannot create '" +
             (root_ / "no/such/folder/x.pak.partial").string() + "': No such file or directory", false},
    };
    // The create case packs root_ itself, which then holds this file, so that run fails while
    // creating the output.
    write_file(root_ / "in" / "one.txt", "1");
    for (const auto& c : cases) {
        ToolRun tool = run(c.arguments);
        EXPECT_EQ(tool.code, 1) << c.arguments;
        EXPECT_NE((c.on_stdout ? tool.out : tool.errors).find(c.text), std::string::npos)
            << c.arguments << "\n" << tool.out << tool.errors;
    }
}

TEST_F(PakTool, ASparsePackageOfZerosIsRefusedWithoutTakingItsClaimedMemory) {
    // 200 MB on paper, a few bytes on disk: a header, a directory at 16 and a count
    // as large as the file could hold, then zeros.
    const uint32_t size = 200u << 20;
    // The header puts the directory at 16 and claims 209715200 bytes. The count is as large as
    // that size could hold, and resize_file fills the rest with zeros.
    std::vector<unsigned char> head = fs::pak::header_bytes(fs::pak::kHeaderSize, size);
    fs::pak::put_u32(head, (size - fs::pak::kHeaderSize - 4) / fs::pak::kSmallestEntry);
    write_file(root_ / "sparse.pak", std::string(head.begin(), head.end()));
    stdfs::resize_file(root_ / "sparse.pak", size);
    ToolRun verified = run("verify " + at("sparse.pak"));
    EXPECT_EQ(verified.code, 1) << verified.out;
    // The first entry's name is a zero byte, so verify stops there rather than making room for the
    // claimed count.
    EXPECT_NE(verified.out.find("an entry of the directory has an empty name"), std::string::npos) << verified.out;
}

TEST_F(PakTool, VerifyReportsDamage) {
    std::string bytes = package_bytes({{"a.txt", "first"}});
    bytes.push_back('!');  // the stored size no longer matches
    write_file(root_ / "grown.pak", bytes);
    ToolRun grown = run("verify " + at("grown.pak"));
    EXPECT_EQ(grown.code, 1);
    EXPECT_NE(grown.out.find("the stored size differs from the file's size"), std::string::npos)
        << grown.out;

    ToolRun missing = run("verify " + at("missing.pak"));
    EXPECT_EQ(missing.code, 1);
    // Exit codes are 0 for success, 1 for a failed command and 2 for an unknown command, which
    // prints usage to standard error; --help prints it to standard output.
    ToolRun usage = run("frobnicate");
    EXPECT_EQ(usage.code, 2);
    EXPECT_NE(usage.errors.find("usage: mirvo-pak"), std::string::npos);
    ToolRun help = run("--help");
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("usage: mirvo-pak"), std::string::npos);
}

}  // namespace
}  // namespace mirvo::test
