// The real host on Linux: SDL2 for events and message boxes, POSIX for the rest.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/linux/messages.h"
#include "host/linux/raw_input_xi2.h"

struct SDL_Window;

namespace mirvo::host {

// The per-machine id the engine reports for a machine id text of 32 hexadecimal
// digits: 12 lower-case hexadecimal digits of a keyed hash of it, stable for the
// machine and not revealing it; empty for a text that is no machine id.
std::string machine_id_for_engine(const std::string& machine_id);

// Starts SDL (video, or only events when video cannot start) for its lifetime.
// One instance a process: its destructor quits SDL as a whole.
class LinuxHost : public Host {
  public:
    LinuxHost();
    ~LinuxHost() override;
    LinuxHost(const LinuxHost&) = delete;
    LinuxHost& operator=(const LinuxHost&) = delete;

    uint32_t now_ms() override;
    void sleep_ms(uint32_t ms) override;
    void raise_timer_resolution() override;
    void note_log_file(const std::string& path) override;

    std::optional<Message> poll_message() override;
    bool close_waiting() override;
    RawInputSource* open_raw_input() override;
    void close_raw_input() override;

    BoxAnswer message_box(const std::string& title, const std::string& text, BoxButtons buttons,
                          BoxIcon icon) override;

    LibraryHandle load_library(const std::string& name) override;
    void* find_symbol(LibraryHandle library, const char* symbol) override;
    void unload_library(LibraryHandle library) override;
    int32_t last_library_error_code() override;
    std::string last_library_error() override;
    bool last_library_file_found() override;

    // The game folder: the one set by the executable's entry (from its command
    // line, or where it was started from), else the executable's own folder.
    std::string game_folder() override;
    void set_game_folder(const std::string& folder) { game_folder_ = folder; }
    // The installed engine's back ends: core/ beside the real executable (a game
    // folder's copy) and lib/mirvo/core/ of the prefix it is installed in.
    std::vector<std::string> engine_library_folders() override;
    SystemFolders system_folders() override;

    bool create_window(const WindowSpec& spec) override;
    void destroy_window() override;
    void* native_window() override;
    void keep_window_layout(const WindowSpec& spec) override;
    FrameMetrics frame_metrics() override;
    ScreenSize screen_size() override;
    CursorHandle create_cursor(CursorShape shape) override;
    void show_cursor(CursorHandle cursor) override;

    PlatformIdentity platform_identity() override;
    std::string machine_id() override;
    void set_clipboard_text(const std::string& text) override;
    std::string clipboard_text() override;
    InstanceLock open_or_create_instance_lock(const std::string& id) override;
    bool raise_window_titled(const std::string& title) override;

    std::string open_with_desktop(const std::string& target) override;
    std::string locale_region() override;
    DialogAnswer file_dialog(FileDialogKind kind, const std::vector<FileFilter>& filters) override;
    DialogAnswer edit_dialog(const std::string& title, const std::string& prompt,
                             const std::string& text) override;
    DialogAnswer properties_dialog(const std::string& name) override;

    [[noreturn]] void exit_process(int code) override;

  private:
    // Whether a message box may wait for a person to answer it.
    bool interactive() const;
    // Why no dialog can be shown now; empty when zenity can show one.
    std::string dialog_unavailable_reason() const;
    // Queues the raw input records read since the last drain.
    void drain_raw_input();

    std::string game_folder_;  // empty: the executable's own folder
    bool sdl_started_ = false;
    bool video_started_ = false;
    std::string own_clipboard_;  // used when SDL's video (and its clipboard) did not start
    EventTranslator events_;
    std::deque<Message> pending_;  // translated, not yet handed out
    SDL_Window* window_ = nullptr;
    std::atomic<uint32_t> window_thread_{0};  // the thread that made the window; 0: none
    std::vector<void*> cursors_;   // SDL cursors made, freed with the host
    std::unique_ptr<Xi2RawInput> raw_input_;  // open from the first request until closed
};

}  // namespace mirvo::host
