# The image decoders (PNG, JPEG, TGA) and their size readers, fed arbitrary bytes as
# a file's content; seeded with sample, damaged and crashing images.
mirvo_add_fuzzer(png_decode_fuzz png_decode_fuzz.cpp seeds/png)
mirvo_add_fuzzer(jpeg_decode_fuzz jpeg_decode_fuzz.cpp seeds/jpeg)
mirvo_add_fuzzer(tga_decode_fuzz tga_decode_fuzz.cpp seeds/tga)
mirvo_add_fuzzer(image_dimensions_fuzz image_dimensions_fuzz.cpp seeds/png)
