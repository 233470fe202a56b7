// What the desktop offers a game besides its window: opening a link with the
// user's chosen application, the user's region, and the file, edit and properties
// dialogs. Texts are the core's 8-bit texts (Windows-1252) except paths, which stay
// as the file system spells them.
#pragma once

#include <string>
#include <vector>

namespace mirvo::host {

enum class FileDialogKind { Open, Save };

// One entry of a file dialog's filter list: its description and its patterns
// ("*.png", "*.jpg").
struct FileFilter {
    std::string name;
    std::vector<std::string> patterns;
};

enum class DialogStatus {
    Confirmed,    // the user pressed OK: `values` hold the answer
    Cancelled,    // the user cancelled or closed the dialog
    Unavailable,  // no dialog could be shown: `reason` says why
};

// A dialog's outcome. values: the chosen path (file dialogs), the typed text (the
// edit dialog), or name, parent and inherit (the properties dialog).
struct DialogAnswer {
    DialogStatus status = DialogStatus::Unavailable;
    std::vector<std::string> values;
    std::string reason;
};

// The country part of a locale name ("fi_FI.UTF-8" gives "FI", "sr_RS@latin"
// gives "RS"), upper case; empty when the name carries none ("C", "POSIX", "fi").
std::string region_of_locale(const std::string& locale);

}  // namespace mirvo::host
