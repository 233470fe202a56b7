// Raw mouse input from X Input 2: raw events are selected on the root window for
// the master devices, so each reaches us once, named by the slave that made it.
#include "host/linux/raw_input_xi2.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace mirvo::host {

namespace {

// X reports errors to one process-wide handler; while registering, errors of our
// own connection are caught here and the rest go on to the handler before us.
Display* g_checked_display = nullptr;
// The first error code seen on the checked display while events are being selected; 0 means none
// was caught.
int g_caught_error = 0;
// The handler that was installed before catch_error; it is restored once registration ends.
XErrorHandler g_previous_handler = nullptr;

// Keeps only the first error of the checked display and returns 0 so Xlib carries on; errors of
// any other connection go to the previous handler, or are ignored when there is none.
int catch_error(Display* display, XErrorEvent* error) {
    if (display == g_checked_display) {
        if (g_caught_error == 0) g_caught_error = error->error_code;
        return 0;
    }
    return g_previous_handler != nullptr ? g_previous_handler(display, error) : 0;
}

bool is_xtest_device(Display* display, const XIDeviceInfo& info) {
    // The server marks the devices it makes for XTEST with this property.
    Atom marker = XInternAtom(display, "XTEST Device", True);
    // XInternAtom is called with only-if-exists, so the property is read only when the atom
    // already exists; otherwise the device name is searched for "XTEST".
    if (marker != None) {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        // A property of any type counts as the marker, and the data read is freed either way.
        if (XIGetProperty(display, info.deviceid, marker, 0, 1, False, AnyPropertyType, &type,
                          &format, &items, &after, &data) == Success) {
            if (data != nullptr) XFree(data);
            if (type != None) return true;
        }
    }
    return std::strstr(info.name, "XTEST") != nullptr;
}

// Relative only when valuators 0 and 1 are both in relative mode; a device missing either axis
// gives false.
bool has_relative_xy(const XIDeviceInfo& info) {
    bool x = false, y = false;
    for (int i = 0; i < info.num_classes; ++i) {
        if (info.classes[i]->type != XIValuatorClass) continue;
        const auto* valuator = reinterpret_cast<const XIValuatorClassInfo*>(info.classes[i]);
        if (valuator->number == 0) x = valuator->mode == XIModeRelative;
        if (valuator->number == 1) y = valuator->mode == XIModeRelative;
    }
    return x && y;
}

// Saturates to ±INT32_MAX before the cast, because converting an out-of-range double to int32_t is
// undefined.
int32_t clamp_counts(double counts) {
    constexpr double kLimit = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(counts > kLimit ? kLimit : counts < -kLimit ? -kLimit : counts);
}

}  // namespace

uint32_t raw_button_flags(int x_button, bool pressed) {
    // X numbers the right button 3 and the middle one 2.
    switch (x_button) {
        case 1:
            return pressed ? kRawLeftDown : kRawLeftUp;
        case 3:
            return pressed ? kRawRightDown : kRawRightUp;
        case 2:
            return pressed ? kRawMiddleDown : kRawMiddleUp;
        case 8:
            return pressed ? kRawButton4Down : kRawButton4Up;
        case 9:
            return pressed ? kRawButton5Down : kRawButton5Up;
        default:
            return 0;
    }
}

// Puts the X acceleration fraction on a 1 to 20 scale: 10 times numerator over denominator,
// rounded and clamped. For example 3/2 gives 15, and 5/1 gives 50, clamped to 20. A non-positive
// part gives 10.
int32_t mouse_speed_of_pointer_control(int numerator, int denominator, int threshold) {
    if (numerator <= 0 || denominator <= 0) return 10;
    // This exact setting also gives 10, where the formula would give 20.
    if (numerator == 2 && denominator == 1 && threshold == 4) return 10;
    long speed = std::lround(10.0 * numerator / denominator);
    return static_cast<int32_t>(speed < 1 ? 1 : speed > 20 ? 20 : speed);
}

int32_t take_counts(double movement, double& remainder) {
    double total = movement + remainder;
    double whole = std::trunc(total);
    remainder = total - whole;
    return clamp_counts(whole);
}

std::unique_ptr<Xi2RawInput> Xi2RawInput::open(const char* display_name) {
    Display* display = XOpenDisplay(display_name);
    if (display == nullptr) return nullptr;
    int opcode = 0, first_event = 0, first_error = 0;
    // These are the version asked for; XIQueryVersion writes back what the server supports, and a
    // major below 2 makes open fail.
    int major = 2, minor = 2;  // 2.1 and later deliver raw events during grabs too
    if (!XQueryExtension(display, "XInputExtension", &opcode, &first_event, &first_error) ||
        XIQueryVersion(display, &major, &minor) != Success || major < 2) {
        XCloseDisplay(display);
        return nullptr;
    }
    // The connection is this object's own, separate from SDL's, and the destructor closes it.
    return std::unique_ptr<Xi2RawInput>(new Xi2RawInput(display, opcode));
}

Xi2RawInput::Xi2RawInput(_XDisplay* display, int opcode) : display_(display), opcode_(opcode) {}

Xi2RawInput::~Xi2RawInput() {
    XCloseDisplay(display_);
}

