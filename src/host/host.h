// The host layer: everything the core needs from the operating system, behind one
// interface so that tests can run the core on a scripted host with a virtual clock.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/desktop_services.h"

struct addrinfo;

namespace mirvo::host {

// Window-procedure messages, translated by the host from its native events. Keys
// are Windows virtual-key codes; characters are single Windows-1252 bytes.
enum class MessageKind {
    Quit,         // the application was asked to end (ends message draining only)
    Close,        // the main window's close request (interrupt or termination signal included)
    KeyDown,      // a: virtual-key code (repeats arrive as further KeyDown)
    KeyUp,        // a: virtual-key code
    SysKeyDown,   // a: virtual-key code, pressed with Alt held (and Alt itself)
    SysKeyUp,     // a: virtual-key code
    Char,         // a: the character (1 to 255)
    MouseMove,    // a, b: client position
    ButtonDown,   // a, b: client position; c: 0 left, 1 right, 2 middle
    ButtonUp,     // as ButtonDown
    Wheel,        // c: signed delta in units of 120 a notch
    Activate,     // a: 1 active, 0 inactive; b: 1 minimised
    Maximize,     // a, b: the new client size
    DropFile,     // text: the first dropped file's path
    RawInput,     // a raw mouse record: a device handle, b dx, c dy, d button flags (see below)
};

struct Message {
    MessageKind kind = MessageKind::Quit;
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
    int32_t d = 0;
    std::string text;
};

inline Message make_message(MessageKind kind, int32_t a = 0, int32_t b = 0, int32_t c = 0,
                            std::string text = {}) {
    Message message;
    message.kind = kind;
    message.a = a;
    message.b = b;
    message.c = c;
    message.text = std::move(text);
    return message;
}

// Raw mouse input: the movement and buttons of each physical mouse on its own,
// beside the one system pointer. Devices are named by handles the source gives
// (0 is none); movement comes in device counts, without pointer acceleration.
using RawDeviceHandle = int32_t;

enum class RawDeviceType { Mouse, Keyboard, Other };

struct RawDevice {
    RawDeviceHandle handle = 0;
    RawDeviceType type = RawDeviceType::Other;
    std::string name;
};

// Button transitions of one record, one bit each. A record may carry several.
enum RawButtonFlag : uint32_t {
    kRawLeftDown = 0x1,
    kRawLeftUp = 0x2,
    kRawRightDown = 0x4,
    kRawRightUp = 0x8,
    kRawMiddleDown = 0x10,
    kRawMiddleUp = 0x20,
    kRawButton4Down = 0x40,
    kRawButton4Up = 0x80,
    kRawButton5Down = 0x100,
    kRawButton5Up = 0x200,
};

struct RawMouseRecord {
    RawDeviceHandle device = 0;
    int32_t dx = 0;
    int32_t dy = 0;
    uint32_t buttons = 0;  // RawButtonFlag bits
};

// The system's raw mouse input, as a host opens it. The host drains it into its
// message queue as RawInput messages, while the main window is active; the core
// only lists the devices, registers and reads the mouse speed.
class RawInputSource {
public:
    virtual ~RawInputSource() = default;
    // Every input device the system lists, in its order; none when the list
    // cannot be read.
    virtual std::optional<std::vector<RawDevice>> devices() = 0;
    // Asks for the records of every mouse; 0 when done, else the system's error code.
    virtual uint32_t register_mice() = 0;
    // The pointer speed the user chose, 1 to 20; 10 moves the pointer by the counts as they come.
    virtual int32_t mouse_speed() = 0;
    // The next record read since the last call, if any: once registered, every
    // movement and button of each pointer device that moves relatively, once each,
    // whether or not the core counts the device among its mice.
    virtual std::optional<RawMouseRecord> poll() = 0;
};

inline Message make_raw_input_message(const RawMouseRecord& record) {
    Message message = make_message(MessageKind::RawInput, record.device, record.dx, record.dy);
    message.d = static_cast<int32_t>(record.buttons);
    return message;
}

inline RawMouseRecord raw_record_of(const Message& message) {
    return {message.a, message.b, message.c, static_cast<uint32_t>(message.d)};
}

// The main window as the core lays it out.
struct WindowSpec {
    std::string title;         // Windows-1252
    std::string class_name;    // groups the window with its program (the program id); empty: the host's own
    int32_t client_width = 0;  // the back buffer's size
    int32_t client_height = 0;
    bool fullscreen = false;       // a display mode change to the client size
    bool borderless = false;       // a popup without frame (full screen, or as tall as the screen)
    bool maximise_box = false;     // the user may maximise it
    int32_t x = 0, y = 0;          // the outer (frame) position on the desktop; full screen: the display's origin
    bool accept_dropped_files = false;
};

struct WindowRect {
    int32_t x = 0, y = 0;
    int32_t width = 0, height = 0;
};

// Sizes of the window frame: the sizing border and the caption.
struct FrameMetrics {
    int32_t frame_width = 4;
    int32_t frame_height = 4;
    int32_t caption_height = 23;
};

// A display's current mode and where it lies on the desktop.
struct ScreenSize {
    int32_t width = 0;
    int32_t height = 0;
    int32_t x = 0;  // its top left corner on the desktop
    int32_t y = 0;
};

// The named cursors the core knows.
enum class CursorShape {
    Arrow, FingerPoint, SamplePipet, IBeam, Wait, Cross, UpArrow,
    SizeNWSE, SizeNESW, SizeWE, SizeNS, SizeAll, No, Help,
};

using CursorHandle = void*;

enum class BoxButtons { Ok, OkCancel, YesNoCancel };
enum class BoxIcon { None, Warning };
enum class BoxAnswer { Ok, Cancel, Yes, No };

// Folders the operating system names for the user and the machine. An empty
// string means the folder does not exist on this system.
struct SystemFolders {
    std::string roaming_data;  // per-user application data
    std::string common_data;   // all-users application data
    std::string documents;
    std::string desktop;
};

using LibraryHandle = void*;

// What the core reports about the machine it runs on.
struct PlatformIdentity {
    int32_t platform_id = 10;  // 10: "LINUX"
    int32_t size_class = 2;    // 2: "LARGE"
    std::string device_model = "PC";
    // The back ends a game gets when its configuration names none; the sound one
    // differs in developer mode.
    std::string default_renderer = "ri_d3d8.dll";
    std::string default_sound = "si_ramp.dll";
    std::string default_developer_sound = "si_bass.dll";
};

// The outcome of asking for the single-instance lock of a program id.
enum class InstanceLock {
    Created,  // no other instance holds it; this process now does, until it ends
    Exists,   // another running instance holds it
};

// Thrown by hosts whose exit_process must not end the test process.
struct ProcessExit {
    int code;
};

// TCP connections. Every wait is bounded by the caller, so that a caller can look
// at its own cancel flags between waits; nothing else ends a slow transfer.
enum class IoStatus {
    Done,     // count bytes moved (at least one)
    Timeout,  // nothing moved within the wait
    Closed,   // the peer finished sending (receive only)
    Failed,   // the connection broke or was reset
};

struct IoResult {
    IoStatus status = IoStatus::Failed;
    size_t count = 0;
};

class TcpConnection {
public:
    virtual ~TcpConnection() = default;  // closes the connection
    // Sends up to `length` bytes, waiting at most wait_ms for room.
    virtual IoResult send(const void* data, size_t length, uint32_t wait_ms) = 0;
    // Receives up to `length` bytes, waiting at most wait_ms for them.
    virtual IoResult receive(void* buffer, size_t length, uint32_t wait_ms) = 0;
};

enum class ConnectStatus {
    Connected,
    NoSocket,      // no socket could be created for any address
    HostNotFound,  // the name did not resolve
    Failed,        // no address accepted the connection
    Cancelled,     // `cancelled` answered true while connecting
};

struct ConnectResult {
    ConnectStatus status = ConnectStatus::Failed;
    std::unique_ptr<TcpConnection> connection;  // set when Connected
};

// A name lookup as getaddrinfo does it: the same arguments and results.
using NameLookup = std::function<int(const char* name, const char* service, const struct addrinfo* hints,
                                     struct addrinfo** result)>;

enum class TlsStatus {
    Ready,
    Refused,    // the handshake failed or the server's certificate was not accepted
    Cancelled,  // `cancelled` answered true during the handshake
};

struct TlsResult {
    TlsStatus status = TlsStatus::Refused;
    std::unique_ptr<TcpConnection> connection;  // set when Ready: the same socket, encrypted
    std::string reason;                         // when Refused: the TLS library's reason
};

class Host {
public:
    virtual ~Host() = default;

