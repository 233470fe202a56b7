// The file, edit and properties dialogs shown by zenity, a separate program, so
// that the engine needs no toolkit of its own.
#pragma once

#include <string>
#include <vector>

#include "host/desktop_services.h"

namespace mirvo::host {

// zenity's arguments for each dialog (texts in Windows-1252 are given to zenity as UTF-8).
std::vector<std::string> zenity_file_dialog_arguments(FileDialogKind kind, const std::vector<FileFilter>& filters);
std::vector<std::string> zenity_edit_dialog_arguments(const std::string& title, const std::string& prompt,
                                                      const std::string& text);
std::vector<std::string> zenity_properties_dialog_arguments(const std::string& name);

// Runs zenity (found along PATH) with those arguments and reads its answer.
DialogAnswer zenity_file_dialog(FileDialogKind kind, const std::vector<FileFilter>& filters);
DialogAnswer zenity_edit_dialog(const std::string& title, const std::string& prompt, const std::string& text);
DialogAnswer zenity_properties_dialog(const std::string& name);

}  // namespace mirvo::host
