# GCC 12 at -O2 and above warns -Wrestrict inside the standard library's
# std::string when a literal or a short string is put before another string
# ("nolp.i" + TwoDigits(k), (k == 0 ? "" : " ") + std::to_string(v)): once
# operator+ is inlined, the optimizer sees the memcpy of the string's insert with a
# length range it cannot narrow and assumes the ranges may overlap. They cannot
# (GCC bug 105329). The warning is turned off for the test sources that
# build such strings and for the kit, which builds its messages and names that way
# throughout, and for nothing else, so that -Werror still holds everywhere.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set_property(SOURCE
      generator/generator_test.cc
      judge/judge_test.cc
      runtime/textin_test.cc
      testing/injection_harness.cc
    DIRECTORY ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/testing
    APPEND PROPERTY COMPILE_OPTIONS -Wno-restrict)
  # The kit's sources and tests (its messages, file names and case lines).
  file(GLOB_RECURSE nolp_kit_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/kit/*.cc)
  set_property(SOURCE ${nolp_kit_sources} DIRECTORY ${CMAKE_SOURCE_DIR}/kit
               APPEND PROPERTY COMPILE_OPTIONS -Wno-restrict)
endif()
