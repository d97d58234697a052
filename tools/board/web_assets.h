#pragma once
// The page's files, embedded at build time (see embed_web.cmake).
#include <cstddef>
#include <span>

namespace quintet::board {

struct WebAsset {
    const char* path;  // "/index.html", "/board.js", ...
    const unsigned char* data;
    size_t size;
};

std::span<const WebAsset> web_assets();

}  // namespace quintet::board
