// The test host's virtual clock, message queue, boxes and in-process libraries.
#include "host/scripted/scripted_host.h"

#include "host/elf_check.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>

namespace mirvo::host {

// The mutex guards every field that tests and the code under test both touch; the inline setters
// in the header write their fields without it.
ScriptedHost::ScriptedHost() = default;

// Converts to the microsecond clock, so 1500 ms becomes 1,500,000 µs. The epoch base is not moved,
// so epoch_seconds counts from wherever set_epoch_seconds last pinned it.
void ScriptedHost::set_time_ms(uint32_t ms) {
    std::lock_guard lock(mutex_);
    clock_us_ = static_cast<uint64_t>(ms) * 1000;
}

uint64_t ScriptedHost::time_us() const {
    std::lock_guard lock(mutex_);
    return clock_us_;
}

std::vector<uint32_t> ScriptedHost::sleeps() const {
    std::lock_guard lock(mutex_);
    return sleeps_;
}

// Each read first advances the clock by read_step_us_, so a loop that only polls the time still
// reaches its deadline. With a step of 50 µs, twenty reads move it one millisecond. The division
// truncates, so 1,049,999 µs reads as 1049. The 32-bit cast wraps after 2^32 ms.
uint32_t ScriptedHost::now_ms() {
    std::lock_guard lock(mutex_);
    clock_us_ += read_step_us_;
    return static_cast<uint32_t>(clock_us_ / 1000);  // wraps like the real clock
}

// The hook is copied under the lock and called after the lock is released. A hook may push
// messages or read the clock, and with the non-recursive mutex still held those calls would
// deadlock.
void ScriptedHost::sleep_ms(uint32_t ms) {
    std::function<void(uint32_t)> hook;
    {
        std::lock_guard lock(mutex_);
        clock_us_ += static_cast<uint64_t>(ms) * 1000;
        sleeps_.push_back(ms);
        hook = sleep_hook_;
    }
    if (hook) hook(ms);
}

// Records the virtual clock at this moment, so epoch_seconds adds only the whole seconds elapsed
// since. For example, if this is set to 1000 at 2,500,000 µs, then at 5,400,000 µs the result is
// 1000 + 2,900,000 / 1,000,000 = 1002.
void ScriptedHost::set_epoch_seconds(int64_t seconds) {
    std::lock_guard lock(mutex_);
    epoch_base_ = seconds;
    epoch_clock_base_us_ = clock_us_;
}

int64_t ScriptedHost::epoch_seconds() {
    std::lock_guard lock(mutex_);
    return epoch_base_ + static_cast<int64_t>((clock_us_ - epoch_clock_base_us_) / 1000000);
}

void ScriptedHost::push_message(Message message) {
    std::lock_guard lock(mutex_);
    messages_.push_back(std::move(message));
}

// Queued messages come first. The outside raw source is polled only when the queue is empty and
// raw input is open, and at most one of its records is wrapped as a RawInput message per call.
std::optional<Message> ScriptedHost::poll_message() {
    std::lock_guard lock(mutex_);
    if (messages_.empty() && outside_raw_source_ != nullptr && raw_open_) {
        if (auto record = outside_raw_source_->poll()) return make_raw_input_message(*record);
    }
    if (messages_.empty()) return std::nullopt;
    Message message = std::move(messages_.front());
    messages_.pop_front();
    return message;
}

void ScriptedHost::set_name_lookup(NameLookup lookup) {
    std::lock_guard lock(mutex_);
    name_lookup_ = std::move(lookup);
}

// An empty stored function falls back to the base host's getaddrinfo wrapper, so storing none
// restores the system lookup.
NameLookup ScriptedHost::name_lookup() {
    std::lock_guard lock(mutex_);
    return name_lookup_ ? name_lookup_ : Host::name_lookup();
}

// Scans without removing anything, so a Close behind other messages still counts and stays queued
// for poll_message.
bool ScriptedHost::close_waiting() {
    std::lock_guard lock(mutex_);
    for (const Message& message : messages_)
        if (message.kind == MessageKind::Close) return true;
    return false;
}

void ScriptedHost::offer_raw_input(RawInputScript script) {
    std::lock_guard lock(mutex_);
    raw_script_ = std::move(script);
}

// Records are dropped unless raw input is both open and registered, just as a real system would
// deliver none.
void ScriptedHost::inject_raw_input(const RawMouseRecord& record) {
    std::lock_guard lock(mutex_);
    if (raw_open_ && raw_registered_) messages_.push_back(make_raw_input_message(record));
}

void ScriptedHost::use_raw_input_source(RawInputSource* source) {
    std::lock_guard lock(mutex_);
    outside_raw_source_ = source;
}

bool ScriptedHost::raw_input_open() const {
    std::lock_guard lock(mutex_);
    return raw_open_;
}

bool ScriptedHost::raw_input_registered() const {
    std::lock_guard lock(mutex_);
    return raw_registered_;
}

int32_t ScriptedHost::raw_input_opens() const {
    std::lock_guard lock(mutex_);
    return raw_opens_;
}

// An outside source takes precedence over the scripted one. The scripted source exists only once a
// script has been offered, and null means raw input is unavailable. raw_opens_ counts only
// closed-to-open transitions, so opening twice in a row counts once.
RawInputSource* ScriptedHost::open_raw_input() {
    std::lock_guard lock(mutex_);
    RawInputSource* source = outside_raw_source_ != nullptr ? outside_raw_source_
                             : raw_script_                  ? &raw_source_
                                                            : nullptr;
    if (source != nullptr && !raw_open_) {
        raw_open_ = true;
        ++raw_opens_;
    }
    return source;
}

// Registration is cleared as well, so after reopening, register_mice must succeed again before
// injected records are queued.
void ScriptedHost::close_raw_input() {
    std::lock_guard lock(mutex_);
    raw_open_ = false;
    raw_registered_ = false;
}

// Runs on the host's mutex because the script can be replaced by offer_raw_input at any time.
// Without a script, or with a script whose devices are unset, the list is unreadable.
std::optional<std::vector<RawDevice>> ScriptedHost::ScriptedRawInput::devices() {
    std::lock_guard lock(host_.mutex_);
    return host_.raw_script_ ? host_.raw_script_->devices : std::nullopt;
}

// Without a script, the call answers 1; only an answer of 0 marks the mice as registered.
uint32_t ScriptedHost::ScriptedRawInput::register_mice() {
    std::lock_guard lock(host_.mutex_);
    uint32_t error = host_.raw_script_ ? host_.raw_script_->register_error : 1;
    host_.raw_registered_ = error == 0;
    return error;
}

int32_t ScriptedHost::ScriptedRawInput::mouse_speed() {
    std::lock_guard lock(host_.mutex_);
    return host_.raw_script_ ? host_.raw_script_->mouse_speed : 10;
}

void ScriptedHost::queue_box_answer(BoxAnswer answer) {
    std::lock_guard lock(mutex_);
    answers_.push_back(answer);
}

std::vector<ScriptedHost::Box> ScriptedHost::boxes() const {
    std::lock_guard lock(mutex_);
    return boxes_;
}

// Every box is recorded before it is answered. Queued answers are used in FIFO order. With none
// queued, YesNoCancel gets Yes and every other button set gets Ok.
BoxAnswer ScriptedHost::message_box(const std::string& title, const std::string& text,
                                    BoxButtons buttons, BoxIcon icon) {
    std::lock_guard lock(mutex_);
    boxes_.push_back({title, text, buttons, icon});
    if (!answers_.empty()) {
        BoxAnswer answer = answers_.front();
        answers_.pop_front();
        return answer;
    }
    return buttons == BoxButtons::YesNoCancel ? BoxAnswer::Yes : BoxAnswer::Ok;
}

// The key is passed through the same library_file_name mapping that load_library uses, so
// registration and lookup agree. Re-adding a name replaces the existing entry's symbols.
void ScriptedHost::add_library(const std::string& name, FakeLibrary library) {
    std::lock_guard lock(mutex_);
    libraries_[library_file_name(name)] = std::move(library);
}

std::vector<std::string> ScriptedHost::loaded_names() const {
    std::lock_guard lock(mutex_);
    return loaded_names_;
}

// Every attempted file name is recorded, including failures. A registered fake wins. Disk is tried
// only when real libraries are allowed and the name contains a '/'. Missing files give code 126. A
// file that exists but is rejected gives 193.
LibraryHandle ScriptedHost::load_library(const std::string& name) {
    std::lock_guard lock(mutex_);
    std::string file = library_file_name(name);
    loaded_names_.push_back(file);
    auto it = libraries_.find(file);
    if (it == libraries_.end() && real_libraries_ && file.find('/') != std::string::npos) {
        std::string problem;
        // last_file_found_ is set before the completeness check, so it stays true when the file
        // exists but is refused.
        last_file_found_ = ::access(file.c_str(), F_OK) == 0;
        if (last_file_found_ && !is_complete_shared_object(file, problem)) {
            last_error_code_ = 193;
            last_error_ = problem;
            return nullptr;
        }
        if (void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            real_handles_.push_back(handle);
            last_error_code_ = 0;
            last_error_.clear();
            return handle;
        }
        const char* error = ::dlerror();
        // Existence is checked again after dlopen fails, to choose between 193 and 126. The
        // dlerror text is used when there is one, and the file name otherwise.
        last_error_code_ = ::access(file.c_str(), F_OK) == 0 ? 193 : 126;
        last_error_ = error != nullptr ? error : file;
        return nullptr;
    }
    if (it == libraries_.end()) {
        last_file_found_ = false;
        last_error_code_ = 126;
        last_error_ = file + ": cannot open shared object file: No such file or directory";
        return nullptr;
    }
    last_error_code_ = 0;
    last_error_.clear();
    // The handle points into the map, and std::map keeps element addresses stable when other
    // libraries are added.
    return &it->second;
}

// Handles found in real_handles_ go to dlsym. Any other non-null handle is treated as a
// FakeLibrary pointer, so it must have come from load_library.
void* ScriptedHost::find_symbol(LibraryHandle library, const char* symbol) {
    if (library == nullptr) return nullptr;
    std::lock_guard lock(mutex_);
    if (std::find(real_handles_.begin(), real_handles_.end(), library) != real_handles_.end())
        return ::dlsym(library, symbol);
    auto* fake = static_cast<FakeLibrary*>(library);
    auto it = fake->symbols.find(symbol);
    return it == fake->symbols.end() ? nullptr : it->second;
}

// Every non-null unload is counted, fakes included, but only real handles are forgotten and
// dlclosed.
void ScriptedHost::unload_library(LibraryHandle library) {
    if (library == nullptr) return;
    std::lock_guard lock(mutex_);
    ++unloads_;
    auto real = std::find(real_handles_.begin(), real_handles_.end(), library);
    if (real != real_handles_.end()) {
        real_handles_.erase(real);
        ::dlclose(library);
    }
}

void ScriptedHost::set_clipboard_text(const std::string& text) {
    std::lock_guard lock(mutex_);
    clipboard_ = text;
}

std::string ScriptedHost::clipboard_text() {
    std::lock_guard lock(mutex_);
    return clipboard_;
}

// Only ids held elsewhere report Exists. Any other id is Created and recorded each time, so asking
// twice for the same id records it twice.
InstanceLock ScriptedHost::open_or_create_instance_lock(const std::string& id) {
    std::lock_guard lock(mutex_);
    for (const auto& held : held_elsewhere_)
        if (held == id) return InstanceLock::Exists;
    created_locks_.push_back(id);
    return InstanceLock::Created;
}

// The first window whose title matches exactly is recorded as raised.
bool ScriptedHost::raise_window_titled(const std::string& title) {
    std::lock_guard lock(mutex_);
    for (const auto& window : windows_) {
        if (window == title) {
            raised_.push_back(window);
            return true;
        }
    }
    return false;
}

namespace {
// Stand-in cursor handles: one distinct address a shape.
char g_cursors[14];
// The placeholder address native_window hands out when no real window was supplied.
char g_window;
}  // namespace

// When failure is switched on, neither the current window nor the record of created windows
// changes.
bool ScriptedHost::create_window(const WindowSpec& spec) {
    std::lock_guard lock(mutex_);
    if (fail_window_) return false;
    window_ = spec;
    created_windows_.push_back(spec);
    return true;
}

void ScriptedHost::destroy_window() {
    std::lock_guard lock(mutex_);
    window_.reset();
}

// Only the client size and the maximise box are copied. The other fields keep their values from
// create_window, and nothing happens when there is no window.
void ScriptedHost::keep_window_layout(const WindowSpec& spec) {
    std::lock_guard lock(mutex_);
    if (!window_) return;
    window_->client_width = spec.client_width;
    window_->client_height = spec.client_height;
    window_->maximise_box = spec.maximise_box;
}

void* ScriptedHost::native_window() {
    std::lock_guard lock(mutex_);
    if (!window_) return nullptr;
    return native_window_ != nullptr ? native_window_ : &g_window;
}

std::optional<WindowSpec> ScriptedHost::window() const {
    std::lock_guard lock(mutex_);
    return window_;
}

std::vector<WindowSpec> ScriptedHost::created_windows() const {
    std::lock_guard lock(mutex_);
    return created_windows_;
}

// A handle is the address of the array element indexed by the shape, so shape 3 gives
// &g_cursors[3]. shape_of subtracts the array base to get 3 back.
CursorHandle ScriptedHost::create_cursor(CursorShape shape) {
    return make_cursors_ ? &g_cursors[static_cast<int>(shape)] : nullptr;
}

CursorShape ScriptedHost::shape_of(CursorHandle cursor) {
    return static_cast<CursorShape>(static_cast<char*>(cursor) - g_cursors);
}

// Throws instead of ending the process, so a test can catch ProcessExit and check the code.
void ScriptedHost::exit_process(int code) { throw ProcessExit{code}; }

}  // namespace mirvo::host

