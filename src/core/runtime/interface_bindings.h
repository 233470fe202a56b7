// The operations built so far, by interface entry name. Every entry not listed
// here holds a placeholder that reports "mv->NAME is not available yet".
#pragma once

#include "fs/fs_bindings.h"
#include "platform/input_state.h"
#include "platform/main_window.h"
#include "render/draw_state.h"
#include "runtime/lifecycle.h"
#include "runtime/log.h"
#include "runtime/resolution.h"
#include "services/extension_commands.h"
#include "services/named_mutexes.h"
#include "services/threads.h"
#include "services/time.h"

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
    MV_FS_BINDINGS(BIND)
