#!/usr/bin/env bash
# The SDK end to end, as a game author uses it:
#   sdk_test.sh BUILD_DIR SOURCE_DIR check_screenshot.py
# installs BUILD_DIR into a temporary prefix and moves the prefix (it must keep
# working), makes a game with mirvo-new-game, builds it with CMake against the moved
# prefix alone and with one cc line through pkg-config, runs both headless (the
# second through a link to mirvo in its folder) and checks their screenshots; then
# the refusals: a folder that is not empty, a package that fails verification, a
# game folder that does not exist or holds no prog.so.
set -euo pipefail
build=$1
source_dir=$2
check=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/mirvo-sdk-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

# A plain environment: no display, no sound card, a data home of our own, and no
# compiler flags or search paths from the tree's own build.
unset DISPLAY WAYLAND_DISPLAY CFLAGS CXXFLAGS LDFLAGS CMAKE_PREFIX_PATH PKG_CONFIG_PATH
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy MIRVO_NONINTERACTIVE=1
export HOME=$work/home XDG_DATA_HOME=$work/data

cmake --install "$build" --prefix "$work/installed" > "$work/install.log"
mv "$work/installed" "$work/sdk"
sdk=$work/sdk
if grep -rlF -e "$source_dir" -e "$build" -e "$work/installed" "$sdk/lib/cmake" "$sdk/lib/pkgconfig" "$sdk/share"; then
    fail "installed files name the build or source folders"
fi
for tool in mirvo mirvo-pak mirvo-font mirvo-atlas mirvo-check mirvo-new-game; do
    "$sdk/bin/$tool" --help > "$work/help.txt" || fail "$tool --help ended with $?"
    grep -qi usage "$work/help.txt" || fail "$tool --help prints no usage"
done
"$sdk/bin/mirvo" --version | grep -q "interface version 1226" || fail "mirvo --version"

# The template refuses a folder that is not empty and writes nothing into it.
mkdir "$work/taken"
echo mine > "$work/taken/notes.txt"
if "$sdk/bin/mirvo-new-game" taken "$work/taken" 2> "$work/refusal.txt"; then fail "a non-empty folder was taken"; fi
grep -q "is not empty" "$work/refusal.txt" || fail "refusal: $(cat "$work/refusal.txt")"
[ "$(ls -A "$work/taken")" = notes.txt ] && [ "$(cat "$work/taken/notes.txt")" = mine ] ||
    fail "the refused folder was changed"

# CMake, with only the moved prefix to find Mirvo in.
"$sdk/bin/mirvo-new-game" starfield "$work/starfield" > /dev/null
cmake -S "$work/starfield" -B "$work/starfield/build" -G Ninja -DCMAKE_PREFIX_PATH="$sdk" \
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_BUILD_TYPE=Release > "$work/configure.log" ||
    { cat "$work/configure.log"; fail "configuring the template"; }
if grep -qF "$source_dir" "$work/starfield/build/CMakeCache.txt" "$work/starfield/build/build.ninja"; then
    fail "the template's build reaches into the engine's source tree"
fi
cmake --build "$work/starfield/build" --target screenshot > "$work/build.log" 2>&1 ||
    { cat "$work/build.log"; fail "building the template and taking its screenshot"; }
game=$work/starfield/build/starfield
for file in mirvo prog.so prog.xml core/ri_soft.so core/si_sdl.so core/console.mft pictures/star.png \
    fonts/text.mft.xml data/fonts/DejaVuSans.ttf; do
    [ -e "$game/$file" ] || fail "the game folder lacks $file"
done
python3 "$check" "$work/starfield/build/starfield-screenshot.png"

# pkg-config and one cc line; the game folder gets a link to the installed mirvo and
# no core/ of its own, so the back ends come from the installed engine.
export PKG_CONFIG_PATH=$sdk/lib/pkgconfig
mkdir -p "$work/plain/data/fonts"
cp -R "$work/starfield/resources/." "$work/plain/"
cp "$game/data/fonts/DejaVuSans.ttf" "$work/plain/data/fonts/"
cc -std=c11 -o "$work/plain/prog.so" "$work/starfield/main.c" $(pkg-config --cflags --libs mirvo) ||
    fail "the cc line"
ln -s "$sdk/bin/mirvo" "$work/plain/mirvo"
(cd "$work" && ./plain/mirvo 3 user://plain.png 2> "$work/plain.log") ||
    { cat "$work/plain.log"; fail "running the game through a link to mirvo"; }
shot=$(find "$XDG_DATA_HOME" -name plain.png)
[ -n "$shot" ] || { cat "$work/plain.log"; fail "no screenshot from the linked mirvo"; }
python3 "$check" "$shot"
"$sdk/bin/mirvo-check" "$work/plain" > "$work/check.txt" ||
    { cat "$work/check.txt"; fail "mirvo-check does not find the installed back ends"; }

# A package that fails verification stops the build with mirvo-pak's finding.
printf 'not a package' > "$work/starfield/broken.pak"
cat >> "$work/starfield/CMakeLists.txt" <<'CMAKE'
mirvo_add_game(broken SOURCES main.c PACKAGES broken.pak)
CMAKE
if cmake --build "$work/starfield/build" --target broken_folder > "$work/broken.log" 2>&1; then
    fail "a damaged package was accepted"
fi
grep -q "mirvo-pak" "$work/broken.log" || { cat "$work/broken.log"; fail "the build does not say what failed"; }
[ ! -e "$work/starfield/build/broken/broken.pak" ] || fail "the damaged package reached the game folder"

# Game folders that are not.
set +e
"$sdk/bin/mirvo" --game "$work/nowhere" 2> "$work/nowhere.txt"; code=$?
set -e
[ $code -eq 1 ] && grep -q "^mirvo: no game folder $work/nowhere" "$work/nowhere.txt" ||
    fail "--game with a missing folder: $code $(cat "$work/nowhere.txt")"
set +e
"$sdk/bin/mirvo" "$work/taken" 2> "$work/empty.txt"; code=$?
set -e
[ $code -eq 1 ] && grep -q "^mirvo: the game folder $work/taken/ holds no prog.so" "$work/empty.txt" ||
    fail "a folder without prog.so: $code $(cat "$work/empty.txt")"
echo "the SDK works"
