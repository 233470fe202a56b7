// The one line said when a bitmap, sound or font cannot be loaded: which file,
// which names were tried where, and why. The record is still handed back; this
// line is how a typo in a name shows in a player's log.
#pragma once

#include <string>
#include <vector>

namespace mirvo::resources {

// Logs one WARNING "<Kind> '<name>' cannot be loaded: ..." naming the files tried
// (relative names along the search paths) and the reason: none of them exists, or
// the first that exists is `unreadable` (for example "not an image it can decode").
// In developer mode the same line goes to standard error.
void warn_unloaded_asset(const char* kind, const char* name, const std::vector<std::string>& tried,
                         const std::string& unreadable);

// Whether a file starts like a sound file the engine's back ends read (RIFF/WAVE,
// Ogg, MP3 with or without an ID3 tag). False when it cannot be opened.
bool looks_like_sound_file(const std::string& path);

// Whether a file opens for reading through the file system (search paths apply).
bool asset_file_opens(const std::string& path);

}  // namespace mirvo::resources
