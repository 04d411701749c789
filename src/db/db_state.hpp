// The store's shared state: the one open connection behind a poisonable mutex, registered as
// std::shared_ptr<DbState> and shared by the commands and the reminder thread.
#pragma once

#include "common/guarded.hpp"
#include "db/connection.hpp"

namespace velmor::db {

using DbState = common::Guarded<Connection>;

}  // namespace velmor::db
