// Loading the renderer, input and sound libraries: where they are found, their
// checks and log lines, the DirectX refusal, the null sound back end, and broken
// library files. The back ends are real shared libraries copied into the game folder.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "back_end_file.h"
#include "core_harness.h"
#include "platform/core_context.h"
#include "platform/implementation_libraries.h"
#include "render/draw_state.h"
#include "runtime/core_state.h"
#include "runtime/log.h"

namespace mirvo::test {
namespace {

namespace stdfs = std::filesystem;

constexpr int kSystem = MV_LEVEL_SYSTEM;
constexpr int kWarning = MV_LEVEL_WARNING;
constexpr int kError = MV_LEVEL_ERROR;

// A log line as the log recorded it: its level and its exact text.
struct Line {
    int level;
    std::string text;
    // The defaulted equality compares level and text together, so std::search and std::find below
    // match a line only when both agree; the right text at another level does not count.
    bool operator==(const Line&) const = default;
};

// Formats lines for failure messages, one per row as level and quoted text. Only a final newline
// is shown as the two characters backslash and n, so expectations that differ only by that newline
// stay visible; newlines inside the text print as they are.
std::string describe(const std::vector<Line>& lines) {
    std::string text;
    for (const Line& line : lines) {
        std::string shown = line.text;
        if (!shown.empty() && shown.back() == '\n') shown.replace(shown.size() - 1, 1, "\\n");
        text += "  " + std::to_string(line.level) + " \"" + shown + "\"\n";
    }
    return text;
}

// Success when `run` appears in `lines` as consecutive lines.
::testing::AssertionResult contains_run(const std::vector<Line>& lines,
                                        const std::vector<Line>& run) {
    // std::search needs the whole run present, consecutive and in order. An empty run matches at
    // lines.begin(), which is a failure only when lines is empty too.
    if (std::search(lines.begin(), lines.end(), run.begin(), run.end()) != lines.end())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected the lines\n"
                                         << describe(run) << "in\n"
                                         << describe(lines);
}

// Prints a pointer with %p. The tests embed the result in expected call strings such as
// SetCoreInterface(...) and InputInit(...); snprintf truncates anything longer than 31 characters.
std::string address_text(const void* address) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", address);
    return text;
}

// What the core holds at a moment of the run.
struct Snapshot {
    std::vector<Line> lines;
    RendImp* renderer = nullptr;
    std::vector<InputImp*> inputs;
    SoundImp* sound = nullptr;
    // The SetColor entry of the core table, held as void* so a test can compare it with
    // render::SetColorRedFirst or render::SetColorBlueFirst.
    void* set_color = nullptr;
    // The host's running unload count; tests compare it between two moments rather than reading it
    // alone.
    int32_t unloads = 0;
};

// Copies the whole log history up to this moment, so lines logged later are not seen. It also
// copies input_imp_count() entries from the input array.
Snapshot take_snapshot(CoreHarness& harness) {
    Snapshot snapshot;
    for (const runtime::LogEntry& entry : runtime::log_history())
        snapshot.lines.push_back({entry.level, entry.text});
    snapshot.renderer = platform::renderer_imp();
    for (int32_t i = 0; i < platform::input_imp_count(); ++i)
        snapshot.inputs.push_back(platform::input_imps()[i]);
    snapshot.sound = platform::sound_imp();
    snapshot.set_color = reinterpret_cast<void*>(harness.mv()->SetColor);
    snapshot.unloads = harness.host.unload_count();
    return snapshot;
}

// Snapshots when the program checks its parameters (the renderer library is loaded
// by then) and when its init runs (the input and sound libraries too). The
// configuration loads the renderer before the log is open, so its lines are seen by
// loading it once more from init (`at_reload`).
struct Moments {
    Snapshot at_check;
    Snapshot at_init;
    Snapshot at_reload;
};

// Allows real libraries and runs a single frame. before_init runs inside the parameter-check
// event, after the at_check snapshot, so it can change the boot settings before the input and
// sound libraries are loaded.
Moments run_core(CoreHarness& harness, const std::function<void()>& before_init = {}) {
    Moments run;
    harness.host.allow_real_libraries(true);
    harness.frames = 1;
    // The lambdas capture run and harness by reference; that is valid because harness.run()
    // returns before run_core does. Every event is answered with 0.
    harness.on_event = [&](const CoreEvent& event) {
        if (event.type == MV_EVENT_PARAMETER_CHECK) {
            run.at_check = take_snapshot(harness);
            if (before_init) before_init();
        }
        return 0;
    };
    harness.on_init = [&] {
        run.at_init = take_snapshot(harness);
        // The number of lines logged before the reload. The erase below removes that prefix, so
        // at_reload.lines holds only what the unload and reload logged.
        size_t logged = run.at_init.lines.size();
        platform::unload_renderer_library();
        // The reload happens inside init, so the renderer bound for the rest of the run is the
        // reloaded one; shutdown unloads that one.
        platform::load_renderer_library();
        run.at_reload = take_snapshot(harness);
        run.at_reload.lines.erase(run.at_reload.lines.begin(),
                                  run.at_reload.lines.begin() + static_cast<std::ptrdiff_t>(logged));
        return true;
    };
    harness.run();
    return run;
}

// The library names the core asked the host for that contain `stem`.
std::vector<std::string> tried(CoreHarness& harness, const std::string& stem) {
    // Keeps the requested names in the order the host received them. This includes the second
    // search made by the reload in init.
    std::vector<std::string> names;
    for (const std::string& name : harness.host.loaded_names())
        if (name.find(stem) != std::string::npos) names.push_back(name);
    return names;
}

TEST(RendererLibrary, IsLookedForInResCoreThenInRes) {
    struct Case {
        bool in_core, in_res;
        std::vector<std::string> tried;  // below res://
    };
    // The three cases are: the library only in res/core, only in res, and in both. The configured
    // name ends in .dll, but the expected paths are .so files. res/core is asked first. res is
    // asked only when res/core had nothing, so with both present res is never asked.
    const Case cases[] = {
        {true, false, {"core/rec_renderer.so"}},
        {false, true, {"core/rec_renderer.so", "rec_renderer.so"}},
        {true, true, {"core/rec_renderer.so"}},
    };
    for (const Case& c : cases) {
        CoreHarness harness;
        harness.boot.renderer_library = "rec_renderer.dll";
        std::optional<BackEnd> in_core, in_res;
        if (c.in_core) in_core.emplace("rec_renderer", harness.folder / "res/core/rec_renderer.so");
        if (c.in_res) in_res.emplace("rec_renderer", harness.folder / "res/rec_renderer.so");
        Moments run = run_core(harness);

        std::vector<std::string> expected;
        for (const std::string& name : c.tried)
            expected.push_back((harness.folder / "res" / name).string());
        std::vector<std::string> first_load = tried(harness, "rec_renderer");
        // Cuts the list to the first search; later names come from the reload in init. If fewer
        // names were tried than expected, nothing is cut and the comparison fails.
        first_load.resize(std::min(first_load.size(), expected.size()));
        EXPECT_EQ(first_load, expected);
        EXPECT_NE(run.at_check.renderer, nullptr);
        // The log lines are checked on the reload, since the first load happens before the log is
        // open. The first expected line ends in ": " with no newline, and the description follows
        // as its own entry.
        EXPECT_TRUE(
            contains_run(run.at_reload.lines, {{kSystem, "Using RendImp Library: 'rec_renderer.dll': "},
                                               {kSystem, "Recording renderer.\n"}}));
        // Checked after harness.run() has shut the core down.
        EXPECT_EQ(platform::renderer_imp(), nullptr) << "unloaded at shutdown";
    }
}

TEST(RendererLibrary, BindingRebuildsTheTableForTheRenderersColourOrderAndHandsItOver) {
    struct Case {
        int64_t order;
        void (*set_color)(float, float, float);
    };
    // Order 0 selects the red-first SetColor. Both 1 and a negative value such as -3 select the
    // blue-first one.
    const Case cases[] = {
        {0, &render::SetColorRedFirst},
        {1, &render::SetColorBlueFirst},
        {-3, &render::SetColorBlueFirst},
    };
    for (const Case& c : cases) {
        CoreHarness harness;
        harness.boot.renderer_library = "rec_renderer.dll";
        BackEnd renderer("rec_renderer", harness.folder / "res/core/rec_renderer.so");
        // Sets the value this back end returns from GetVertexColorOrder, which decides the
        // SetColor bound in the core table.
        renderer.answer("GetVertexColorOrder", c.order);
        Snapshot loaded = run_core(harness).at_check;

        EXPECT_EQ(loaded.set_color, reinterpret_cast<void*>(c.set_color)) << "order " << c.order;
        std::vector<std::string> calls = renderer.calls();
        // The loading sequence must be the prefix of the recorded calls. Calls after it, from the
        // frame and the reload, are not checked. ASSERT_GE stops the test before calls.begin() +
        // loading.size() could run past the end.
        const std::vector<std::string> loading = {
            "GetInterface()", "IsSupported()", "GetDescription()", "GetVertexColorOrder()",
            "SetCoreInterface(" + address_text(harness.mv()) + ")"};
        ASSERT_GE(calls.size(), loading.size());
        EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + loading.size()), loading);
    }
}

