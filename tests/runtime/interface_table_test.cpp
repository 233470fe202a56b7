// The interface table: every entry filled, the shared entries, the shader
// sub-table, the placeholders that stand in for entries not built yet, and the
// SetColor packing.
#include <gtest/gtest.h>

#include <cstring>

#include "core_harness.h"
#include "render/draw_state.h"
#include "runtime/interface_placeholder.h"
#include "runtime/interface_table.h"

namespace mirvo::test {
namespace {

TEST(InterfaceTable, EveryEntryIsFilledAndSharedEntriesAreEqual) {
    runtime::reset_interface_table();
    MirvoInterface* table = runtime::interface_table();
    auto* entries = reinterpret_cast<void* const*>(table);
    for (int i = 0; i < MV_INTERFACE_ENTRY_COUNT; ++i) EXPECT_NE(entries[i], nullptr) << "entry " << i;
    EXPECT_EQ(entries[38], entries[42]);
    EXPECT_EQ(entries[39], entries[41]);
    EXPECT_NE(entries[38], entries[39]);
    auto* shaders = reinterpret_cast<void* const*>(entries[127]);
    for (int i = 0; i < MV_SHADER_ENTRY_COUNT; ++i) EXPECT_NE(shaders[i], nullptr) << "shader entry " << i;
}

// Stand-ins of the table's shapes: a pointer result, a variadic entry with a float
// result, and no result.
constexpr char kPointerEntry[] = "TestPointerEntry";
constexpr char kVariadicEntry[] = "TestVariadicEntry";
constexpr char kVoidEntry[] = "TestVoidEntry";

TEST(InterfaceTable, PlaceholdersLogTheirNameAndReturnZero) {
    CoreHarness harness;
    harness.frames = 1;
    harness.configure = [](ProgramInterface& record) { record.no_sound = 1; };  // no sound library error
    void* pointer = reinterpret_cast<void*>(1);
    float width = -1.0f;
    harness.on_init = [&] {
        using runtime::Placeholder;
        pointer = Placeholder<kPointerEntry, Font*(const char*)>::call("core/console.mft");
        width = Placeholder<kVariadicEntry, float(Font*, const char*, ...)>::call(nullptr, "%d", 7);
        Placeholder<kVoidEntry, void(Font*)>::call(nullptr);
        return true;
    };
    ASSERT_EQ(harness.run(), 0);
    EXPECT_EQ(pointer, nullptr);
    EXPECT_EQ(width, 0.0f);
    EXPECT_TRUE(harness.logged("mv->TestPointerEntry is not available yet"));
    EXPECT_TRUE(harness.logged("mv->TestVariadicEntry is not available yet"));
    EXPECT_TRUE(harness.logged("mv->TestVoidEntry is not available yet"));
    EXPECT_EQ(harness.summary_line().substr(0, 21), "MIRVO log: 3 errors, ") << "logged at ERROR";
}

struct ColourCase {
    std::optional<int32_t> renderer_order;  // none: no renderer bound
    uint8_t bytes[4];
};

TEST(InterfaceTable, SetColorPacksInTheBoundRenderersOrder) {
    const ColourCase cases[] = {
        {std::nullopt, {0, 128, 255, 255}},  // blue first before a renderer is bound
        {1, {0, 128, 255, 255}},
        {7, {0, 128, 255, 255}},
        {0, {255, 128, 0, 255}},  // red first
    };
    for (const ColourCase& c : cases) {
        render::reset_draw_state();
        runtime::build_interface_table(c.renderer_order);
        MirvoInterface* table = runtime::interface_table();
        table->SetColor(1.0f, 0.503f, 0.0f);
        uint32_t packed = render::draw_state().quad_template[2].colour;
        uint8_t bytes[4];
        std::memcpy(bytes, &packed, 4);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(bytes[i], c.bytes[i]) << "byte " << i;
        table->SetAlpha(-1.0f);
        std::memcpy(bytes, &render::draw_state().quad_template[0].colour, 4);
        EXPECT_EQ(bytes[3], 0) << "alpha below 0 becomes 0 and stays the fourth byte";
    }
    runtime::reset_interface_table();
}

}  // namespace
}  // namespace mirvo::test
