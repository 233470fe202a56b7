# The image decoders (PNG, JPEG, TGA) and their size readers, fed arbitrary bytes as
# a file's content; seeded with the shared sample, damaged and crashing images.
# No single allocation may pass 64 MiB, the decoded-size rule for inputs of up to
# 64 KiB (libjpeg's own buffers included).
set(shared ${MIRVO_SHARED_TESTDATA})
mirvo_add_fuzzer(png_decode_fuzz png_decode_fuzz.cpp "${shared}/png/suite;${shared}/png/broken"
  ${MIRVO_FUZZ_RUNS} 64)
mirvo_add_fuzzer(jpeg_decode_fuzz jpeg_decode_fuzz.cpp "${shared}/jpeg" ${MIRVO_FUZZ_RUNS} 64)
mirvo_add_fuzzer(tga_decode_fuzz tga_decode_fuzz.cpp "${shared}/tga" ${MIRVO_FUZZ_RUNS} 64)
mirvo_add_fuzzer(image_dimensions_fuzz image_dimensions_fuzz.cpp
  "${shared}/png/suite;${shared}/jpeg;${shared}/tga")
