// Interface entries of the file system, by name: BIND(entry name, operation). The
// entries 41 and 42 are filled from 39 and 38 by the table builder.
#pragma once

#include "fs/file_search.h"
#include "fs/get_path.h"
#include "fs/http_client.h"
#include "fs/open_files.h"
#include "fs/roots.h"
#include "fs/search_paths.h"

// A caller defines BIND to turn one pair into whatever it builds, such as a table row or a
// declaration, and MV_FS_BINDINGS(BIND) expands it once for each of the 23 pairs, in the order
// listed. The operations are named fully qualified, so each must be declared in mirvo::fs by one
// of the headers included above. Every line ends in a backslash except the last, so a new entry
// added at the end needs one put on the line before it.
#define MV_FS_BINDINGS(BIND)                                \
    BIND(GetPath, mirvo::fs::GetPath)                       \
    BIND(GetPathEx, mirvo::fs::GetPathEx)                   \
    BIND(CreateDir, mirvo::fs::CreateDir)                   \
    BIND(AddSearchPath, mirvo::fs::AddSearchPath)           \
    BIND(RemoveSearchPath, mirvo::fs::RemoveSearchPath)     \
    BIND(GetSearchPath, mirvo::fs::GetSearchPath)           \
    BIND(GetSearchPathCount, mirvo::fs::GetSearchPathCount) \
    BIND(DeleteFile, mirvo::fs::DeleteFile)                 \
    BIND(OpenFile, mirvo::fs::OpenFile)                     \
    BIND(CloseFile, mirvo::fs::CloseFile)                   \
    BIND(ReadFile, mirvo::fs::ReadFile)                     \
    BIND(WriteFile, mirvo::fs::WriteFile)                   \
    BIND(FlushFile, mirvo::fs::FlushFile)                   \
    BIND(TellFile, mirvo::fs::TellFile)                     \
    BIND(SeekFile, mirvo::fs::SeekFile)                     \
    BIND(ReadFileByte, mirvo::fs::ReadFileByte)             \
    BIND(ReadFileItems, mirvo::fs::ReadFileItems)           \
    BIND(WriteFileItems, mirvo::fs::WriteFileItems)         \
    BIND(FindFiles, mirvo::fs::FindFiles)                   \
    BIND(FreeFoundFiles, mirvo::fs::FreeFoundFiles)         \
    BIND(HttpRequest, mirvo::fs::HttpRequest)               \
    BIND(InitHttpBuffer, mirvo::fs::InitHttpBuffer)         \
    BIND(FreeHttpBuffer, mirvo::fs::FreeHttpBuffer)