TEST(RendererLibrary, DirectXRenderersNeedTheirVersionInstalled) {
    struct Case {
        const char* name;
        std::optional<uint32_t> installed;
        std::vector<Line> lines;  // after "Using RendImp Library: ..."
        bool bound;
    };
    const Line refused = {kWarning, "DirectX version not supported.\n"};
    const Line bound = {kSystem, "Recording renderer.\n"};
    // Each DirectX renderer has one version that is refused and one that is accepted: d3d9 refuses
    // 8.1 and accepts 9.0c, d3d10 refuses 9.0c and accepts 10.0, and d3d8 accepts 8.0 and refuses
    // 7.0a. The version is logged in the form the case shows.
    const Case cases[] = {
        {"ri_d3d9", 0x80100, {{kSystem, "DirectX 8.1 installed (80100)\n"}, refused}, false},
        {"ri_d3d9", 0, {{kSystem, "DirectX not installed (0)\n"}, refused}, false},
        {"ri_d3d9", 0x90003, {{kSystem, "DirectX 9.0c installed (90003)\n"}, bound}, true},
        {"ri_d3d10", 0x90003, {{kSystem, "DirectX 9.0c installed (90003)\n"}, refused}, false},
        {"ri_d3d10", 0xA0000, {{kSystem, "DirectX 10.0 installed (A0000)\n"}, bound}, true},
        {"ri_d3d8", 0x80000, {{kSystem, "DirectX 8.0 installed (80000)\n"}, bound}, true},
        {"ri_d3d8", 0x70001, {{kSystem, "DirectX 7.0a installed (70001)\n"}, refused}, false},
        // Detection failed: the renderer itself decides.
        {"ri_d3d9",
         std::nullopt,
         {{kSystem, "Unknown version of DirectX installed\n"}, bound},
         true},
        {"ri_soft", 0, {bound}, true},  // no DirectX in the name: no detection
    };
    for (const Case& c : cases) {
        const std::string name = c.name;
        CoreHarness harness;
        harness.boot.renderer_library = name + ".dll";
        // std::nullopt makes the host's detection fail, which leads to the "Unknown version" case.
        harness.host.set_directx_version(c.installed);
        // Every case copies the same rec_renderer build under the configured name. Only the name
        // and the reported version differ between cases.
        BackEnd renderer("rec_renderer", harness.folder / "res/core" / (name + ".so"));
        Moments run = run_core(harness);
        const Snapshot& loaded = run.at_check;

        std::vector<Line> expected = {{kSystem, "Using RendImp Library: '" + name + ".dll': "}};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        // Without a renderer initialisation fails; the lines are those of the second
        // try once the log is open.
        EXPECT_TRUE(contains_run(c.bound ? run.at_reload.lines : run.at_check.lines, expected))
            << name << " " << c.installed.value_or(~0u);
        EXPECT_EQ(loaded.renderer != nullptr, c.bound) << name;
        if (!c.bound) {
            // The refusal comes before the host is asked to load anything, so no name containing
            // the renderer's stem was requested.
            EXPECT_TRUE(tried(harness, name).empty()) << "a refused renderer is not loaded";
        }
    }
}

