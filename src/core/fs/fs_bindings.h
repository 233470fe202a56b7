// Interface entries of the file system, by name: BIND(entry name, operation).
#pragma once

#define MV_FS_BINDINGS(BIND)
