# Writes OUTPUT, a C++ source that holds the bytes of INPUT as the array validatorSource,
# so that nolpkit carries the validator's own source and export can write it out.
# Run as: cmake -DINPUT=... -DOUTPUT=... -P embed.cmake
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
  "// Made by kit/embed.cmake from kit/set/validator.cc; do not edit.\n"
  "#include <cstddef>\n\n"
  "namespace nolpkit {\n"
  "extern const unsigned char validatorSource[];\n"
  "extern const std::size_t validatorSourceSize;\n"
  "const unsigned char validatorSource[] = {\n${bytes}0};\n"
  "const std::size_t validatorSourceSize = ${size};\n"
  "}  // namespace nolpkit\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
