// Dialogs through zenity: the arguments for each dialog, and its answer read from
// its standard output and exit status (0 OK, 1 cancelled or closed).
#include "host/linux/zenity_dialogs.h"

#include "host/codepage.h"
#include "host/linux/child_process.h"
#include "host/linux/linux_host.h"

namespace mirvo::host {

namespace {

// zenity ends its answers with a line feed.
std::string without_line_end(std::string text) {
    // Only one trailing line feed is removed, so an answer that itself ends in a line feed keeps
    // it; an empty output stays empty.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// zenity shows a dialog's text as Pango markup.
std::string as_markup(const std::string& text) {
    // Escapes only '&', '<' and '>': "a<b & c" becomes "a&lt;b &amp; c". Callers convert to UTF-8
    // first, so the escaping works on the bytes zenity receives.
    std::string result;
    for (char c : text) {
        switch (c) {
            case '&': result += "&amp;"; break;
            case '<': result += "&lt;"; break;
            case '>': result += "&gt;"; break;
            default: result += c;
        }
    }
    return result;
}

// zenity's filter form is "NAME | PATTERN PATTERN": the name may hold no '|' and a
// pattern no blank. "*.*" means every file, as it does in the filter lists games give.
std::string zenity_filter(const FileFilter& filter) {
    // The name is converted to UTF-8 before the '|' swap, so "Text|All" becomes "Text/All" and
    // cannot end the name early.
    std::string name = cp1252_to_utf8(filter.name);
    for (char& c : name)
        if (c == '|') c = '/';
    std::string patterns;
    // Each pattern is a copy, so the caller's filter is untouched. A blank or '|' becomes '?', the
    // one-character wildcard, so "my file.txt" still matches that file.
    for (std::string pattern : filter.patterns) {
        for (char& c : pattern)
            if (c == ' ' || c == '|') c = '?';
        if (pattern == "*.*") pattern = "*";
        // Empty patterns are skipped; if every pattern is empty, the argument ends in "NAME | "
        // with no pattern.
        if (pattern.empty()) continue;
        if (!patterns.empty()) patterns += ' ';
        patterns += pattern;
    }
    return "--file-filter=" + name + " | " + patterns;
}

// Passed to zenity as its form separator and searched for in its output, so both ends use this one
// value.
constexpr char kFieldSeparator[] = "\x1f";

// Exit status 0 gives Confirmed and 1 gives Cancelled. Any other status gives Unavailable, with
// the child's error text or, say for status 5 with no error text, "zenity ended with status 5".
// Values stay empty here; callers add them only when confirmed.
DialogAnswer answer_of(const ChildResult& result) {
    DialogAnswer answer;
    if (result.exit_status == 0) {
        answer.status = DialogStatus::Confirmed;
    } else if (result.exit_status == 1) {
        answer.status = DialogStatus::Cancelled;
    } else {
        answer.status = DialogStatus::Unavailable;
        answer.reason = !result.error.empty() ? result.error
                                              : "zenity ended with status " + std::to_string(result.exit_status);
    }
    return answer;
}

// The output is returned even when the dialog was not confirmed, with one trailing line feed
// removed.
DialogAnswer run_zenity(const std::vector<std::string>& arguments, std::string& output) {
    std::vector<std::string> argv = {"zenity"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ChildResult result = run_to_end(argv);
    output = without_line_end(result.output);
    return answer_of(result);
}

}  // namespace

std::vector<std::string> zenity_file_dialog_arguments(FileDialogKind kind, const std::vector<FileFilter>& filters) {
    std::vector<std::string> arguments = {"--file-selection"};
    // Any kind other than Save gets the Open title. Filters keep their order, one argument each.
    if (kind == FileDialogKind::Save) {
        arguments.push_back("--save");
        arguments.push_back("--title=Save As");
    } else {
        arguments.push_back("--title=Open");
    }
    for (const FileFilter& filter : filters) arguments.push_back(zenity_filter(filter));
    return arguments;
}

std::vector<std::string> zenity_edit_dialog_arguments(const std::string& title, const std::string& prompt,
                                                      const std::string& text) {
    // Only the prompt is escaped, because only --text is read as markup. The title and entry text
    // go through as plain UTF-8.
    return {"--entry", "--title=" + cp1252_to_utf8(title), "--text=" + as_markup(cp1252_to_utf8(prompt)),
            "--entry-text=" + cp1252_to_utf8(text)};
}

// zenity's forms cannot start with a text in their fields: the current name is
// shown above them, and a Name left empty keeps it.
std::vector<std::string> zenity_properties_dialog_arguments(const std::string& name) {
    // The name goes into --text, so it is escaped like the rest of the markup.
    const std::string explanation =
        "Name: component name (ref. only), now '" +
        as_markup(cp1252_to_utf8(name)) +
        "' (kept when left empty)\n"
        "Parent: parent comp name (or empty). Comp transformation and alpha use parent's values.\n"
        "Inherit: all properties are inherited from this component (if not empty)";
    return {"--forms",
            "--title=UI Component Common Properties",
            "--text=" + explanation,
            "--add-entry=Name:",
            "--add-entry=Parent:",
            "--add-entry=Inherit:",
            std::string("--separator=") + kFieldSeparator};
}

DialogAnswer zenity_file_dialog(FileDialogKind kind, const std::vector<FileFilter>& filters) {
    std::string output;
    DialogAnswer answer = run_zenity(zenity_file_dialog_arguments(kind, filters), output);
    // A path stays as the file system spells it.
    if (answer.status == DialogStatus::Confirmed) answer.values.push_back(output);
    return answer;
}

DialogAnswer zenity_edit_dialog(const std::string& title, const std::string& prompt, const std::string& text) {
    std::string output;
    DialogAnswer answer = run_zenity(zenity_edit_dialog_arguments(title, prompt, text), output);
    if (answer.status == DialogStatus::Confirmed) answer.values.push_back(utf8_to_cp1252(output));
    return answer;
}

DialogAnswer zenity_properties_dialog(const std::string& name) {
    std::string output;
    DialogAnswer answer = run_zenity(zenity_properties_dialog_arguments(name), output);
    if (answer.status != DialogStatus::Confirmed) return answer;
    // Name, parent, inherit; whatever follows a second separator belongs to inherit.
    const size_t first = output.find(kFieldSeparator);
    // Splitting "a\x1fb\x1fc\x1fd" gives "a", "b" and "c\x1fd". Output with no separator all goes
    // to the name, leaving parent and inherit empty.
    const size_t second = first == std::string::npos ? first : output.find(kFieldSeparator, first + 1);
    std::string fields[3];
    if (first == std::string::npos) {
        fields[0] = output;
    } else {
        fields[0] = output.substr(0, first);
        if (second == std::string::npos) {
            fields[1] = output.substr(first + 1);
        } else {
            fields[1] = output.substr(first + 1, second - first - 1);
            fields[2] = output.substr(second + 1);
        }
    }
    // A confirmed answer always holds exactly three values.
    for (std::string& field : fields) answer.values.push_back(utf8_to_cp1252(field));
    // An empty name becomes the name given in, as the dialog's text promises; that name is already
    // in Windows-1252, so it is not converted.
    if (answer.values[0].empty()) answer.values[0] = name;
    return answer;
}

std::string LinuxHost::dialog_unavailable_reason() const {
    // The interactive check comes first, so without a display the reason is given without
    // searching PATH.
    if (!interactive()) return "no one can answer a dialog here (non-interactive mode or no display)";
    if (find_on_path("zenity").empty()) return "zenity is not installed";
    return {};
}

namespace {
DialogAnswer unavailable(std::string reason) {
    // Only the reason is set; status keeps DialogAnswer's default value.
    DialogAnswer answer;
    answer.reason = std::move(reason);
    return answer;
}
}  // namespace

DialogAnswer LinuxHost::file_dialog(FileDialogKind kind, const std::vector<FileFilter>& filters) {
    // Every public dialog checks this first, so a missing display or zenity returns a reason
    // instead of a failed child process.
    if (std::string reason = dialog_unavailable_reason(); !reason.empty()) return unavailable(reason);
    return zenity_file_dialog(kind, filters);
}

DialogAnswer LinuxHost::edit_dialog(const std::string& title, const std::string& prompt, const std::string& text) {
    if (std::string reason = dialog_unavailable_reason(); !reason.empty()) return unavailable(reason);
    return zenity_edit_dialog(title, prompt, text);
}

DialogAnswer LinuxHost::properties_dialog(const std::string& name) {
    if (std::string reason = dialog_unavailable_reason(); !reason.empty()) return unavailable(reason);
    return zenity_properties_dialog(name);
}

}  // namespace mirvo::host
