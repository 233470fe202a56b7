# File-dialog filter lists: arbitrary bytes in a buffer of their own size.
mirvo_add_fuzzer(filter_list_fuzz filter_list_fuzz.cpp seeds/filter_list)
