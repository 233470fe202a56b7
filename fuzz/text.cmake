# Text layout and markup: arbitrary bytes laid out and measured with fixed fonts.
mirvo_add_fuzzer(text_layout_fuzz text_layout_fuzz.cpp seeds/text)