// Rebuilds the relative-mode cache for every device, not only mice. Mouse is set only for slave
// pointers that are not XTEST devices, and Keyboard for slave keyboards.
std::optional<std::vector<RawDevice>> Xi2RawInput::devices() {
    int count = 0;
    XIDeviceInfo* infos = XIQueryDevice(display_, XIAllDevices, &count);
    if (infos == nullptr) return std::nullopt;
    std::vector<RawDevice> list;
    relative_.clear();
    for (int i = 0; i < count; ++i) {
        const XIDeviceInfo& info = infos[i];
        RawDevice device;
        device.handle = info.deviceid;
        device.name = info.name != nullptr ? info.name : "";
        if (info.use == XISlavePointer && !is_xtest_device(display_, info))
            device.type = RawDeviceType::Mouse;
        if (info.use == XISlaveKeyboard) device.type = RawDeviceType::Keyboard;
        relative_[info.deviceid] = has_relative_xy(info);
        list.push_back(std::move(device));
    }
    XIFreeDeviceInfo(infos);
    return list;
}

uint32_t Xi2RawInput::register_mice() {
    unsigned char raw_mask[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(raw_mask, XI_RawMotion);
    XISetMask(raw_mask, XI_RawButtonPress);
    XISetMask(raw_mask, XI_RawButtonRelease);
    // Devices come and go: their modes are looked up again after a change.
    unsigned char hierarchy_mask[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(hierarchy_mask, XI_HierarchyChanged);
    XIEventMask masks[2] = {{XIAllMasterDevices, sizeof raw_mask, raw_mask},
                            {XIAllDevices, sizeof hierarchy_mask, hierarchy_mask}};

    // Syncing first means errors from earlier requests arrive before catch_error is installed.
    XSync(display_, False);
    g_checked_display = display_;
    g_caught_error = 0;
    g_previous_handler = XSetErrorHandler(catch_error);
    XISelectEvents(display_, DefaultRootWindow(display_), masks, 2);
    // Syncing again makes errors from the select arrive while catch_error is still installed; the
    // return value is the first such error, or 0.
    XSync(display_, False);
    XSetErrorHandler(g_previous_handler);
    g_checked_display = nullptr;
    return static_cast<uint32_t>(g_caught_error);
}

int32_t Xi2RawInput::mouse_speed() {
    // A round trip to the server; once a second is enough to follow a change.
    auto now = std::chrono::steady_clock::now();
    // Within a second of the last read, the cached value is returned without a server round trip.
    if (speed_read_ && now - *speed_read_ < std::chrono::seconds(1)) return speed_;
    int numerator = 0, denominator = 0, threshold = 0;
    XGetPointerControl(display_, &numerator, &denominator, &threshold);
    speed_ = mouse_speed_of_pointer_control(numerator, denominator, threshold);
    speed_read_ = now;
    return speed_;
}

// Never blocks: XPending is checked before each XNextEvent. Events from other extensions and
// cookies without data are skipped until a record is ready or the queue is empty.
std::optional<RawMouseRecord> Xi2RawInput::poll() {
    while (ready_.empty()) {
        if (XPending(display_) == 0) return std::nullopt;
        XEvent event;
        XNextEvent(display_, &event);
        XGenericEventCookie* cookie = &event.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != opcode_) continue;
        if (!XGetEventData(display_, cookie)) continue;
        translate(cookie->evtype, cookie->data);
        XFreeEventData(display_, cookie);
    }
    RawMouseRecord record = ready_.front();
    ready_.pop_front();
    return record;
}

// Devices absent from the cache are queried one at a time. A failed query, or a device that is not
// relative on both axes, gives false, and that answer is cached as well.
bool Xi2RawInput::relative_device(int device) {
    auto known = relative_.find(device);
    if (known != relative_.end()) return known->second;
    int count = 0;
    bool relative = false;
    if (XIDeviceInfo* info = XIQueryDevice(display_, device, &count)) {
        relative = count == 1 && has_relative_xy(info[0]);
        XIFreeDeviceInfo(info);
    }
    relative_[device] = relative;
    return relative;
}

void Xi2RawInput::translate(int type, const void* data) {
    if (type == XI_HierarchyChanged) {
        // Clearing the cache makes relative_device query each device again after devices are added
        // or removed.
        relative_.clear();
        return;
    }
    if (type != XI_RawMotion && type != XI_RawButtonPress && type != XI_RawButtonRelease) return;
    const auto* raw = static_cast<const XIRawEvent*>(data);
    if (!relative_device(raw->sourceid)) return;

    RawMouseRecord record;
    record.device = raw->sourceid;
    if (type != XI_RawMotion) {
        // Button numbers with no flag give 0, and no record is queued for them.
        record.buttons = raw_button_flags(raw->detail, type == XI_RawButtonPress);
        if (record.buttons != 0) ready_.push_back(record);
        return;
    }
    // The raw values follow the mask: one for each valuator set, in order.
    std::optional<double> moved[2];
    const double* value = raw->raw_values;
    // raw_values are packed, so the pointer moves on only for bits that are set. For example, with
    // only bit 1 set, raw_values[0] is the y movement. Bits above 1 are ignored.
    for (int bit = 0; bit < raw->valuators.mask_len * 8 && bit < 2; ++bit) {
        if (!XIMaskIsSet(raw->valuators.mask, bit)) continue;
        moved[bit] = *value++;
    }
    if (!moved[0] && !moved[1]) return;  // scrolling or other axes only
    // Remainders are kept per source device, so the fractions of one mouse never add to another's.
    auto& remainder = remainders_[raw->sourceid];
    record.dx = take_counts(moved[0].value_or(0.0), remainder.first);
    record.dy = take_counts(moved[1].value_or(0.0), remainder.second);
    // Motion that adds up to no whole count is not queued, but its fraction stays in the
    // remainder.
    if (record.dx != 0 || record.dy != 0) ready_.push_back(record);
}

}  // namespace mirvo::host
