// Serving the embedded files to the web views under the program's own scheme.
#pragma once

#include <webkit2/webkit2.h>

#include "shell/assets.hpp"

namespace velmor::shell::gtk {

// Interface thread only. Registers the scheme on `context`, secure and CORS-enabled (never
// local: that would break module and style-sheet loads), answering from `assets`, which must
// outlive the context.
void register_embedded_scheme(WebKitWebContext* context, const AssetTable& assets);

}  // namespace velmor::shell::gtk