    // Millisecond clock at 1 ms resolution; wraps modulo 2^32.
    virtual uint32_t now_ms() = 0;
    virtual void sleep_ms(uint32_t ms) = 0;
    // Raises the system timer resolution to 1 ms; never lowered again.
    virtual void raise_timer_resolution() {}
    // The run's log file (a host path): where a crash report goes besides standard
    // error. Empty: none.
    virtual void note_log_file(const std::string& /*path*/) {}

    // Wall-clock time in seconds since 1970-01-01 00:00 UTC.
    virtual int64_t epoch_seconds();

    // The main window: one at a time. create_window returns false when it cannot
    // be made; native_window is the system's handle (an SDL_Window* on Linux).
    virtual bool create_window(const WindowSpec& spec) = 0;
    virtual void destroy_window() = 0;
    virtual void* native_window() = 0;
    // The core gave the window a new client size (the renderer resized it for a new
    // video mode): from now on the host keeps this size, and the layout's maximise
    // box, rather than the size the window was created with.
    virtual void keep_window_layout(const WindowSpec& spec) = 0;
    // The frame sizes of the current window, or fixed ones where the system cannot
    // tell (before a window is shown, or without a display).
    virtual FrameMetrics frame_metrics() = 0;
    // The display the main window is on (without a window, the primary display):
    // its current mode and its place on the desktop.
    virtual ScreenSize screen_size() = 0;

