# The SDL sound back end's decoding (libsndfile, then SDL's conversion): arbitrary
# bytes as a sound file in memory.
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
# Each input is decoded whole and resampled: a few thousand inputs keep the run short.
# The decoded sound keeps the rule (64 MiB for these inputs, checked by the target);
# SDL's conversion may hold its input and its output at once, so no single
# allocation may pass twice that.
mirvo_add_fuzzer(sound_decode_fuzz sound_decode_fuzz.cpp seeds/sound 3000 128)
target_sources(sound_decode_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/backends/si_sdl/decoder.cpp
  ${PROJECT_SOURCE_DIR}/backends/si_sdl/mixer.cpp)
target_include_directories(sound_decode_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/backends/si_sdl)
target_link_libraries(sound_decode_fuzz PRIVATE PkgConfig::SDL2 PkgConfig::SNDFILE)
# libsndfile leaves libvorbis's stream information allocated when it gives up on a
# cut Ogg file.
set_tests_properties(fuzz.sound_decode_fuzz PROPERTIES
  ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/si_sdl/lsan.supp")
