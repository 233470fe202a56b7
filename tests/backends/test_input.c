/* test_input: an input back end for tests. It records its calls, answers as the
   test chooses (test_input_answer("IsSupported", 0); "GetInterface" 0 makes the
   export return null) and announces its initialisation in the core's log through
   the interface table it finds in the core context. */
#include "mirvo/mirvo.h"
#include "recorder.h"

static char g_command_result[256];

static bool8 input_IsSupported(InputImp* self) {
    record("IsSupported()");
    return (bool8)answer("IsSupported", 1);
}

static void input_InputInit(InputImp* self, CoreContext* context) {
    record("InputInit(%p, %p)", (void*)context, (void*)context->core);
    context->core->Print("test_input: InputInit");
}

static void input_InputRelease(InputImp* self) {
    record("InputRelease()");
}

static void input_InputSetActive(InputImp* self, bool8 active) {
    record("InputSetActive(%d)", active);
}

static void input_InputFrameBegin(InputImp* self) {
    record("InputFrameBegin()");
}

static void input_InputFrameEnd(InputImp* self) {
    record("InputFrameEnd()");
}

static intptr_t input_InputExtensionCommand(InputImp* self, const char* name,
                                            const char* argument) {
    record("InputExtensionCommand(%s, %s)", name ? name : "null", argument ? argument : "null");
    if (!answer("InputExtensionCommand", 0)) return 0;
    snprintf(g_command_result, sizeof g_command_result, "input:%s", name ? name : "");
    return (intptr_t)g_command_result;
}

static const InputImpOps input_ops = {
    .IsSupported = input_IsSupported,
    .InputInit = input_InputInit,
    .InputRelease = input_InputRelease,
    .InputSetActive = input_InputSetActive,
    .InputFrameBegin = input_InputFrameBegin,
    .InputFrameEnd = input_InputFrameEnd,
    .InputExtensionCommand = input_InputExtensionCommand,
};

static InputImp test_input = {&input_ops};

MV_EXPORT InputImp* MIRVO_InputImp_GetInterface(void) {
    record("GetInterface()");
    return answer("GetInterface", 1) ? &test_input : NULL;
}

MV_EXPORT const char* test_input_log(void) {
    return recorded_calls();
}
MV_EXPORT void test_input_clear_log(void) {
    clear_record();
}
MV_EXPORT void test_input_answer(const char* operation, int64_t value) {
    choose_answer(operation, value);
}
