# Writes the text file INPUT into the C++ header OUTPUT as the byte array
# NAME (unsigned bytes, NUL-terminated), so that a program carries the file inside it.  Run
# as a script: cmake -DINPUT=... -DOUTPUT=... -DNAME=... -P EmbedText.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Sixteen bytes to a line keep the header readable in a diff of the build.
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.new"
     "// Made from ${INPUT} by EmbedText.cmake; do not edit.\n#pragma once\n"
     "inline constexpr unsigned char ${NAME}[] = {\n${bytes}0x00};\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