TEST(InputLibraries, LoadedInOrderThenInitialisedAndAnUnsupportedOneIsNotCounted) {
    CoreHarness harness;
    // The libraries sit in different places: a and c in res/core, b in res. Each is copied from
    // the same test_input build.
    BackEnd a("test_input", harness.folder / "res/core/in_a.so");
    BackEnd b("test_input", harness.folder / "res/in_b.so");
    BackEnd c("test_input", harness.folder / "res/core/in_c.so");
    a.answer("IsSupported", 0);
    // The configuration names one input library; the list holds up to eight.
    Moments run = run_core(harness, [] {
        runtime::BootSettings& boot = runtime::core().boot;
        boot.input_libraries[0] = "in_a.dll";
        boot.input_libraries[2] = "in_b.dll";  // the empty name between is skipped
        boot.input_libraries[3] = "in_c.dll";
    });
    const Snapshot& at_init = run.at_init;

    // a logs "Loaded ok" before its warning, so the support check comes after loading. InputInit
    // appears only twice, for b and c, and only after all three names were handled.
    const std::vector<Line> expected = {
        {kSystem, "InputImp Library: 'in_a.dll'\n"},
        {kSystem, "InputImp Library Loaded ok.\n"},
        {kWarning, "InputImp is not supported on this system.\n"},
        {kSystem, "InputImp Library: 'in_b.dll'\n"},
        {kSystem, "InputImp Library Loaded ok.\n"},
        {kSystem, "InputImp Library: 'in_c.dll'\n"},
        {kSystem, "InputImp Library Loaded ok.\n"},
        {MV_LEVEL_INFO, "test_input: InputInit"},  // each back end, once all are loaded
        {MV_LEVEL_INFO, "test_input: InputInit"},
    };
    EXPECT_TRUE(contains_run(at_init.lines, expected));
    // The unsupported library is not counted, which leaves only b and c.
    ASSERT_EQ(at_init.inputs.size(), 2u);
    EXPECT_NE(at_init.inputs[0], at_init.inputs[1]);
    // Exactly one unload happens between the parameter check and init, and it is a's.
    EXPECT_EQ(at_init.unloads, run.at_check.unloads + 1) << "the unsupported library is unloaded";

    // Each input back end is initialised with the core context and the core table.
    const std::string init = "InputInit(" + address_text(&platform::core_context()) + ", " +
                             address_text(harness.mv()) + ")";
    // a is never initialised or released; its calls stop at IsSupported.
    EXPECT_EQ(a.calls(), (std::vector<std::string>{"GetInterface()", "IsSupported()"}));
    // Because run_core renders one frame, b and c each see exactly one begin/end pair before
    // InputRelease at shutdown.
    for (BackEnd* loaded : {&b, &c})
        EXPECT_EQ(loaded->calls(),
                  (std::vector<std::string>{"GetInterface()", "IsSupported()", init,
                                            "InputFrameBegin()", "InputFrameEnd()",
                                            "InputRelease()"}))
            << "one frame between start and release";
    // Checked after the run has ended.
    EXPECT_EQ(platform::input_imp_count(), 0) << "forgotten at shutdown";
}

