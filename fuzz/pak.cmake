# Package files: arbitrary bytes as a package, loaded and its entries read.
mirvo_add_fuzzer(pak_fuzz pak_fuzz.cpp seeds/pak)
