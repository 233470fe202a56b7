# Bitmap sequence files: arbitrary bytes read as a ".bms" file (PNG and RLE atlases).
mirvo_add_fuzzer(bms_read_fuzz bms_read_fuzz.cpp seeds/bms)