TEST(SoundLibrary, StartsWithTheCoreContextAndAppliedParametersAndIsUnloadedAtShutdown) {
    CoreHarness harness;
    harness.boot.sound_library = "snd.dll";
    BackEnd sound("test_sound", harness.folder / "res/core/snd.so");
    Snapshot at_init = run_core(harness).at_init;

    EXPECT_TRUE(contains_run(at_init.lines, {{kSystem, "SoundImp Library: 'snd.dll'\n"},
                                             {kSystem, "SoundImp Library Loaded ok.\n"},
                                             {kSystem, "SoundImp initialized."}}));
    EXPECT_NE(at_init.sound, platform::null_sound_imp());
    // SoundInit receives the core context and the applied parameters.
    const std::string init = "SoundInit(" + address_text(&platform::core_context()) + ", " +
                             address_text(&runtime::core().applied_parameters) + ")";
    // The sound library gets no IsSupported call, unlike the input libraries: SoundInit follows
    // GetInterface directly.
    EXPECT_EQ(sound.calls(), (std::vector<std::string>{"GetInterface()", init, "SoundFrameBegin()",
                                                       "SoundFrameEnd()", "SoundShutdown()"}));

    // The release lines must be consecutive, with "Releasing" before "Unloading".
    std::vector<std::string> texts = harness.log_texts();
    const std::vector<std::string> release = {"Releasing Sound Implementation.",
                                              "Unloading SoundImp Library."};
    EXPECT_NE(std::search(texts.begin(), texts.end(), release.begin(), release.end()), texts.end());
    // After unloading, sound_imp() returns the null implementation, not nullptr.
    EXPECT_EQ(platform::sound_imp(), platform::null_sound_imp()) << "the null one after unloading";
}

