# The XML reader and the Dataman loader, fed arbitrary bytes as a file's content.
mirvo_add_fuzzer(xml_reader_fuzzer xml_reader_fuzzer.cpp seeds/xml)
