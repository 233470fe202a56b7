// An in-process renderer for the core harness whose answers a test scripts one call
// at a time: Init and Reset take theirs from queues (and succeed once a queue is
// empty), IsResolutionSupported asks a predicate. Every call is recorded as a line.
// With no script it succeeds at everything: the harness uses it as its built-in
// renderer.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core_harness.h"

namespace mirvo::test {

struct ScriptedRenderer {
    std::deque<bool> init_answers;
    std::deque<bool> reset_answers;
    std::function<bool(int32_t width, int32_t height)> supports = [](int32_t, int32_t) {
        return true;
    };
    bool target_answer = true;  // what SetRenderTarget answers
    // Off: no call lines and no copies of what is drawn, only the counts (for
    // measuring the core rather than the recording).
    bool recording = true;
    struct Counts {
        int64_t draws = 0;      // DrawIndexed calls
        int64_t triangles = 0;  // triangles they drew
        int64_t textures = 0;   // SetTexture calls
    };
    Counts counts;
    int32_t vertex_color_order = 1;  // nonzero: blue, green, red, alpha
    std::string description = "Built-in test renderer";
    std::vector<std::string> calls;
    // Each DrawIndexed: the vertex buffer's number (creation order: 0 to 31 the
    // batcher's ring) and the vertices and indices it drew.
    struct Draw {
        int32_t vertex_buffer = 0;
        std::vector<Vertex> vertices;
        std::vector<uint16_t> indices;
    };
    std::vector<Draw> draws;
    std::vector<Matrix> transforms;            // each SetTransform
    std::vector<std::pair<Vertex, Vertex>> lines;  // each DrawLine
    std::vector<std::array<Vertex, 4>> shaded_quads;  // each DrawShadedBitmap's corners
    std::map<void*, std::string> texture_names;    // how SetTexture records a texture
    // The contents of the last index buffer made with 384 entries, as unlocked.
    std::vector<uint16_t> quad_indices;
    int32_t live_buffers = 0;
    // Textures: UploadBitmap and CreateRenderTarget make one (a token in
    // renderer_data), FreeBitmapData frees it; a free of anything else is counted in
    // bad_frees. Uploads larger than max_texture_size (0: any size) are refused.
    int32_t max_texture_size = 0;
    bool upload_from_any_thread = false;  // what CanUploadFromAnyThread answers
    int32_t uploads = 0;
    int32_t frees = 0;
    int32_t bad_frees = 0;
    std::map<void*, std::string> live_textures;  // token -> bitmap name
    // Each Init makes a new device; a texture of an earlier device freed on a later
    // one is counted here (a real back end may have given its handle to another).
    int32_t devices = 0;
    std::map<void*, int32_t> texture_device;  // token -> the device that made it
    int32_t stale_frees = 0;
    std::function<void()> on_upload;             // called by each UploadBitmap
    std::function<void()> on_init;               // called by each Init
    // The extension operation: each call as "name(argument)" ("null" for none), and
    // the answer (null: none) from `extension_answer` when set.
    std::vector<std::string> extension_calls;
    std::function<const char*(const char* name, const char* argument)> extension_answer;

    // Makes this the renderer the harness's game names ("ri_test.dll"), answering
    // red-first vertex colours.
    void install(CoreHarness& harness);
    // Registers the renderer's export as the library `file` of the harness's host.
    static void register_library(CoreHarness& harness, const std::string& file);
    // Forgets the script, the record and every buffer.
    static void reset();
    // Registers an input back end "in_test.dll" and a sound back end "so_test.dll"
    // that record their frame hooks into `calls` (the game's prog.xml names them);
    // with `empty_hooks`, back ends that leave those hooks' positions empty.
    static void install_frame_hooks(CoreHarness& harness, bool empty_hooks = false);
    // The recorded calls that start with `prefix`.
    std::vector<std::string> calls_starting(const std::string& prefix) const;
};

// The renderer the running core talks to (one at a time).
ScriptedRenderer& scripted_renderer();

// A prog.xml whose variant for this platform names the scripted renderer, in
// developer mode with the log on; the keys are added to the application, variant
// and developer nodes.
std::string scripted_game_xml(const std::string& application_keys, const std::string& variant_keys,
                              const std::string& developer_keys = "");

}  // namespace mirvo::test
