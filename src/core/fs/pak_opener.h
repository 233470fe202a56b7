// The package-file opener, first of the chain: a name "prefix://folder/rest" is served
// from the entry "rest" of the package "prefix://folder.pak" when that package holds
// it. Packages are loaded on first use and stay loaded until shutdown.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "fs/pak_format.h"
#include "mirvo/file.h"

namespace mirvo::fs {

// The opener with an empty package table, ready for a new run.
FileOpener* start_package_opener();

// Calls `visit` for every loaded package, in loading order, with its path and
// directory, under the package table's lock: `visit` must not log or open files.
void visit_packages(
    const std::function<void(const std::string& path, const pak::Directory&)>& visit);

// The entry names of a package in directory order, loading the package on first
// use as an open would; none when it is missing.
std::vector<std::string> package_entry_names(const std::string& package_path);

}  // namespace mirvo::fs
