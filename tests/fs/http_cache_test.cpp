// The download cache and the HTTP opener: cache file names, one download then
// reads from the cache, nothing saved from a failed or interrupted download, and the
// download of URL-named bitmaps.
#include "fs/http_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "mirvo/bitmap.h"

#include "fs_test_support.h"
#include "loopback_server.h"

namespace mirvo::test {
namespace {

namespace stdfs = std::filesystem;

TEST(HttpCache, FileNamesKeepTheSafeCharactersAndEscapeTheRest) {
    struct Case {
        const char* url;
        const char* name;
    };
    const Case cases[] = {
        {"http://host/dir/x.png", "user://cache/http__host_dir_x.png"},
        {"https://host/dir/x.png", "user://cache/https__host_dir_x.png"},
        {"http://h:8080/a b?c=1&d=%20", "user://cache/http__h%3A8080_a%20b%3Fc%3D1%26d%3D%2520"},
        {"http://h/~u/x-y_z.t", "user://cache/http__h_~u_x-y%5Fz.t"},
        {"http://h/../../etc/passwd", "user://cache/http__h_.._.._etc_passwd"},
        {"http://h/\xe4", "user://cache/http__h_%E4"},
        {"", "user://cache/"},
    };
    for (const Case& c : cases) EXPECT_EQ(fs::cache_file_name(c.url), c.name) << c.url;

    // URLs that differ only in what a name cannot hold as it stands get names of
    // their own.
    const std::pair<const char*, const char*> distinct[] = {
        {"http://h/a/b", "http://h/a_b"},     {"http://h/?q=c++", "http://h/?q=c"},
        {"http://h:8080/x", "http://h8080/x"}, {"http://h/a%5Fb", "http://h/a_b"},
        {"http://h/x", "https://h/x"},
    };
    // Each pair would collide if a character were dropped or written as a kept one: '/' against
    // '_', a dropped '+', the port colon, a literal "%5F" against '_', and the scheme.
    for (const auto& [one, other] : distinct)
        EXPECT_NE(fs::cache_file_name(one), fs::cache_file_name(other)) << one << " " << other;
}

// The files in the user folder's cache, by name.
std::vector<std::string> cache_files(const CoreHarness& harness) {
    std::vector<std::string> names;
    std::error_code error;
    // The error_code overload gives an empty list when the cache folder does not exist, instead of
    // throwing.
    for (const auto& entry : stdfs::directory_iterator(user_folder(harness) / "cache", error))
        names.push_back(entry.path().filename().string());
    // Sorted so the comparisons do not depend on directory order.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(HttpOpener, DownloadsOnceAndThenReadsTheCache) {
    // Every connection gets the same 7-byte body, so a second download would show up as a second
    // connection.
    LoopbackServer server([](Peer& peer) {
        peer.read_request();
        peer.send(http_answer("200 OK", "Content-Length: 7\r\n", "picture"));
    });
    const std::string url = server.url("img/p.png");
    const std::string cache_name = fs::cache_file_name(url);
    CoreHarness harness;
    std::vector<std::string> reads;
    std::string handle_name;
    int32_t handle_size = 0;
    run_after_start(harness, [&](MirvoInterface* mv) {
        reads.push_back(open_and_read(mv, url));
        // The second open, in binary mode, must be served from the cache: its handle carries the
        // cache file's name and the body's 7 bytes.
        FileHandle* file = mv->OpenFile(url.c_str(), "rb");
        handle_name = file->name;
        handle_size = file->size;
        reads.push_back(read_rest(mv, file));
        mv->CloseFile(file);
    });
    EXPECT_EQ(reads, (std::vector<std::string>{"picture", "picture"}));
    EXPECT_EQ(server.connections(), 1);
    EXPECT_EQ(handle_name, cache_name) << "served as the cache file";
    EXPECT_EQ(handle_size, 7);
    // Exactly one cache file, so no temporary file is left after a successful download.
    EXPECT_EQ(cache_files(harness),
              std::vector<std::string>{cache_name.substr(std::string("user://cache/").size())});
    EXPECT_TRUE(harness.logged("HTTP trying open '" + url + "'.."));
    EXPECT_TRUE(harness.logged("Doesn't exist in cache, starting download.."));
    EXPECT_TRUE(
        harness.logged("Done downloading 7 bytes for '" + url + "'. Writing file to local cache."));
    EXPECT_TRUE(harness.logged("0 files left open.."));
}

// URLs open only for reading and only after start. The open in on_init and the three write or
// append opens in the update all return null, and the server is never contacted.
TEST(HttpOpener, ServesOnlyReadsOnceTheCoreHasStarted) {
    LoopbackServer server([](Peer& peer) {
        peer.read_request();
        peer.send(http_answer("200 OK", "", "data"));
    });
    const std::string url = server.url("f.txt");
    CoreHarness harness;
    harness.frames = 2;
    std::string during_init;
    std::vector<std::string> after;
    harness.on_init = [&] {
        during_init = open_and_read(harness.mv(), url);
        return true;
    };
    bool done = false;
    harness.on_update = [&](float) {
        if (done) return;
        done = true;
        for (const char* mode : {"w", "a", "wb"})
            after.push_back(open_and_read(harness.mv(), url, mode));
    };
    ASSERT_EQ(harness.run(), 0);
    EXPECT_EQ(during_init, "(null)");
    EXPECT_EQ(after, std::vector<std::string>(3, "(null)"));
    EXPECT_EQ(server.connections(), 0);
    EXPECT_TRUE(cache_files(harness).empty());
}

TEST(HttpOpener, SavesNothingFromAFailedOrIncompleteDownload) {
    struct Case {
        const char* what;
        std::string answer;
        bool reset;
        std::string log;  // %s: the URL
    };
    // The logged numbers follow from the bodies: 512 of 2048 declared bytes is 25% of 2.0KB, and
    // 1024 of 4096 sent before the reset is 25% of 4.0KB. A 404 status with "200" in a header, and
    // a chunked body, both count as failed opens.
    const Case cases[] = {
        {"not found", http_answer("404 Not Found", "", "gone"), false,
         "Failed to open '%s': return code -3"},
        {"cut short", http_answer("200 OK", "Content-Length: 2048\r\n", std::string(512, 'c')),
         false, "Download for '%s' not complete (25% of 2.0KB done). Not saving."},
        {"reset mid-body",
         http_answer("200 OK", "Content-Length: 4096\r\n", std::string(1024, 'r')), true,
         "Download for '%s' not complete (25% of 4.0KB done). Not saving."},
        {"an error page with a 200 in a header",
         http_answer("404 Not Found", "X-Items: 200 \r\n", "error page"), false,
         "Failed to open '%s': return code -3"},
        {"chunked", http_answer("200 OK", "Transfer-Encoding: chunked\r\n", "5\r\nhello\r\n0\r\n\r\n"),
         false, "Failed to open '%s': return code -3"},
    };
    // Shared with the server's handler, which reads them on each connection while the test body
    // sets them. current picks the case's answer, and good switches to a complete reply for the
    // retry.
    std::atomic<size_t> current{0};
    std::atomic<bool> good{false};
    LoopbackServer server([&](Peer& peer) {
        peer.read_request();
        if (good) {
            peer.send(http_answer("200 OK", "", "complete"));
            return;
        }
        peer.send(cases[current].answer);
        if (cases[current].reset) peer.reset();
    });
    CoreHarness harness;
    std::vector<std::string> failed, retried, cached;
    run_after_start(harness, [&](MirvoInterface* mv) {
        // For each case, on its own URL f0, f1 and so on: a failing open, a look at the cache,
        // then a retry of the same URL that must reach the server again. The cache folder is then
        // wiped so the next case starts empty.
        for (size_t i = 0; i < std::size(cases); ++i) {
            current = i;
            good = false;
            const std::string url = server.url("f" + std::to_string(i));
            failed.push_back(open_and_read(mv, url));
            cached.push_back(cache_files(harness).empty() ? "" : cache_files(harness)[0]);
            good = true;
            retried.push_back(open_and_read(mv, url));
            stdfs::remove_all(user_folder(harness) / "cache");
        }
    });
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(failed[i], "(null)") << c.what;
        EXPECT_EQ(cached[i], "") << c.what << ": no cache file, not even a partial one";
        EXPECT_EQ(retried[i], "complete") << c.what << ": the next open downloads again";
        std::string log = c.log;
        // find locates the URL placeholder. The '%' of "25%" is followed by a space, so it is not
        // matched.
        log.replace(log.find("%s"), 2, server.url("f" + std::to_string(i)));
        EXPECT_TRUE(harness.logged(log)) << log;
    }
}

// An empty file already at the cache name counts as absent and is replaced by the downloaded
// "fresh". A folder at the cache name makes the write fail, so that open returns null.
TEST(HttpOpener, AnEmptyCacheFileIsFetchedAgainAndAnUnwritableOneIsNotServed) {
    LoopbackServer server([](Peer& peer) {
        peer.read_request();
        peer.send(http_answer("200 OK", "", "fresh"));
    });
    const std::string empty_url = server.url("empty");
    const std::string blocked_url = server.url("blocked");
    CoreHarness harness;
    const auto host_file = [&](const std::string& url) {
        return user_folder(harness) / "cache" /
               fs::cache_file_name(url).substr(std::string("user://cache/").size());
    };
    write_file(host_file(empty_url), "");
    stdfs::create_directories(host_file(blocked_url));  // a folder where the file would go
    std::string empty_read, blocked_read;
    run_after_start(harness, [&](MirvoInterface* mv) {
        empty_read = open_and_read(mv, empty_url);
        blocked_read = open_and_read(mv, blocked_url);
    });
    EXPECT_EQ(empty_read, "fresh");
    EXPECT_EQ(read_file(host_file(empty_url)), "fresh");
    EXPECT_EQ(blocked_read, "(null)");
    // The two entries are the rewritten file and the blocking folder.
    EXPECT_EQ(cache_files(harness).size(), 2u) << "no temporary file stays behind";
    EXPECT_TRUE(harness.logged("Writing the cache file '" + fs::cache_file_name(blocked_url) +
                               "' failed; nothing saved."));
}

TEST(HttpBitmapDownload, FetchesIntoTheCacheOnceAndRefusesWhatItMustNot) {
    // answer picks the reply: 0 is a complete 4-byte body, 1 is a 404, and 2 is 4 bytes under a
    // declared 4000.
    std::atomic<int> answer{0};
    LoopbackServer server([&](Peer& peer) {
        peer.read_request();
        if (answer == 0) peer.send(http_answer("200 OK", "Content-Length: 4\r\n", "\x89PNG"));
        if (answer == 1) peer.send(http_answer("404 Not Found", "", ""));
        if (answer == 2) peer.send(http_answer("200 OK", "Content-Length: 4000\r\n", "part"));
    });
    CoreHarness harness;
    harness.boot.developer_mode = true;
    std::optional<std::string> first, second, missing, partial, star;
    int connections_after_two = 0;
    run_after_start(harness, [&](MirvoInterface*) {
        first = fs::fetch_bitmap_into_cache(server.url("ui/b.png").c_str());
        second = fs::fetch_bitmap_into_cache(server.url("ui/b.png").c_str());
        // The second fetch of the same URL comes from the cache, so both fetches together make one
        // connection.
        connections_after_two = server.connections();
        answer = 1;
        missing = fs::fetch_bitmap_into_cache(server.url("gone.png").c_str());
        answer = 2;
        partial = fs::fetch_bitmap_into_cache(server.url("part.png").c_str());
        star = fs::fetch_bitmap_into_cache(server.url("a*.png").c_str());
    });
    const std::string cache_name = fs::cache_file_name(server.url("ui/b.png"));
    EXPECT_EQ(first, cache_name);
    EXPECT_EQ(second, cache_name);
    EXPECT_EQ(connections_after_two, 1);
    EXPECT_EQ(cache_files(harness),
              std::vector<std::string>{cache_name.substr(std::string("user://cache/").size())})
        << "neither the error answer nor the partial one is kept";
    EXPECT_FALSE(missing.has_value());
    EXPECT_FALSE(partial.has_value());
    EXPECT_FALSE(star.has_value());
    EXPECT_EQ(server.connections(), 3) << "the asterisk name is refused before any request";
    EXPECT_TRUE(harness.logged("Done downloading 4 bytes for '" + server.url("ui/b.png") + "'"));
    // 4 of 4000 bytes shows as 0%, and 4000 bytes as 3.9KB (4000 / 1024 is about 3.91).
    EXPECT_TRUE(harness.logged("Download not complete (0% of 3.9KB done). Not saving."));
    EXPECT_EQ(box_count(harness,
                        "Asterisk character ('*') isn't allowed in http:// url file "
                        "names such as '" +
                            server.url("a*.png") + "'\n"),
              1);
}

// A PNG of 3x2 pixels made by the core's own encoder, as a server would hold it.
std::string small_png(const CoreHarness& harness, MirvoInterface* mv) {
    Bitmap* source = mv->CreateBitmap("source", 3, 2, 0);
    for (int i = 0; i < 6; ++i) source->pixels[i] = 0xff336699u;
    EXPECT_TRUE(mv->SaveBitmap(source, "user://source.png", 0));
    mv->ReleaseBitmap(source);
    return read_file(user_folder(harness) / "source.png");
}

TEST(HttpBitmapDownload, ABitmapNamedByAUrlLoadsThroughTheCacheAndRefreshFetchesItAgain) {
    std::string png;
    std::atomic<bool> ready{false};
    // Until ready is set the handler sends nothing. png is filled before ready is set, so any
    // reply carries the finished bytes.
    LoopbackServer server([&](Peer& peer) {
        peer.read_request();
        if (ready) peer.send(http_answer("200 OK", "Content-Length: " + std::to_string(png.size()) + "\r\n", png));
    });
    const std::string url = server.url("art/tile.png");
    CoreHarness harness;
    int32_t width = 0, height = 0, state = 0;
    bool same_record = false;
    int connections_before_refresh = 0;
    run_after_start(harness, [&](MirvoInterface* mv) {
        png = small_png(harness, mv);
        ready = true;
        // GetBitmap with a URL name downloads through the cache and has loaded the bitmap when it
        // returns, as the state read right after shows.
        Bitmap* bitmap = mv->GetBitmap(url.c_str());
        ASSERT_NE(bitmap, nullptr);
        width = bitmap->width;
        height = bitmap->height;
        state = bitmap->state;
        // A second GetBitmap of the same URL gives the same record without a new connection.
        same_record = mv->GetBitmap(url.c_str()) == bitmap;
        connections_before_refresh = server.connections();
        // RefreshBitmap downloads the URL again; the second connection is checked after the run.
        mv->RefreshBitmap(bitmap);
    });
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(state, MV_BITMAP_READY);
    EXPECT_TRUE(same_record);
    EXPECT_EQ(connections_before_refresh, 1) << "asked twice, downloaded once";
    EXPECT_EQ(server.connections(), 2) << "a refresh drops the cached copy and downloads again";
    EXPECT_EQ(read_file(user_folder(harness) / "cache" /
                        fs::cache_file_name(url).substr(std::string("user://cache/").size())),
              png);
    EXPECT_FALSE(harness.logged("Unable to load bitmap"));
}

}  // namespace
}  // namespace mirvo::test

