# Writes OUTPUT, a C++ source holding each of FILES as a byte array, and a table of them
# by their URL path (/ + file name). FILES is separated by |. Run at build time with cmake -P.
string(REPLACE "|" ";" FILES "${FILES}")
set(entries "")
set(arrays "")
set(index 0)
foreach(file IN LISTS FILES)
  get_filename_component(name ${file} NAME)
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
  string(APPEND arrays "const unsigned char asset_${index}[] = {\n${bytes}0};\n")
  string(APPEND entries "    {\"/${name}\", asset_${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT}.tmp "// Generated from tools/board/web/ by embed_web.cmake: do not edit.
#include \"web_assets.h\"

namespace quintet::board {
namespace {
${arrays}
const WebAsset assets[] = {
${entries}};
}  // namespace

std::span<const WebAsset> web_assets() { return assets; }

}  // namespace quintet::board
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
