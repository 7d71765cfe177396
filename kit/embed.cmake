# Writes OUTPUT, a C++ source that holds the bytes of INPUT as the array NAME (and its
# length as NAMESize), so that nolpkit carries a file of its own source tree: the
# validator's source, which export writes out, and the report page's style sheet and
# script. A NUL follows the bytes, outside the length.
# Run as: cmake -DINPUT=... -DOUTPUT=... -DNAME=... [-DLABEL=...] -P embed.cmake
if(NOT NAME)
  message(FATAL_ERROR "embed.cmake: NAME is not set")
endif()
if(NOT LABEL)
  set(LABEL "${INPUT}")
endif()
if(EXISTS "${INPUT}")
  file(READ "${INPUT}" hex HEX)
else()
  set(hex "")
endif()
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
# Twenty bytes a line, each as 0xNN.
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){20})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.new"
  "// Made by kit/embed.cmake from ${LABEL}; do not edit.\n"
  "#include <cstddef>\n\n"
  "namespace nolpkit {\n"
  "extern const unsigned char ${NAME}[];\n"
  "extern const std::size_t ${NAME}Size;\n"
  "const unsigned char ${NAME}[] = {\n${bytes}0};\n"
  "const std::size_t ${NAME}Size = ${size};\n"
  "}  // namespace nolpkit\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
