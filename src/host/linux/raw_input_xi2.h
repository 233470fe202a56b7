// Raw mouse input from the X Input extension (version 2) on an X connection of its
// own: the device list, raw motion and raw button events, and the pointer speed.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "host/host.h"

struct _XDisplay;

namespace mirvo::host {

class Xi2RawInput : public RawInputSource {
  public:
    // Connects to the display (null: the one $DISPLAY names); null when it cannot be
    // reached or has no X Input 2.
    static std::unique_ptr<Xi2RawInput> open(const char* display_name);
    ~Xi2RawInput() override;
    Xi2RawInput(const Xi2RawInput&) = delete;
    Xi2RawInput& operator=(const Xi2RawInput&) = delete;

    // Every device in the server's order: slave pointers other than the XTEST one
    // are mice, slave keyboards keyboards, the rest (masters, XTEST, floating) other.
    std::optional<std::vector<RawDevice>> devices() override;
    // Selects raw motion and button events on the root window, reported once each
    // through the master pointer; 0 or the X error code.
    uint32_t register_mice() override;
    int32_t mouse_speed() override;
    // Records of relative pointer devices (valuators 0 and 1 relative), by source device.
    std::optional<RawMouseRecord> poll() override;

  private:
    Xi2RawInput(_XDisplay* display, int opcode);
    void translate(int type, const void* raw_event);
    bool relative_device(int device);

    _XDisplay* display_;
    int opcode_;
    std::deque<RawMouseRecord> ready_;
    std::map<int, bool> relative_;  // device id -> its x and y are relative
    // Fractions of a count left over per device, for drivers that report them.
    std::map<int, std::pair<double, double>> remainders_;
    int32_t speed_ = 10;
    std::optional<std::chrono::steady_clock::time_point> speed_read_;
};

// The record bits of an X button going down or up; 0 for buttons raw input leaves
// out (4 to 7 are the wheel, 10 and above have no row entry).
uint32_t raw_button_flags(int x_button, bool pressed);

// The pointer speed (1 to 20) for the X pointer control: 10 times its acceleration
// factor, rounded, so that 1/1 is 10, 3/2 is 15 and 2/1 is 20. The server's own
// default (2/1 from 4 pixels on), which nobody chose, and unusable values give 10.
int32_t mouse_speed_of_pointer_control(int numerator, int denominator, int threshold);

// Whole counts of a movement plus what was left over; the new remainder is kept.
int32_t take_counts(double movement, double& remainder);

}  // namespace mirvo::host
