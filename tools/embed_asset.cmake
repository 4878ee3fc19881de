# Writes OUTPUT, a C++ unit holding the bytes of INPUT as the Asset SYMBOL.
# Called by the build for every file under assets/.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# Break the initialiser into lines of 32 bytes to keep the unit readable.
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){32})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}
"// Generated from ${INPUT} by tools/embed_asset.cmake; do not edit.\n"
"#include \"assets/assets.h\"\n\n"
"static const unsigned char bytes[] = {\n${bytes}0x00};\n\n"
"extern const Asset ${SYMBOL} = {bytes, ${size}};\n")