    // Cursors: made once, shown by handle; null hides the cursor.
    virtual CursorHandle create_cursor(CursorShape shape) = 0;
    virtual void show_cursor(CursorHandle cursor) = 0;

    // Next waiting window message, if any.
    virtual std::optional<Message> poll_message() = 0;
    // Whether a close request (the window's close, a signal asking the process to
    // end) waits in the message queue; the loop stops waiting for the frame time
    // when one does. Cheap enough to ask between 1 ms sleeps.
    virtual bool close_waiting() { return false; }

    // Opens the system's raw mouse input, or gives the one already open; null when
    // the system offers none (no X display). It stays open until closed.
    virtual RawInputSource* open_raw_input() { return nullptr; }
    virtual void close_raw_input() {}

    // Shows a modal message box; answers with the pressed button.
    virtual BoxAnswer message_box(const std::string& title, const std::string& text,
                                  BoxButtons buttons, BoxIcon icon) = 0;

    // Dynamic libraries. A trailing ".dll" in the name is mapped to the host's own
    // suffix. load_library returns null on failure; last_library_error tells why.
    virtual LibraryHandle load_library(const std::string& name) = 0;
    virtual void* find_symbol(LibraryHandle library, const char* symbol) = 0;
    virtual void unload_library(LibraryHandle library) = 0;
    virtual int32_t last_library_error_code() = 0;
    virtual std::string last_library_error() = 0;
    // Whether the last failed load found a file by that name (which then was no
    // library, or needed something missing).
    virtual bool last_library_file_found() { return false; }

