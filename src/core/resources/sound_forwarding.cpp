// The interface slots that only pass their words to the sound back end. A zero
// handle names no sound: it is not forwarded, except by SoundImpOp17Fixed.
#include "platform/implementation_libraries.h"
#include "resources/sounds.h"

namespace mirvo::resources {

namespace {

// The float that SoundImpOp17Fixed passes to Op17 in place of a caller's value.
constexpr float kFixedOp17Value = -0.1f;

SoundImp* imp() {
    return platform::sound_imp();
}

}  // namespace

int32_t SoundImpOp7(int32_t word) {
    // Forwarded with no check on the word, and the back end's result is returned unchanged.
    return imp()->ops->Op7(imp(), word);
}

void SoundImpOp9(int32_t handle) {
    // A zero handle is dropped here and never reaches the back end.
    if (handle != 0) imp()->ops->Op9(imp(), handle);
}

void SoundImpOp10(int32_t handle, int32_t word) {
    if (handle != 0) imp()->ops->Op10(imp(), handle, word);
}

void SoundImpOp11(int32_t handle, int32_t word) {
    if (handle != 0) imp()->ops->Op11(imp(), handle, word);
}

void SoundImpOp12(int32_t handle, int32_t word) {
    if (handle != 0) imp()->ops->Op12(imp(), handle, word);
}

void SoundImpOp13(int32_t handle, int32_t word) {
    if (handle != 0) imp()->ops->Op13(imp(), handle, word);
}

void SoundImpOp14(int32_t handle, int32_t word) {
    if (handle != 0) imp()->ops->Op14(imp(), handle, word);
}

bool8 SoundImpOp15(int32_t handle) {
    // A zero handle returns 0 without asking the back end.
    return handle != 0 ? imp()->ops->Op15(imp(), handle) : 0;
}

int32_t SoundImpOp16(int32_t handle) {
    // As with Op15, a zero handle gives 0 without a back-end call.
    return handle != 0 ? imp()->ops->Op16(imp(), handle) : 0;
}

void SoundImpOp17(int32_t handle, float value, int32_t word) {
    if (handle != 0) imp()->ops->Op17(imp(), handle, value, word);
}

void SoundImpOp17Fixed(int32_t handle, int32_t word) {
    // The handle is forwarded even when it is zero, unlike SoundImpOp17, with the fixed value in
    // place of the caller's float.
    imp()->ops->Op17(imp(), handle, kFixedOp17Value, word);
}

void SoundImpOp20(int32_t word) {
    // Takes no handle, so the word is always forwarded.
    imp()->ops->Op20(imp(), word);
}

}  // namespace mirvo::resources
