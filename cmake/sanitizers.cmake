# Sanitizer builds: address and undefined behaviour for the test build, thread
# sanitizer for a build of just the thread and lock tests.
if(MIRVO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(MIRVO_TSAN_ONLY)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(MIRVO_FUZZ)
  # The whole core is built with coverage for the fuzzers and with address and
  # undefined-behaviour checks.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
