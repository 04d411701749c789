// The public root certificates built into the program (the build machine's bundle, as PEM text).
#pragma once

#include <string_view>

namespace velmor::api {

std::string_view built_in_root_certificates();

}  // namespace velmor::api
