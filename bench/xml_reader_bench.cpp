// Throughput of the XML reader against pugixml and expat on the same bytes: a
// generated Dataman-style file of several megabytes (arrays, nodes with several
// attributes, node text, comments). Prints each peer's ratio at the end of the run.
#include <benchmark/benchmark.h>
#include <expat.h>
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <pugixml.hpp>
#include <string>

#include "data/data_messages.h"
#include "data/dataman_loader.h"
#include "data/xml_reader.h"

namespace {

// 8 << 20 = 8,388,608 bytes.
constexpr size_t kTargetSize = 8u << 20;

// A deterministic document of about kTargetSize bytes.
const std::string& document() {
    // Built once on first use, so every parser and every iteration reads the same bytes.
    static const std::string text = [] {
        std::string out;
        out.reserve(kTargetSize + 4096);
        uint32_t seed = 12345;
        auto next = [&seed](uint32_t range) {
            // A linear congruential step; (seed >> 8) % range picks the value.
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 8) % range;
        };
        static const char* const kWords[] = {"alpha", "bravo",   "charlie", "delta",
                                             "echo",  "foxtrot", "golf",    "hotel",
                                             "india", "juliet",  "kilo",    "lima"};
        char line[512];
        // Each formatted line stays well under the 512-byte buffer, so snprintf's return value is
        // the number of bytes written.
        auto add = [&](int length) { out.append(line, static_cast<size_t>(length)); };
        out += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>\n";
        // Size is checked only between arrays, so the document ends up past kTargetSize by part of
        // one 200-node array.
        for (int array = 0; out.size() < kTargetSize; ++array) {
            add(std::snprintf(
                line, sizeof line,
                "  <!-- array %d of the generated set -->\n  <array id=\"group_%d\">\n", array,
                array));
            for (int node = 0; node < 200; ++node) {
                // kind is 0–7: 0–4 (five in eight) give a self-closing node with eight attributes,
                // 5–6 give a text node, and 7 gives an empty element with a file attribute.
                uint32_t kind = next(8);
                if (kind < 5) {
                    add(std::snprintf(
                        line, sizeof line,
                        "    <node id=\"n%d_%d\" name=\"%s %s\" x=\"%u\" y=\"%u\" w=\"%u\" "
                        "h=\"%u\" pack_mode=\"atlas\" flags=\"A,B,C\"/>\n",
                        array, node, kWords[next(12)], kWords[next(12)], next(2048), next(2048),
                        next(512), next(512)));
                } else if (kind < 7) {
                    add(std::snprintf(line, sizeof line, "    <node id=\"n%d_%d\" lang=\"en\">",
                                      array, node));
                    // Between 3 and 10 words, each followed by a space.
                    for (uint32_t w = 0, words = 3 + next(8); w < words; ++w) {
                        out += kWords[next(12)];
                        out += ' ';
                    }
                    out += "</node>\n";
                } else {
                    add(std::snprintf(
                        line, sizeof line,
                        "    <node id=\"n%d_%d\" file=\"ui/%s.png\" size=\"%u\"></node>\n", array,
                        node, kWords[next(12)], next(100000)));
                }
                // Adds a comment after nodes 49, 99, 149 and 199, four per array.
                if (node % 50 == 49) out += "    <!-- checkpoint -->\n";
            }
            out += "  </array>\n";
        }
        out += "</root>\n";
        return out;
    }();
    return text;
}

// Each parser reads the whole document once and returns a count, so that nothing
// is optimised away. Not inlined: callgrind collects inside these only.
extern "C" __attribute__((noinline)) uint64_t bench_parse_mirvo(const char* data, size_t size) {
    // Counts every non-null block as its count plus one until the reader reports the end. It
    // returns 0 when the buffer cannot be opened.
    mirvo::data::MV_XMLReader reader;
    if (!reader.open_buffer("bench.xml", data, size)) return 0;
    uint64_t count = 0;
    while (!reader.at_end()) {
        const mirvo::data::XmlBlock* block = reader.next_block();
        if (block != nullptr) count += static_cast<uint64_t>(block->count) + 1;
    }
    return count;
}

extern "C" __attribute__((noinline)) uint64_t bench_parse_pugixml(const char* data, size_t size) {
    pugi::xml_document doc;
    pugi::xml_parse_result result = doc.load_buffer(data, size);
    // The +1 keeps a successful parse nonzero even when the first child's type enum is 0.
    return result ? static_cast<uint64_t>(doc.first_child().type()) + 1 : 0;
}

struct ExpatCount {
    uint64_t count = 0;
};

// Adds one per element plus one per attribute. Expat passes attributes as name/value pairs ending
// in a null, hence the step of two.
void XMLCALL expat_start(void* user, const XML_Char*, const XML_Char** attributes) {
    auto* counter = static_cast<ExpatCount*>(user);
    counter->count += 1;
    for (const XML_Char** a = attributes; *a != nullptr; a += 2) counter->count += 1;
}

void XMLCALL expat_end(void* user, const XML_Char*) {
    static_cast<ExpatCount*>(user)->count += 1;
}

