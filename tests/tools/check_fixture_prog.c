/* Program libraries with one fault each, for the game checker's tests; the fault is
   chosen when the file is compiled (FAULT_*). */
#include <stdlib.h>
#include <string.h>

#include "mirvo/mirvo.h"

#if defined(FAULT_MISSPELLED_EXPORT)
MV_EXPORT bool8 MV_GetProgramInterfce(ProgramInterface* record, int32_t version) {
    (void)record;
    return version != 0;
}
#elif defined(FAULT_UNDEFINED_SYMBOL)
void mirvo_check_fixture_never_defined(void);
MV_EXPORT bool8 MV_GetProgramInterface(ProgramInterface* record, int32_t version) {
    mirvo_check_fixture_never_defined();
    record->api_version = version;
    return 1;
}
#elif defined(FAULT_CRASH_ON_LOAD)
__attribute__((constructor)) static void crash(void) {
    abort();
}
MV_EXPORT bool8 MV_GetProgramInterface(ProgramInterface* record, int32_t version) {
    record->api_version = version;
    return 1;
}
#elif defined(FAULT_OLD_VERSION)
MV_EXPORT bool8 MV_GetProgramInterface(ProgramInterface* record, int32_t version) {
    (void)version;
    memset(record, 0, sizeof *record);
    record->api_version = 1225;
    return 1;
}
#endif