namespace mirvo::test::interrupted {
namespace {

using namespace std::chrono_literals;
namespace stdfs = std::filesystem;

// Of two ".part" files in the cache, one is dated an hour back. After the core starts and serves a
// download, only that old one is gone.
TEST(HttpCache, TemporaryFilesOfInterruptedDownloadsAreRemovedOnce) {
    LoopbackServer server([](Peer& peer) {
        peer.read_request();
        peer.send(http_answer("200 OK", "", "fresh"));
    });
    CoreHarness harness;
    const stdfs::path cache = user_folder(harness) / "cache";
    stdfs::create_directories(cache);
    const stdfs::path old_part = cache / "http__h_a.png.1234.part";
    const stdfs::path new_part = cache / "http__h_b.png.99.part";
    for (const stdfs::path& part : {old_part, new_part}) std::ofstream(part) << "partial";
    stdfs::last_write_time(old_part, stdfs::file_time_type::clock::now() - std::chrono::hours(1));
    std::string read;
    run_after_start(harness, [&](MirvoInterface* mv) { read = open_and_read(mv, server.url("x")); });
    EXPECT_EQ(read, "fresh");
    EXPECT_FALSE(stdfs::exists(old_part)) << "left by a download long ago";
    EXPECT_TRUE(stdfs::exists(new_part)) << "may belong to a download running now";
}

// The server declares 1000 bytes and sends one every 20 ms, up to 100, which would take two
// seconds. After the third byte it queues one Close message to the host, and it stops once the
// client has closed.
TEST(HttpBitmapDownload, ACloseRequestEndsADownloadThatTrickles) {
    CoreHarness harness;
    std::atomic<bool> asked_to_close{false};
    LoopbackServer server([&](Peer& peer) {
        peer.read_request();
        peer.send("HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n");
        for (int i = 0; i < 100 && peer.send("x"); ++i) {
            // exchange sends the Close message only once, even if more than one connection reaches
            // this point.
            if (i == 2 && !asked_to_close.exchange(true)) {
                host::Message close;
                close.kind = host::MessageKind::Close;
                harness.host.push_message(close);
            }
            std::this_thread::sleep_for(20ms);
            if (peer.wait_for_close(1ms)) break;
        }
    });
    // Starts with a value, so a body that never ran would fail the has_value check.
    std::optional<std::string> fetched = "(not run)";
    std::chrono::milliseconds took{};
    run_after_start(harness, [&](MirvoInterface*) {
        const auto start = std::chrono::steady_clock::now();
        fetched = fs::fetch_bitmap_into_cache(server.url("slow.png").c_str());
        took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
    });
    // The fetch gives up without a result, well before the full trickle ends, and leaves no cache
    // file.
    EXPECT_FALSE(fetched.has_value());
    EXPECT_TRUE(asked_to_close);
    EXPECT_LT(took, 1500ms) << "the whole trickle would take two seconds";
    EXPECT_TRUE(cache_files(harness).empty());
    // Close is asked about 40 ms in, since two 20 ms pauses pass before the third byte.
    std::printf("trickling download ended %lld ms after it began (close asked at ~40 ms)\n",
                static_cast<long long>(took.count()));
}

}  // namespace
}  // namespace mirvo::test::interrupted
