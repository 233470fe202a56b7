// The operations built so far, by interface entry name. Every entry not listed
// here holds a placeholder that reports "mv->NAME is not available yet".
#pragma once

#include "font/font_manager.h"
#include "font/mft_format.h"
#include "font/text_state.h"
#include "fs/fs_bindings.h"
#include "platform/input_state.h"
#include "platform/main_window.h"
#include "render/draw_state.h"
#include "render/primitives.h"
#include "render/render_states.h"
#include "render/render_targets.h"
#include "render/shader_cache.h"
#include "render/transforms.h"
#include "render/vertex_filters.h"
#include "resources/sounds.h"
#include "resources/bitmap_manager.h"
#include "runtime/lifecycle.h"
#include "runtime/log.h"
#include "runtime/resolution.h"
#include "services/extension_commands.h"
#include "services/named_mutexes.h"
#include "services/threads.h"
#include "services/time.h"

// The X-macro of built entries: each BIND(Entry, function) pairs a MirvoInterface field with the
// function whose address is stored in it, and the caller supplies BIND. build_interface_table
// expands it after every placeholder is in place, so a listed entry overwrites its placeholder,
// and an entry taken out of the list falls back to one that logs an error and returns zero. Each
// function must have exactly the type of its field, because its address is assigned to that field
// directly. The list ends with MV_FS_BINDINGS, expanded with the same BIND.
#define MV_CORE_BINDINGS(BIND)                       \
    BIND(Print, mirvo::runtime::Print)               \
    BIND(Log, mirvo::runtime::Log)                   \
    BIND(Popup, mirvo::runtime::Popup)               \
    BIND(Sleep, mirvo::services::Sleep)              \
    BIND(GetTime, mirvo::services::GetTime)          \
    BIND(GetEpochTime, mirvo::services::GetEpochTime) \
    BIND(GetLocalDateTime, mirvo::services::GetLocalDateTime) \
    BIND(GetMutex, mirvo::services::GetMutex)        \
    BIND(DestroyMutex, mirvo::services::DestroyMutex) \
    BIND(LockMutex, mirvo::services::LockMutex)      \
    BIND(UnlockMutex, mirvo::services::UnlockMutex)  \
    BIND(CreateThread, mirvo::services::CreateThread) \
    BIND(GetThreadId, mirvo::services::GetThreadId)  \
    BIND(IsMainThread, mirvo::services::IsMainThread) \
    BIND(LockMainLoop, mirvo::services::LockMainLoop) \
    BIND(UnlockMainLoop, mirvo::services::UnlockMainLoop) \
    BIND(SetMouseCursor, mirvo::platform::SetMouseCursor) \
    BIND(Quit, mirvo::runtime::Quit)                 \
    BIND(SetVideoMode, mirvo::runtime::SetVideoMode) \
    BIND(ExtensionCommand, mirvo::services::ExtensionCommand) \
    BIND(GetInputState, mirvo::platform::GetInputState) \
    BIND(SetInputState, mirvo::platform::SetInputState) \
    BIND(GetInputValue, mirvo::platform::GetInputValue) \
    BIND(SetInputValue, mirvo::platform::SetInputValue) \
    BIND(SetAlpha, mirvo::render::SetAlpha)          \
    BIND(PushTransform, mirvo::render::PushTransform) \
    BIND(PopTransform, mirvo::render::PopTransform)  \
    BIND(GetTransform, mirvo::render::GetTransform)  \
    BIND(PushVertexFilter, mirvo::render::PushVertexFilter) \
    BIND(PopVertexFilter, mirvo::render::PopVertexFilter) \
    BIND(RemoveVertexFilter, mirvo::render::RemoveVertexFilter) \
    BIND(ApplyVertexFilters, mirvo::render::ApplyVertexFilter) \
    BIND(Clear, mirvo::render::Clear)                \
    BIND(SetViewport, mirvo::render::SetViewport)    \
    BIND(ResetViewport, mirvo::render::ResetViewport) \
    BIND(SetRenderTarget, mirvo::render::SetRenderTarget) \
    BIND(PushRenderTarget, mirvo::render::PushRenderTarget) \
    BIND(PopRenderTarget, mirvo::render::PopRenderTarget) \
    BIND(SetBlendMode, mirvo::render::SetBlendMode)  \
    BIND(SetDrawMode, mirvo::render::SetDrawMode)    \
    BIND(SetTextAlignment, mirvo::font::SetTextAlignment) \
    BIND(SetTextWrapWidth, mirvo::font::SetTextWrapWidth) \
    BIND(SetTextTransform, mirvo::font::SetTextTransform) \
    BIND(GetFont, mirvo::font::GetFont)              \
    BIND(LoadFont, mirvo::font::LoadFont)            \
    BIND(RecreateFontAtlas, mirvo::font::RecreateFontAtlas) \
    BIND(ReleaseFont, mirvo::font::ReleaseFont)      \
    BIND(SaveFont, mirvo::font::SaveFont)            \
    BIND(DrawBitmap, mirvo::render::DrawBitmap)      \
    BIND(DrawBitmapRotated, mirvo::render::DrawBitmapRotated) \
    BIND(DrawBitmapSegment, mirvo::render::DrawBitmapSegment) \
    BIND(DrawBitmapPart, mirvo::render::DrawBitmapPart) \
    BIND(FillRect, mirvo::render::FillRect)          \
    BIND(DrawLine, mirvo::render::DrawLine)          \
    BIND(DrawLineVertices, mirvo::render::DrawLineVertices) \
    BIND(DrawTriangles, mirvo::render::DrawTriangles) \
    BIND(SetDepthRange, mirvo::render::SetDepthRange) \
    BIND(SetDepth, mirvo::render::SetDepth)          \
    BIND(GetDepth, mirvo::render::GetDepth)          \
    BIND(SetRendererMode, mirvo::render::SetRendererMode) \
    BIND(SetRenderStateb, mirvo::render::SetRenderStateb) \
    BIND(SetRenderStatef, mirvo::render::SetRenderStatef) \
    BIND(SetRenderStatei, mirvo::render::SetRenderStatei) \
    BIND(GetSound, mirvo::resources::GetSound) \
    BIND(LoadSound, mirvo::resources::LoadSound) \
    BIND(GetSoundEx, mirvo::resources::GetSoundEx) \
    BIND(ReleaseSound, mirvo::resources::ReleaseSound) \
    BIND(SetSoundCacheMode, mirvo::resources::SetSoundCacheMode) \
    BIND(SoundImpOp7, mirvo::resources::SoundImpOp7) \
    BIND(PlaySound, mirvo::resources::PlaySound) \
    BIND(SoundImpOp9, mirvo::resources::SoundImpOp9) \
    BIND(SoundImpOp10, mirvo::resources::SoundImpOp10) \
    BIND(SoundImpOp11, mirvo::resources::SoundImpOp11) \
    BIND(SoundImpOp12, mirvo::resources::SoundImpOp12) \
    BIND(SoundImpOp13, mirvo::resources::SoundImpOp13) \
    BIND(SoundImpOp14, mirvo::resources::SoundImpOp14) \
    BIND(SoundImpOp15, mirvo::resources::SoundImpOp15) \
    BIND(SoundImpOp16, mirvo::resources::SoundImpOp16) \
    BIND(SoundImpOp17, mirvo::resources::SoundImpOp17) \
    BIND(SoundImpOp17Fixed, mirvo::resources::SoundImpOp17Fixed) \
    BIND(PlayMusic, mirvo::resources::PlayMusic) \
    BIND(StopMusic, mirvo::resources::StopMusic) \
    BIND(SoundImpOp20, mirvo::resources::SoundImpOp20) \
    BIND(SetMusicLooping, mirvo::resources::SetMusicLooping) \
    BIND(GetPlayingMusic, mirvo::resources::GetPlayingMusic) \
    BIND(SlideMusicVolume, mirvo::resources::SlideMusicVolume) \
    BIND(GetBitmap, mirvo::resources::GetBitmap)    \
    BIND(GetBitmapEx, mirvo::resources::GetBitmapEx) \
    BIND(LoadBitmap, mirvo::resources::LoadBitmap)  \
    BIND(ReleaseBitmap, mirvo::resources::ReleaseBitmap) \
    BIND(SaveBitmap, mirvo::resources::SaveBitmap)  \
    BIND(RefreshBitmap, mirvo::resources::RefreshBitmap) \
    BIND(ResizeBitmap, mirvo::resources::ResizeBitmap) \
    BIND(SetBitmapCacheMode, mirvo::resources::SetBitmapCacheMode) \
    BIND(CreateBitmap, mirvo::resources::CreateBitmap) \
    BIND(SetBitmapFrame, mirvo::resources::SetBitmapFrame) \
    MV_FS_BINDINGS(BIND)

// The shader sub-table (entry 127), by entry name.
#define MV_SHADER_BINDINGS(BIND)                                \
    BIND(GetShader, mirvo::render::GetShader)                   \
    BIND(SetShader, mirvo::render::SetShader)                   \
    BIND(SetShaderTexture, mirvo::render::SetShaderTexture)     \
    BIND(SetShaderParameter, mirvo::render::SetShaderParameter) \
    BIND(DrawShadedBitmap, mirvo::render::DrawShadedBitmap)
