# The image decoders (PNG, JPEG, TGA) and their size readers, fed arbitrary bytes as
# a file's content; seeded with the shared sample, damaged and crashing images.
set(shared ${MIRVO_SHARED_TESTDATA})
mirvo_add_fuzzer(png_decode_fuzz png_decode_fuzz.cpp "${shared}/png/suite;${shared}/png/broken")
mirvo_add_fuzzer(jpeg_decode_fuzz jpeg_decode_fuzz.cpp "${shared}/jpeg")
mirvo_add_fuzzer(tga_decode_fuzz tga_decode_fuzz.cpp "${shared}/tga")
mirvo_add_fuzzer(image_dimensions_fuzz image_dimensions_fuzz.cpp
  "${shared}/png/suite;${shared}/jpeg;${shared}/tga")