TEST(SoundLibrary, AnEmptyNameMeansNoSoundLibraryAndOneInfoLine) {
    CoreHarness harness;
    // Replaces the program file. Both variants name ri_d3d8 as the renderer and an empty
    // sound_implementation, and logging is verbose down to INFO.
    harness.prog_xml =
        "<?xml version=\"1.0\"?>\n<prog>\n<array id=\"PARAMETERS\">\n"
        "  <node id=\"DEVELOPER\" console=\"1\" logging=\"1\" logging_verbose_level=\"INFO\"/>\n</array>\n"
        "<array id=\"VARIANTS\">\n"
        "  <node id=\"LINUX/LARGE\" renderer_implementation=\"ri_d3d8\" sound_implementation=\"\"/>\n"
        "  <node id=\"WINDOWS\" renderer_implementation=\"ri_d3d8\" sound_implementation=\"\"/>\n"
        "</array>\n</prog>\n";
    Snapshot at_init = run_core(harness).at_init;
    EXPECT_EQ(at_init.sound, platform::null_sound_imp());
    const std::vector<std::string> texts = harness.log_texts();
    // Exactly one such line. The loop below checks that no load was attempted and that the
    // missing-implementation warning never appears.
    EXPECT_EQ(std::count(texts.begin(), texts.end(),
                         "No sound library named (sound_implementation is empty): Null Sound "
                         "Implementation in use."),
              1);
    for (const std::string& text : texts) {
        EXPECT_EQ(text.find("SoundImp Library"), std::string::npos) << text;
        EXPECT_EQ(text.find("No Sound Implementation available."), std::string::npos) << text;
    }
}

TEST(SoundLibrary, TheNullImplementationLoadsEverythingAndPlaysNothing) {
    // Called directly, with no harness run. The arguments are arbitrary, and null pointers are
    // passed where objects would go.
    SoundImp* null_sound = platform::null_sound_imp();
    const SoundImpOps& ops = *null_sound->ops;
    EXPECT_STREQ(ops.GetDescription(null_sound), "SoundImp Null");
    EXPECT_TRUE(ops.IsSupported(null_sound));
    EXPECT_TRUE(ops.SoundInit(null_sound, &platform::core_context(), nullptr));
    EXPECT_TRUE(ops.SoundLoad(null_sound, nullptr, "a.wav"));
    EXPECT_TRUE(ops.Op28(null_sound, 5));
    EXPECT_EQ(ops.SoundPlay(null_sound, nullptr, 1, 2, 3), 0);
    EXPECT_FALSE(ops.Op15(null_sound, 1));
    EXPECT_EQ(ops.Op16(null_sound, 1), 0);
    EXPECT_EQ(ops.MusicCurrent(null_sound), nullptr);
    EXPECT_EQ(ops.Op26(null_sound, 1, 2), 0);
    EXPECT_EQ(ops.Op29(null_sound, 1, 2, 3, 4, 5), 0);
    EXPECT_EQ(ops.Op7(null_sound, 4), 0);
    // Reads the ops table as MV_SOUNDIMP_OP_COUNT consecutive function pointers, so that every
    // slot is checked to be filled, including ops not called above.
    auto* positions = reinterpret_cast<void* const*>(&ops);
    for (int i = 0; i < MV_SOUNDIMP_OP_COUNT; ++i)
        EXPECT_NE(positions[i], nullptr) << "position " << i;
}

// Broken libraries of each kind: the messages in order and the fallback.
enum class Kind { Renderer, Input, Sound };
enum class Fault { Missing, NotALibrary, Truncated, NoExport, NullObject, Unsupported, InitFails };

struct FaultCase {
    Kind kind;
    Fault fault;
    // The consecutive run expected in the log. For the Missing, NotALibrary and Truncated cases,
    // the last entry must be the fatal line, because the test finds it with back().
    std::vector<Line> lines;
};