void XMLCALL expat_text(void* user, const XML_Char*, int length) {
    // Counts each non-empty text callback. Expat may split one run of text across several calls.
    static_cast<ExpatCount*>(user)->count += static_cast<uint64_t>(length > 0);
}

extern "C" __attribute__((noinline)) uint64_t bench_parse_expat(const char* data, size_t size) {
    XML_Parser parser = XML_ParserCreate(nullptr);
    ExpatCount counter;
    XML_SetUserData(parser, &counter);
    XML_SetElementHandler(parser, expat_start, expat_end);
    XML_SetCharacterDataHandler(parser, expat_text);
    // The whole buffer goes in as a single final chunk; 8 MB fits the int length.
    bool ok = XML_Parse(parser, data, static_cast<int>(size), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok ? counter.count : 0;
}

extern "C" __attribute__((noinline)) uint64_t bench_load_dataman(const char* data, size_t size) {
    auto file = mirvo::data::load_dataman_buffer("bench.xml", data, size);
    return file->arrays.size();
}

using ParseFunction = uint64_t (*)(const char*, size_t);

// A result of 0 means failure for every parser, so one untimed parse checks the document first.
// Google Benchmark does not enter the loop after SkipWithError. SetBytesProcessed produces the
// bytes_per_second counter the reporter reads.
void run_parser(benchmark::State& state, ParseFunction parse) {
    const std::string& text = document();
    if (parse(text.data(), text.size()) == 0) state.SkipWithError("the document did not parse");
    for (auto _ : state) benchmark::DoNotOptimize(parse(text.data(), text.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}

void BM_MirvoReader(benchmark::State& state) {
    run_parser(state, bench_parse_mirvo);
}
void BM_Pugixml(benchmark::State& state) {
    run_parser(state, bench_parse_pugixml);
}
void BM_Expat(benchmark::State& state) {
    run_parser(state, bench_parse_expat);
}
void BM_DatamanLoad(benchmark::State& state) {
    run_parser(state, bench_load_dataman);
}

BENCHMARK(BM_MirvoReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pugixml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Expat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DatamanLoad)->Unit(benchmark::kMillisecond);

// The console report, then the reader's throughput over each peer's.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    using ConsoleReporter::ConsoleReporter;

    // Prints as usual, then keeps each function's bytes_per_second. Plain iterations are kept, and
    // with repetitions only the median aggregate is kept. Errored runs are left out.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            auto rate = run.counters.find("bytes_per_second");
            // With repetitions, the median stands for the benchmark.
            bool usable = run.run_type == Run::RT_Iteration || run.aggregate_name == "median";
            if (usable && !run.error_occurred && rate != run.counters.end())
                rates_[run.run_name.function_name] = rate->second.value;
        }
    }
    // Prints nothing extra unless the reader's rate was recorded. Each ratio is reader rate over
    // that peer's rate, so 200 MB/s against 100 MB/s prints 2.00x and the reader's own line prints
    // 1.00x.
    void Finalize() override {
        ConsoleReporter::Finalize();
        auto reader = rates_.find("BM_MirvoReader");
        if (reader == rates_.end()) return;
        std::printf("\nDocument: %.2f MB\n", static_cast<double>(document().size()) / 1e6);
        for (const auto& [name, rate] : rates_)
            std::printf("%-16s %8.1f MB/s   reader / this: %.2fx\n", name.c_str(), rate / 1e6,
                        reader->second / rate);
    }

  private:
    // Keyed by function name; std::map prints these in alphabetical order.
    std::map<std::string, double> rates_;
};

// Maps a --parse-once name to its function; an unknown name gives nullptr and exit code 2.
ParseFunction parser_named(const std::string& name) {
    if (name == "mirvo") return bench_parse_mirvo;
    if (name == "pugixml") return bench_parse_pugixml;
    if (name == "expat") return bench_parse_expat;
    if (name == "dataman") return bench_load_dataman;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    // Keep freed memory in the process: otherwise each parse of a peer that allocates
    // per document pays the kernel for fresh pages, and that noise would dominate.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    // Freed memory at the top of the heap is not returned to the system until 1 GiB accumulates.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);

    // The document has no errors; nothing is reported, but keep the output clean.
    mirvo::data::set_data_message_sink([](const mirvo::data::DataMessage&) {});

    const char kParseOnce[] = "--parse-once=";
    if (argc == 2 && std::strncmp(argv[1], kParseOnce, sizeof kParseOnce - 1) == 0) {
        ParseFunction parse = parser_named(argv[1] + sizeof kParseOnce - 1);
        if (parse == nullptr) {
            std::fprintf(stderr, "usage: %s --parse-once=mirvo|pugixml|expat|dataman\n", argv[0]);
            return 2;
        }
        const std::string& text = document();
        uint64_t result = parse(text.data(), text.size());
        std::printf("bytes %zu result %llu\n", text.size(),
                    static_cast<unsigned long long>(result));
        // Exits with 1 when the parser returned 0, which is the failure result of every parser
        // here.
        return result != 0 ? 0 : 1;
    }

    // Initialize removes Google Benchmark's own flags before any leftover arguments are reported.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
