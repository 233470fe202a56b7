// The test host: a virtual clock that sleeps advance, injected window messages,
// scripted message-box answers with a record of every box, and libraries that a
// test registers by name with their exported symbols.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "host/host.h"

namespace mirvo::host {

class ScriptedHost : public Host {
public:
    struct Box {
        std::string title;
        std::string text;
        BoxButtons buttons;
        BoxIcon icon;
    };
    // An in-process stand-in for a shared library: its exports by name.
    struct FakeLibrary {
        std::map<std::string, void*> symbols;
    };

    ScriptedHost();

    // Virtual clock, in microseconds. Every read moves it on by read_step_us so a
    // loop that only reads the clock still reaches its target.
    void set_time_ms(uint32_t ms);
    void set_read_step_us(uint64_t step) { read_step_us_ = step; }
    uint64_t time_us() const;
    // Every sleep, in order, as asked.
    std::vector<uint32_t> sleeps() const;
    // Called inside every sleep after the clock moved (tests use it to act "meanwhile").
    void on_sleep(std::function<void(uint32_t)> hook) { sleep_hook_ = std::move(hook); }
    // A name lookup of the test's own in place of the system's (a resolver that
    // never answers, say); none restores the system's.
    void set_name_lookup(NameLookup lookup);

    // Wall clock: a fixed epoch time that moves with the virtual clock.
    void set_epoch_seconds(int64_t seconds);

    void push_message(Message message);

    // Raw mouse input. By default the system offers none. Once offered, the host
    // lists `devices` (none: the list cannot be read), answers a registration with
    // `register_error` and reports `mouse_speed`; offering again changes these and
    // keeps what is open. Records injected while registered join the message queue
    // as RawInput messages; otherwise they are lost, as the system would send none.
    struct RawInputScript {
        std::optional<std::vector<RawDevice>> devices = std::vector<RawDevice>{};
        uint32_t register_error = 0;
        int32_t mouse_speed = 10;
    };
    void offer_raw_input(RawInputScript script);
    void inject_raw_input(const RawMouseRecord& record);
    // A real system's raw input in place of the scripted one; its records are read
    // when no queued message is waiting.
    void use_raw_input_source(RawInputSource* source);
    bool raw_input_open() const;
    bool raw_input_registered() const;
    int32_t raw_input_opens() const;

    // Answers given to the next boxes in order; when none is queued the first button.
    void queue_box_answer(BoxAnswer answer);
    std::vector<Box> boxes() const;

    // Libraries are looked up by their mapped file name ("x.dll" -> "x.so"), with
    // the folder when the core asks with one. With real libraries allowed, a name
    // that is not registered and has a folder is opened from disk.
    void add_library(const std::string& name, FakeLibrary library);
    void allow_real_libraries(bool allow) { real_libraries_ = allow; }
    void set_directx_version(std::optional<uint32_t> version) { directx_ = version; }
    // The names the core tried to load, in order.
    std::vector<std::string> loaded_names() const;
    int32_t unload_count() const { return unloads_; }

    void set_platform_identity(const PlatformIdentity& identity) { identity_ = identity; }
    void set_machine_id(const std::string& id) { machine_id_ = id; }
    // Instance locks held by "other processes", and the top-level windows' titles.
    void hold_instance_lock_elsewhere(const std::string& id) { held_elsewhere_.push_back(id); }
    void add_window(const std::string& title) { windows_.push_back(title); }
    std::vector<std::string> raised_windows() const { return raised_; }
    std::vector<std::string> created_instance_locks() const { return created_locks_; }

    // The window the core created (none: no window now), every one it created,
    // the cursor shown (null: hidden), and whether cursors can be made.
    std::optional<WindowSpec> window() const;
    std::vector<WindowSpec> created_windows() const;
    void fail_window_creation(bool fail) { fail_window_ = fail; }
    // A real window (an SDL_Window*) that native_window() hands out while the core
    // has a window, for a renderer that draws into one; none: a placeholder.
    void set_native_window(void* window) { native_window_ = window; }
    void set_screen_size(ScreenSize size) { screen_ = size; }
    void set_frame_metrics(FrameMetrics metrics) { metrics_ = metrics; }
    void make_cursors(bool make) { make_cursors_ = make; }
    CursorHandle shown_cursor() const { return shown_cursor_; }
    // The shape a handle of create_cursor stands for.
    static CursorShape shape_of(CursorHandle cursor);

    void set_game_folder(const std::string& folder) { game_folder_ = folder; }
    void set_system_folders(const SystemFolders& folders) { folders_ = folders; }

    // Desktop services: the targets handed to open_with_desktop (answered with
    // `open_refusal`, empty: started), the region reported, and the dialogs asked
    // for, answered in order from the queue (Cancelled when it is empty).
    struct DialogRequest {
        std::string dialog;  // "open", "save", "edit" or "properties"
        std::vector<FileFilter> filters;
        std::string title, prompt, text;  // edit: all three; properties: text is the name
    };
    std::vector<std::string> opened_targets() const;
    void set_open_refusal(const std::string& reason) { open_refusal_ = reason; }
    void set_locale_region(const std::string& region) { region_ = region; }
    void queue_dialog_answer(DialogAnswer answer);
    std::vector<DialogRequest> dialog_requests() const;