// Every broken file is named bad.so. Missing places nothing. NotALibrary and Truncated place their
// file in res, not res/core, so res/core misses first and res gives the real reason. The other
// faults put a working build into res/core. back_end belongs to the caller so the back end lives
// through the run.
void place_broken_library(CoreHarness& harness, Fault fault, const std::string& built,
                          std::optional<BackEnd>& back_end) {
    const stdfs::path in_res = harness.folder / "res/bad.so";
    switch (fault) {
        case Fault::Missing:
            break;
        case Fault::NotALibrary:
            std::ofstream(in_res) << "This is a text file, not a shared object.\n";
            break;
        case Fault::Truncated: {
            // Cut right after the file header: the loader reads past the end.
            std::ifstream whole(built_back_end(built), std::ios::binary);
            // The 64 bytes start as zeros. If the built file were shorter, the rest would stay
            // zero.
            std::string head(64, '\0');
            whole.read(head.data(), static_cast<std::streamsize>(head.size()));
            std::ofstream(in_res, std::ios::binary) << head;
            break;
        }
        case Fault::NoExport:
            stdfs::create_directories(harness.folder / "res/core");
            stdfs::copy_file(built_back_end("no_export"), harness.folder / "res/core/bad.so");
            break;
        case Fault::NullObject:
            back_end.emplace(built, harness.folder / "res/core/bad.so");
            back_end->answer("GetInterface", 0);
            break;
        case Fault::Unsupported:
            back_end.emplace(built, harness.folder / "res/core/bad.so");
            back_end->answer("IsSupported", 0);
            break;
        // This answer only has an effect for the sound build; only the sound cases use InitFails.
        case Fault::InitFails:
            back_end.emplace(built, harness.folder / "res/core/bad.so");
            back_end->answer("SoundInit", 0);
            break;
    }
}

