// The published configuration of a newer version, kept by the update check for the pages.
#pragma once

#include <optional>

#include "api/records.hpp"
#include "common/guarded.hpp"

namespace velmor::commands {

// Registered as std::shared_ptr<PendingUpdate>; none until the update check finds a newer
// version, then set once and never cleared.
using PendingUpdate = common::Guarded<std::optional<api::AppConfigs>>;

}  // namespace velmor::commands