    // The game's folder (res://), with a trailing '/': where the program library,
    // prog.xml and the game's files are.
    virtual std::string game_folder() = 0;
    // Folders where the engine's own back ends are found when the game's core/
    // lacks one, each with a trailing '/'; none by default.
    virtual std::vector<std::string> engine_library_folders() { return {}; }
    virtual SystemFolders system_folders() = 0;

    // The installed DirectX version as (major << 16) | (minor << 8) | letter, 0 when
    // it is not installed; none when detection failed.
    virtual std::optional<uint32_t> directx_version() { return 0u; }

    // The platform, its size class and device model.
    virtual PlatformIdentity platform_identity() = 0;
    // A stable per-machine id text; empty when the machine has none.
    virtual std::string machine_id() = 0;

    // The system clipboard, in the core's 8-bit code page (Windows-1252). Getting
    // gives the empty text when the clipboard holds no text.
    virtual void set_clipboard_text(const std::string& text) = 0;
    virtual std::string clipboard_text() = 0;

    // Desktop services (desktop_services.h). open_with_desktop starts the user's
    // application for a link or mail address, without waiting for it: empty when it
    // was started, else why not. The dialogs are modal; a host without them answers
    // Unavailable.
    virtual std::string open_with_desktop(const std::string& target);
    // The user's country (ISO 3166) from the system locale; empty when unknown.
    virtual std::string locale_region() { return {}; }
    virtual DialogAnswer file_dialog(FileDialogKind kind, const std::vector<FileFilter>& filters);
    // A one-text dialog: `title` on the window, `prompt` above the text box, which
    // starts with `text`.
    virtual DialogAnswer edit_dialog(const std::string& title, const std::string& prompt,
                                     const std::string& text);
    // The common properties of a user-interface component: name (starting as
    // `name`), parent and inherit.
    virtual DialogAnswer properties_dialog(const std::string& name);

    // The single-instance lock named after a program id.
    virtual InstanceLock open_or_create_instance_lock(const std::string& id) = 0;
    // Finds a top-level window whose title equals `title` exactly (Windows-1252),
    // brings it to the front and restores it; false when there is none.
    virtual bool raise_window_titled(const std::string& title) = 0;

    // Resolves `host` (a name, an IPv4 or an IPv6 address) and connects to its
    // addresses in the system's order until one accepts. The lookup runs on a
    // thread of its own, so that `cancelled`, asked between waits of at most
    // wait_ms while looking up and connecting, can end a lookup the system's
    // resolver holds; an abandoned lookup's answer is dropped when it comes.
    virtual ConnectResult connect_tcp(const std::string& host, uint16_t port,
                                      const std::function<bool()>& cancelled, uint32_t wait_ms);

    // The lookup connect_tcp runs (getaddrinfo); a copy runs on the lookup thread.
    virtual NameLookup name_lookup();

    // Runs a TLS client handshake (TLS 1.2 or newer, with SNI) over a connection
    // made by connect_tcp and checks the server's certificate against the system's
    // trust store (SSL_CERT_FILE and SSL_CERT_DIR replace its file and folder) and
    // against `host_name`. There is no way to skip the check. While handshaking,
    // `cancelled` is asked between waits of at most wait_ms.
    virtual TlsResult start_tls(std::unique_ptr<TcpConnection> connection,
                                const std::string& host_name,
                                const std::function<bool()>& cancelled, uint32_t wait_ms);

    // Ends the process at once with the code (no shutdown sequence).
    [[noreturn]] virtual void exit_process(int code) = 0;

    // System id of the calling thread (shared by every host: threads are real).
    static uint32_t current_thread_id();
    // Local calendar time of an epoch time, under the process's time zone.
    static std::tm local_time(int64_t epoch_seconds);
};

// The host the core runs on. Installed by the executable's entry or by a test.
Host& current();
void install(Host* host);

// Maps a library name written the Windows way to the file name of this system:
// a trailing ".dll" is dropped and ".so" appended unless the name ends in ".so".
std::string library_file_name(const std::string& name);

}  // namespace mirvo::host
