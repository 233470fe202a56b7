// Message boxes for popups: once per distinct text, deferred to the main thread
// when raised elsewhere, optionally on a thread of their own.
#include "runtime/popups.h"

#include <cstring>
#include <unordered_set>
#include <utility>
#include <vector>

#include "host/host.h"
#include "mirvo/core_locks.h"
#include "runtime/core_state.h"
#include "runtime/features.h"
#include "runtime/log.h"
#include "services/core_locks.h"
#include "services/threads.h"

namespace mirvo::runtime {

namespace {
// The texts already shown in this run. A repeated text is logged by Popup but gets no second box
// until reset_popups clears this set.
std::unordered_set<std::string> g_shown;                     // guarded by PRINT
// Popups raised off the main thread, kept in the order they were raised.
std::vector<std::pair<LogLevel, std::string>> g_pending;     // guarded by PRINT

struct PopupThreadArgs {
    LogLevel level;
    std::string text;
};

// The thread owns `args` and frees it once the box is closed, so the box blocks only this thread.
void popup_thread(void* argument) {
    auto* args = static_cast<PopupThreadArgs*>(argument);
    ShowMessageBox(args->level, args->text.c_str());
    delete args;
}
}  // namespace

bool remember_popup_text(const std::string& text) { return g_shown.insert(text).second; }

void queue_popup(LogLevel level, const std::string& text) {
    services::CoreLockGuard guard(MV_LOCK_PRINT);
    g_pending.emplace_back(level, text);
}

// The queue is taken under PRINT but shown outside it, so a blocking box never holds PRINT. Popups
// queued while these boxes are open wait for the next call.
void show_pending_popups() {
    std::vector<std::pair<LogLevel, std::string>> pending;
    {
        services::CoreLockGuard guard(MV_LOCK_PRINT);
        pending.swap(g_pending);
    }
    for (const auto& [level, text] : pending) ShowPopup(level, text.c_str());
}

void reset_popups() {
    services::CoreLockGuard guard(MV_LOCK_PRINT);
    g_shown.clear();
    g_pending.clear();
}

// Off the main thread it only logs and returns 4. After initialisation with NON_BLOCKING_POPUPS it
// returns 1 at once, even when the thread cannot be made (the arguments are then freed and no box
// appears). Otherwise it blocks on ShowMessageBox.
int32_t ShowPopup(LogLevel level, const char* text) {
    if (!services::IsMainThread()) {
        Log(level, "%s", text);
        return 4;
    }
    if (core().init_done && HasFeature("NON_BLOCKING_POPUPS")) {
        auto* args = new PopupThreadArgs{level, text};
        if (services::CreateThread("Popup", popup_thread, args, 0) == nullptr) delete args;
        return 1;
    }
    return ShowMessageBox(level, text);
}

// Warnings and errors get OK/Cancel and SYSTEM gets Yes/No/Cancel. Cancel ends the process with
// -1. Yes returns 5 and No returns 6. OK returns 4 on an OK/Cancel box and 1 otherwise.
int32_t ShowMessageBox(LogLevel level, const char* text) {
    std::string title = "MIRVO";
    ProgramInterface* prog = program();
    // strnlen keeps the read inside the title array even when it holds no terminator; the result
    // is then cut to 511 characters.
    if (core().init_done && prog != nullptr) title.assign(prog->title, ::strnlen(prog->title, sizeof prog->title));
    if (title.size() > 511) title.resize(511);

    host::BoxButtons buttons = host::BoxButtons::Ok;
    if (level == MV_LEVEL_WARNING) {
        title += " Warning";
        buttons = host::BoxButtons::OkCancel;
    } else if (level == MV_LEVEL_ERROR) {
        title += " Error";
        buttons = host::BoxButtons::OkCancel;
    } else if (level == MV_LEVEL_SYSTEM) {
        title += " Error";
        buttons = host::BoxButtons::YesNoCancel;
    }

    host::BoxAnswer answer = host::current().message_box(title, text != nullptr ? text : "", buttons,
                                                          host::BoxIcon::None);
    if (answer == host::BoxAnswer::Cancel) host::current().exit_process(-1);
    if (answer == host::BoxAnswer::Yes) return 5;
    if (answer == host::BoxAnswer::No) return 6;
    return buttons == host::BoxButtons::OkCancel ? 4 : 1;
}

}  // namespace mirvo::runtime
