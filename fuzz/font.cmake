# Font files: arbitrary bytes as an .mft file of any version, read into a font.
mirvo_add_fuzzer(mft_read_fuzz mft_read_fuzz.cpp seeds/mft ${MIRVO_FUZZ_RUNS} 64)
target_include_directories(mft_read_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