    uint32_t now_ms() override;
    int64_t epoch_seconds() override;
    void sleep_ms(uint32_t ms) override;
    std::optional<Message> poll_message() override;
    bool close_waiting() override;
    NameLookup name_lookup() override;
    RawInputSource* open_raw_input() override;
    void close_raw_input() override;
    BoxAnswer message_box(const std::string& title, const std::string& text, BoxButtons buttons,
                          BoxIcon icon) override;
    LibraryHandle load_library(const std::string& name) override;
    void* find_symbol(LibraryHandle library, const char* symbol) override;
    void unload_library(LibraryHandle library) override;
    int32_t last_library_error_code() override { return last_error_code_; }
    std::string last_library_error() override { return last_error_; }
    bool last_library_file_found() override { return last_file_found_; }
    std::string game_folder() override { return game_folder_; }
    SystemFolders system_folders() override { return folders_; }
    std::optional<uint32_t> directx_version() override { return directx_; }
    bool create_window(const WindowSpec& spec) override;
    void destroy_window() override;
    void* native_window() override;
    void keep_window_layout(const WindowSpec& spec) override;
    FrameMetrics frame_metrics() override { return metrics_; }
    ScreenSize screen_size() override { return screen_; }
    CursorHandle create_cursor(CursorShape shape) override;
    void show_cursor(CursorHandle cursor) override { shown_cursor_ = cursor; }
    PlatformIdentity platform_identity() override { return identity_; }
    std::string machine_id() override { return machine_id_; }
    void set_clipboard_text(const std::string& text) override;
    std::string clipboard_text() override;
    InstanceLock open_or_create_instance_lock(const std::string& id) override;
    bool raise_window_titled(const std::string& title) override;
    std::string open_with_desktop(const std::string& target) override;
    std::string locale_region() override { return region_; }
    DialogAnswer file_dialog(FileDialogKind kind, const std::vector<FileFilter>& filters) override;
    DialogAnswer edit_dialog(const std::string& title, const std::string& prompt,
                             const std::string& text) override;
    DialogAnswer properties_dialog(const std::string& name) override;
    [[noreturn]] void exit_process(int code) override;

private:
    class ScriptedRawInput : public RawInputSource {
    public:
        explicit ScriptedRawInput(ScriptedHost& host) : host_(host) {}
        std::optional<std::vector<RawDevice>> devices() override;
        uint32_t register_mice() override;
        int32_t mouse_speed() override;
        std::optional<RawMouseRecord> poll() override { return std::nullopt; }

    private:
        ScriptedHost& host_;
    };

    mutable std::mutex mutex_;
    uint64_t clock_us_ = 0;
    uint64_t read_step_us_ = 50;
    int64_t epoch_base_ = 1767323045;  // 2026-01-02 03:04:05 UTC
    uint64_t epoch_clock_base_us_ = 0;
    std::vector<uint32_t> sleeps_;
    std::function<void(uint32_t)> sleep_hook_;
    NameLookup name_lookup_;
    std::deque<Message> messages_;
    std::deque<BoxAnswer> answers_;
    std::vector<Box> boxes_;
    std::map<std::string, FakeLibrary> libraries_;
    std::vector<std::string> loaded_names_;
    int32_t unloads_ = 0;
    int32_t last_error_code_ = 0;
    std::string last_error_;
    bool last_file_found_ = false;
    std::string game_folder_ = "/nonexistent/";
    SystemFolders folders_;
    PlatformIdentity identity_;
    bool real_libraries_ = false;
    std::vector<LibraryHandle> real_handles_;
    std::optional<uint32_t> directx_ = 0u;
    std::optional<WindowSpec> window_;
    std::vector<WindowSpec> created_windows_;
    bool fail_window_ = false;
    void* native_window_ = nullptr;
    ScreenSize screen_{1920, 1080};
    FrameMetrics metrics_;
    bool make_cursors_ = true;
    CursorHandle shown_cursor_ = nullptr;
    std::string machine_id_ = "0123456789ab";
    std::string clipboard_;
    std::vector<std::string> held_elsewhere_;
    std::vector<std::string> created_locks_;
    std::vector<std::string> windows_;
    std::vector<std::string> raised_;
    std::vector<std::string> opened_targets_;
    std::string open_refusal_;
    std::string region_;
    std::deque<DialogAnswer> dialog_answers_;
    std::vector<DialogRequest> dialog_requests_;
    DialogAnswer next_dialog_answer(DialogRequest request);
    std::optional<RawInputScript> raw_script_;
    ScriptedRawInput raw_source_{*this};
    RawInputSource* outside_raw_source_ = nullptr;
    bool raw_open_ = false;
    bool raw_registered_ = false;
    int32_t raw_opens_ = 0;
};

}  // namespace mirvo::host
