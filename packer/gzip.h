// gzip (RFC 1952) at libdeflate's strongest level. The header carries no
// file name and no time, so the same bytes always compress to the same bytes.
#pragma once

#include <string>
#include <string_view>

std::string gzip_compress(std::string_view bytes);
