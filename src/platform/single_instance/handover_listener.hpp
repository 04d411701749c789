// The running instance's side of the hand-over: a Unix socket served on the default main context
// that reads each hand-over message, checks it and passes it on. Malformed messages and
// connections from other users are dropped.
#pragma once

#include <gio/gio.h>

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "common/glib_ptr.hpp"
#include "platform/single_instance/handover_message.hpp"

namespace velmor::single_instance {

using common::ErrorPtr;
using common::NodeInfoPtr;
using common::ObjectPtr;
using common::VariantPtr;

class HandoverListener {
  public:
    using Receive = std::function<void(Handover handover)>;

    // Interface thread only (the thread of the default main context). Creates the socket at
    // `socket_path`, which must not exist, with mode 0600, and serves it; `on_receive` runs on
    // the same thread, once per valid message.
    static std::expected<std::unique_ptr<HandoverListener>, std::string> start(
        const std::string& socket_path, Receive on_receive);

    // Interface thread only. Stops serving, drops messages still being read and removes the
    // socket file.
    ~HandoverListener();
    HandoverListener(const HandoverListener&) = delete;
    HandoverListener& operator=(const HandoverListener&) = delete;

  private:
    HandoverListener(std::string socket_path, Receive on_receive);
    static gboolean on_incoming(GSocketService* service, GSocketConnection* connection,
                                GObject* source, gpointer self);

    std::string socket_path_;
    std::shared_ptr<const Receive> on_receive_;
    ObjectPtr<GSocketService> service_;
    ObjectPtr<GCancellable> cancellable_;
    bool bound_ = false;
};

}  // namespace velmor::single_instance