TEST(BrokenLibraries, ReportTheirFaultAndFallBack) {
    const Line use_renderer = {kSystem, "Using RendImp Library: 'bad.dll': "};
    const Line input = {kSystem, "InputImp Library: 'bad.dll'\n"};
    const Line sound = {kSystem, "SoundImp Library: 'bad.dll'\n"};
    const Line no_sound = {kWarning, "No Sound Implementation available."};
    // A renderer that is not supported gets a warning, not a fatal line. Every sound fault that
    // leaves no implementation ends with the no_sound warning. InitFails even logs "Loaded ok"
    // first.
    const FaultCase cases[] = {
        {Kind::Renderer,
         Fault::Missing,
         {use_renderer, {kError, "[FATAL] RendImp Library not found or bad (not found).\n"}}},
        {Kind::Renderer,
         Fault::NotALibrary,
         {use_renderer, {kError, "[FATAL] RendImp Library not found or bad (not a library this engine can load).\n"}}},
        {Kind::Renderer,
         Fault::Truncated,
         {use_renderer, {kError, "[FATAL] RendImp Library not found or bad (not a library this engine can load).\n"}}},
        {Kind::Renderer,
         Fault::NoExport,
         {use_renderer,
          {kError, "[FATAL] RendImp Library, no MIRVO_RendImp_GetInterface function exported.\n"}}},
        {Kind::Renderer,
         Fault::NullObject,
         {use_renderer, {kError, "[FATAL] RendImp Library, GetInterface failed.\n"}}},
        {Kind::Renderer,
         Fault::Unsupported,
         {use_renderer, {kWarning, "RendImp is not supported on this system.\n"}}},

        {Kind::Input,
         Fault::Missing,
         {input, {kError, "[FATAL] InputImp Library not found or bad (not found).\n"}}},
        {Kind::Input,
         Fault::NotALibrary,
         {input, {kError, "[FATAL] InputImp Library not found or bad (not a library this engine can load).\n"}}},
        {Kind::Input,
         Fault::Truncated,
         {input, {kError, "[FATAL] InputImp Library not found or bad (not a library this engine can load).\n"}}},
        {Kind::Input,
         Fault::NoExport,
         {input,
          {kError,
           "[FATAL] InputImp Library, no MIRVO_InputImp_GetInterface function exported.\n"}}},
        {Kind::Input,
         Fault::NullObject,
         {input, {kError, "[FATAL] InputImp Library, GetInterface failed.\n"}}},

        {Kind::Sound,
         Fault::Missing,
         {sound, {kError, "[FATAL] SoundImp Library not found or bad (not found).\n"}}},
        {Kind::Sound,
         Fault::NotALibrary,
         {sound, {kError, "[FATAL] SoundImp Library not found or bad (not a library this engine can load).\n"}}},
        {Kind::Sound,
         Fault::Truncated,
         {sound, {kError, "[FATAL] SoundImp Library not found or bad (not a library this engine can load).\n"}}},
        {Kind::Sound,
         Fault::NoExport,
         {sound,
          {kError, "[FATAL] SoundImp Library, no MIRVO_SoundImp_GetInterface function exported.\n"},
          no_sound}},
        {Kind::Sound,
         Fault::NullObject,
         {sound, {kError, "[FATAL] SoundImp Library, GetInterface failed.\n"}, no_sound}},
        {Kind::Sound,
         Fault::InitFails,
         {sound, {kSystem, "SoundImp Library Loaded ok.\n"}, no_sound}},
    };
    for (const FaultCase& c : cases) {
        // A fresh harness for each case, so files and core state do not carry over from one case
        // to the next.
        CoreHarness harness;
        std::optional<BackEnd> back_end;
        switch (c.kind) {
            case Kind::Renderer:
                harness.boot.renderer_library = "bad.dll";
                place_broken_library(harness, c.fault, "rec_renderer", back_end);
                break;
            case Kind::Input:
                harness.boot.input_libraries[0] = "bad.dll";
                place_broken_library(harness, c.fault, "test_input", back_end);
                break;
            case Kind::Sound:
                harness.boot.sound_library = "bad.dll";
                place_broken_library(harness, c.fault, "test_sound", back_end);
                break;
        }
        Moments run = run_core(harness);

        const std::string label = "kind " + std::to_string(static_cast<int>(c.kind)) + ", fault " +
                                  std::to_string(static_cast<int>(c.fault));
        // A library that did not load is followed by the loader's own reason.
        if (c.fault == Fault::Missing || c.fault == Fault::NotALibrary || c.fault == Fault::Truncated) {
            // Renderer faults are read at the parameter check. Input and sound faults are read at
            // init, where those libraries have been loaded.
            const std::vector<Line>& lines = c.kind == Kind::Renderer ? run.at_check.lines : run.at_init.lines;
            auto fatal = std::find(lines.begin(), lines.end(), c.lines.back());
            ASSERT_NE(fatal, lines.end()) << label;
            // The line after the fatal one must exist, be an error, and name bad.so.
            ASSERT_NE(fatal + 1, lines.end()) << label;
            EXPECT_EQ((fatal + 1)->level, kError) << label;
            EXPECT_NE((fatal + 1)->text.find("bad.so"), std::string::npos) << (fatal + 1)->text;
            // The place that had the file tells why, not the one that had none.
            EXPECT_EQ((fatal + 1)->text.find("No such file") == std::string::npos, c.fault != Fault::Missing)
                << (fatal + 1)->text;
            // For sound, the null fallback warning follows directly after the loader's reason.
            if (c.kind == Kind::Sound) {
                ASSERT_NE(fatal + 2, lines.end()) << label;
                EXPECT_EQ(*(fatal + 2), no_sound) << label;
            }
        }
        if (c.kind == Kind::Renderer) {
            // Without a renderer the start-up goes on to the renderer's initialisation.
            EXPECT_TRUE(contains_run(run.at_check.lines, c.lines)) << label;
            EXPECT_EQ(run.at_check.renderer, nullptr) << label;
            // Renderer faults are checked only at the parameter check; the init checks are
            // skipped.
            continue;
        }
        // The program's init still runs.
        EXPECT_TRUE(contains_run(run.at_init.lines, c.lines)) << label;
        if (c.kind == Kind::Input) {
            EXPECT_TRUE(run.at_init.inputs.empty()) << label;
        } else {
            EXPECT_EQ(run.at_init.sound, platform::null_sound_imp()) << label;
        }
    }
}

}  // namespace
}  // namespace mirvo::test

namespace mirvo::test {
namespace {

TEST(InputLibraries, HearTheWindowsActivationChanges) {
    CoreHarness harness;
    harness.boot.input_libraries[0] = "test_input.dll";
    BackEnd input("test_input", harness.folder / "res/core/test_input.so");
    // Set here directly, since this test does not use run_core.
    harness.host.allow_real_libraries(true);
    // Two frames, so the message pushed during the first render is followed by another frame.
    harness.frames = 2;
    harness.on_render = [&](float) {
        if (harness.frames_rendered == 0) harness.host.push_message(host::make_message(host::MessageKind::Activate, 0));
    };
    ASSERT_EQ(harness.run(), 0);
    auto calls = input.calls();
    // The Activate message with 0 reaches the input back end as InputSetActive(0).
    EXPECT_NE(std::find(calls.begin(), calls.end(), "InputSetActive(0)"), calls.end());
    EXPECT_TRUE(harness.logged("Releasing Input Implementations."));
}

}  // namespace
}  // namespace mirvo::test
