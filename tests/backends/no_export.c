/* no_export: a loadable library that exports none of the back-end entry points. */
#include "mirvo/types.h"

MV_EXPORT int no_export_answer(void) {
    return 7;
}
