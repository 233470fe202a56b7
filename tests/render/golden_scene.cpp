// The scene runner: game folder with the renderer library and a prog.xml naming it,
// bitmaps uploaded through the bound renderer, and the screenshot of the last frame.
#include "golden_scene.h"

#include <dlfcn.h>

#include <fstream>
#include <sstream>

#include "fs/roots.h"
#include "platform/implementation_libraries.h"

namespace mirvo::test::golden {

namespace stdfs = std::filesystem;

SceneBitmap::SceneBitmap(std::string name, int32_t width, int32_t height,
                         std::vector<uint32_t> pixels, bool render_target)
    : name_(std::move(name)), pixels_(std::move(pixels)) {
    bitmap_.name = name_.data();
    bitmap_.width = bitmap_.pixel_width = width;
    bitmap_.height = bitmap_.pixel_height = height;
    bitmap_.pixels = pixels_.empty() ? nullptr : pixels_.data();
    bitmap_.ref_count = 1;
    bitmap_.state = MV_BITMAP_READY;
    bitmap_.flags = MV_BITMAP_HAS_ALPHA | (render_target ? MV_BITMAP_RENDER_TARGET : 0);
}

bool SceneBitmap::upload() {
    RendImp* renderer = platform::renderer_imp();
    if (renderer == nullptr) return false;
    if (bitmap_.flags & MV_BITMAP_RENDER_TARGET) {
        renderer->ops->CreateRenderTarget(renderer, &bitmap_);
        if (bitmap_.hw.renderer_data == nullptr) return false;
    } else if (!renderer->ops->UploadBitmap(renderer, &bitmap_)) {
        return false;
    }
    bitmap_.hw.loaded = 1;
    return true;
}

void SceneBitmap::release() {
    RendImp* renderer = platform::renderer_imp();
    if (renderer == nullptr || !bitmap_.hw.loaded) return;
    renderer->ops->FreeBitmapData(renderer, &bitmap_.hw);
    bitmap_.hw = BitmapHardwareData{};
}

namespace {

// A game of one variant naming the renderer at width x height.
std::string scene_xml(const std::string& renderer, int32_t width, int32_t height,
                      bool developer_mode) {
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\"?>\n<prog>\n<array id=\"PARAMETERS\">\n"
        << "  <node id=\"DEVELOPER\" developer_mode=\"" << (developer_mode ? 1 : 0)
        << "\" logging=\"1\" console=\"0\" logging_verbose_level=\"INFO\"/>\n</array>\n"
        << "<array id=\"VARIANTS\">\n";
    for (const char* variant : {"LINUX/LARGE", "WINDOWS"})
        xml << "  <node id=\"" << variant << "\" renderer_implementation=\"" << renderer
            << "\" resolutions=\"" << width << "x" << height << "\"/>\n";
    xml << "</array>\n</prog>\n";
    return xml.str();
}

}  // namespace

SceneRun::SceneRun(int32_t width, int32_t height, SceneRenderer renderer)
    : width_(width), height_(height), renderer_(std::move(renderer)) {
    // In developer mode, so that the front end's warnings (an unbalanced stack, a
    // refused call) show as message boxes, which a scene must not raise.
    prepare_harness(harness, true);
}

void SceneRun::prepare_harness(CoreHarness& target, bool developer_mode) {
    target.host.allow_real_libraries(true);
    target.builtin_renderer = false;
    target.host.set_native_window(renderer_.window);
    target.prog_xml = scene_xml(renderer_.name, width_, height_, developer_mode);
    target.configure = [this](ProgramInterface& record) {
        record.width = width_;
        record.height = height_;
    };
}

Bitmap* SceneRun::add_bitmap(const std::string& name, int32_t width, int32_t height,
                             std::vector<uint32_t> pixels) {
    return bitmaps_
        .emplace_back(std::make_unique<SceneBitmap>(name, width, height, std::move(pixels), false))
        ->get();
}

Bitmap* SceneRun::add_render_target(const std::string& name, int32_t width, int32_t height) {
    return bitmaps_
        .emplace_back(
            std::make_unique<SceneBitmap>(name, width, height, std::vector<uint32_t>{}, true))
        ->get();
}

void SceneRun::prepare_game_folder(CoreHarness& target) {
    const stdfs::path core = target.folder / "res" / "core";
    stdfs::create_directories(core);
    stdfs::copy_file(renderer_.library, core / (renderer_.name + ".so"),
                     stdfs::copy_options::overwrite_existing);
}

void SceneRun::expect_clean_run(CoreHarness& target, int exit_code) {
    EXPECT_EQ(exit_code, 0) << target.log_file_text();
    for (const auto& box : target.host.boxes()) ADD_FAILURE() << "message box: " << box.text;
}

Image SceneRun::run_once(CoreHarness& target, const Draw& draw, int frames) {
    prepare_game_folder(target);
    bool uploaded = true;
    std::string shot_file;
    std::string shot_result = "(not taken)";
    target.frames = frames;
    target.on_init = [&] {
        for (auto& bitmap : bitmaps_) uploaded = bitmap->upload() && uploaded;
        return true;
    };
    target.on_render = [&](float) { draw(*target.mv(), target.frames_rendered); };
    target.on_exit = [&] {
        const char* result = target.mv()->ExtensionCommand("Screenshot", "user://golden/frame.png");
        shot_result = result != nullptr ? result : "(null)";
        shot_file = fs::host_path("user://golden/frame.png");
        // Before the renderer shuts down, as the bitmap manager does.
        for (auto& bitmap : bitmaps_) bitmap->release();
    };
    expect_clean_run(target, target.run());
    EXPECT_TRUE(uploaded) << "a test bitmap was not uploaded";
    EXPECT_EQ(target.frames_rendered, frames);
    EXPECT_EQ(shot_result, "OK") << target.log_file_text();
    return read_png(shot_file);
}

Image SceneRun::run(const Draw& draw, int frames) {
    const Image developing = run_once(harness, draw, frames);
    // Games run without developer mode, where quads take the batcher's inline path:
    // the same scene must draw the same bytes there.
    CoreHarness plain;
    prepare_harness(plain, false);
    const Image playing = run_once(plain, draw, frames);
    EXPECT_TRUE(playing == developing) << "the scene draws differently outside developer mode";
    return developing;
}

Image SceneRun::run_program(const stdfs::path& library, const std::string& command_line,
                            const std::string& shot) {
    prepare_game_folder(harness);
    // The core asks the host for "prog.dll" by name alone; the scripted host answers
    // with the exports given here, taken from the library loaded from its own copy.
    const stdfs::path copy = harness.folder / "res" / "prog.so";
    stdfs::copy_file(library, copy, stdfs::copy_options::overwrite_existing);
    // The game's own files (its pictures and sounds) beside it.
    for (const char* folder : {"data", "sounds"}) {
        const stdfs::path files = library.parent_path() / folder;
        if (stdfs::exists(files))
            stdfs::copy(files, harness.folder / "res" / folder,
                        stdfs::copy_options::recursive | stdfs::copy_options::overwrite_existing);
    }
    void* handle = ::dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        ADD_FAILURE() << "cannot load " << library << ": " << ::dlerror();
        return {};
    }
    for (const char* name : {"MV_GetProgramInterface", "MV_GetInterface"})
        if (void* address = ::dlsym(handle, name)) harness.program_exports[name] = address;
    expect_clean_run(harness, harness.run(command_line));
    ::dlclose(handle);
    const std::string name = shot.substr(shot.find("://") + 3);
    std::error_code error;
    for (const auto& entry : stdfs::recursive_directory_iterator(harness.folder / "data", error))
        if (entry.path().generic_string().ends_with("/" + name)) return read_png(entry.path());
    ADD_FAILURE() << "the program wrote no " << shot << "\n" << harness.log_file_text();
    return {};
}

}  // namespace mirvo::test::golden
