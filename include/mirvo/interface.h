/* MirvoInterface: the table of 128 core operations a program or back-end library
   receives, and the five-entry shader sub-table that its last entry points to. Both
   are generated from the lists in interface_list.h. */
#ifndef MIRVO_INTERFACE_H
#define MIRVO_INTERFACE_H

#include "interface_list.h"
#include "records.h"
#include "types.h"

MV_BEGIN_DECLS

#define MV_INTERFACE_FIELD(index, Name, Ret, Params) Ret(*Name) Params;

/* Shader operations, in table order. */
typedef struct MirvoShaderTable {
    MV_SHADER_ENTRIES(MV_INTERFACE_FIELD)
} MirvoShaderTable;

/* Entries 0 to 126 are operations. SeekFile2 (41) and TellFile2 (42) hold the same
   operations as SeekFile (39) and TellFile (38). Entry 127 is the address of the
   shader sub-table. */
typedef struct MirvoInterface {
    MV_INTERFACE_ENTRIES(MV_INTERFACE_FIELD)
    const struct MirvoShaderTable* ShaderTable;
} MirvoInterface;

#undef MV_INTERFACE_FIELD

/* Every entry sits at its own index, on any target. */
#define MV_INTERFACE_CHECK_INDEX(index, Name, Ret, Params)                      \
    MV_STATIC_ASSERT(offsetof(MirvoInterface, Name) == (index) * sizeof(void*), \
                     "MirvoInterface." #Name " is entry " #index);
#define MV_SHADER_CHECK_INDEX(index, Name, Ret, Params)                           \
    MV_STATIC_ASSERT(offsetof(MirvoShaderTable, Name) == (index) * sizeof(void*), \
                     "MirvoShaderTable." #Name " is entry " #index);
MV_INTERFACE_ENTRIES(MV_INTERFACE_CHECK_INDEX)
MV_SHADER_ENTRIES(MV_SHADER_CHECK_INDEX)
#undef MV_INTERFACE_CHECK_INDEX
#undef MV_SHADER_CHECK_INDEX

MV_STATIC_ASSERT(sizeof(MirvoInterface) == MV_INTERFACE_ENTRY_COUNT * sizeof(void*),
                 "MirvoInterface is 128 pointer-sized entries");
MV_STATIC_ASSERT(offsetof(MirvoInterface, ShaderTable) == 127 * sizeof(void*),
                 "MirvoInterface.ShaderTable is entry 127");
MV_STATIC_ASSERT(sizeof(MirvoShaderTable) == MV_SHADER_ENTRY_COUNT * sizeof(void*),
                 "MirvoShaderTable is 5 pointer-sized entries");

#if MV_LAYOUT_32
MV_STATIC_ASSERT(sizeof(MirvoInterface) == 512, "MirvoInterface is 512 bytes");
MV_STATIC_ASSERT(offsetof(MirvoInterface, Print) == 0, "MirvoInterface.Print");
MV_STATIC_ASSERT(offsetof(MirvoInterface, OpenFile) == 132, "MirvoInterface.OpenFile");
MV_STATIC_ASSERT(offsetof(MirvoInterface, SoundImpOp12) == 256, "MirvoInterface.SoundImpOp12");
MV_STATIC_ASSERT(offsetof(MirvoInterface, SetRenderStatei) == 504,
                 "MirvoInterface.SetRenderStatei");
MV_STATIC_ASSERT(offsetof(MirvoInterface, ShaderTable) == 508, "MirvoInterface.ShaderTable");
MV_STATIC_ASSERT(sizeof(MirvoShaderTable) == 20, "MirvoShaderTable is 20 bytes");
#endif

MV_END_DECLS

#endif
