# HTTP responses: arbitrary bytes as a server's answer, read as the socket path reads it.
mirvo_add_fuzzer(http_response_fuzz http_response_fuzz.cpp seeds/http_response)