namespace mirvo::host {

std::vector<std::string> ScriptedHost::opened_targets() const {
    std::lock_guard lock(mutex_);
    return opened_targets_;
}

void ScriptedHost::queue_dialog_answer(DialogAnswer answer) {
    std::lock_guard lock(mutex_);
    dialog_answers_.push_back(std::move(answer));
}

std::vector<ScriptedHost::DialogRequest> ScriptedHost::dialog_requests() const {
    std::lock_guard lock(mutex_);
    return dialog_requests_;
}

std::string ScriptedHost::open_with_desktop(const std::string& target) {
    std::lock_guard lock(mutex_);
    opened_targets_.push_back(target);
    return open_refusal_;
}

// Each request is recorded before it is answered. Answers are used in FIFO order, and an empty
// queue gives a default answer whose status is Cancelled.
DialogAnswer ScriptedHost::next_dialog_answer(DialogRequest request) {
    std::lock_guard lock(mutex_);
    dialog_requests_.push_back(std::move(request));
    if (dialog_answers_.empty()) {
        DialogAnswer cancelled;
        cancelled.status = DialogStatus::Cancelled;
        return cancelled;
    }
    DialogAnswer answer = std::move(dialog_answers_.front());
    dialog_answers_.pop_front();
    return answer;
}

// Only Open maps to "open"; every other kind is recorded as "save".
DialogAnswer ScriptedHost::file_dialog(FileDialogKind kind, const std::vector<FileFilter>& filters) {
    DialogRequest request;
    request.dialog = kind == FileDialogKind::Open ? "open" : "save";
    request.filters = filters;
    return next_dialog_answer(std::move(request));
}

DialogAnswer ScriptedHost::edit_dialog(const std::string& title, const std::string& prompt,
                                       const std::string& text) {
    DialogRequest request;
    request.dialog = "edit";
    request.title = title;
    request.prompt = prompt;
    request.text = text;
    return next_dialog_answer(std::move(request));
}

DialogAnswer ScriptedHost::properties_dialog(const std::string& name) {
    DialogRequest request;
    request.dialog = "properties";
    request.text = name;
    return next_dialog_answer(std::move(request));
}

}  // namespace mirvo::host
