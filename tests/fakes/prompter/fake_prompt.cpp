// The fake prompt as a GObject type implementing GcrPrompt: the interface's properties kept as
// plain values, a password prompt answered at once or held until the prompt closes, and a
// confirmation answered at once.
#include "prompter/fake_prompt.hpp"

#include <array>

namespace velmor::fakes {
namespace {

// The GcrPrompt interface's properties, by their ids here (0 is no property).
constexpr std::array<const char*, 12> property_names = {
    nullptr,         "title",         "message",           "description",
    "warning",       "password-new",  "password-strength", "choice-label",
    "choice-chosen", "caller-window", "continue-label",    "cancel-label",
};
constexpr guint property_count = property_names.size();

// The prompt's C++ side; GObject's instance memory holds only a pointer to it.
struct PromptState {
    PromptAnswer answer = PromptAnswer::dismiss;
    std::string password;
    std::shared_ptr<PromptRecord> record;
    // A password prompt left open (answer `never`), returned when the prompt closes.
    GTask* pending = nullptr;
    bool closed = false;
    std::array<GValue, property_count> values{};
};

struct FakePrompt {
    GObject parent;
    PromptState* state;
};

struct FakePromptClass {
    GObjectClass parent_class;
};

std::array<GParamSpec*, property_count> property_params{};

void fake_prompt_interface_init(GcrPromptIface* iface);

G_DEFINE_TYPE_WITH_CODE(FakePrompt, fake_prompt, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(GCR_TYPE_PROMPT, fake_prompt_interface_init))

PromptState& state_of(gpointer prompt) {
    return *static_cast<FakePrompt*>(prompt)->state;
}

// Answers a prompt left open as a cancelled one. GTask delivers it from the next main loop
// iteration, never from inside the prompter's own call that closes the prompt.
void release_pending(PromptState& state) {
    if (state.pending == nullptr) return;
    g_task_return_pointer(state.pending, nullptr, nullptr);
    g_object_unref(state.pending);
    state.pending = nullptr;
}

void fake_prompt_init(FakePrompt* self) {
    self->state = new PromptState();
    for (guint id = 1; id < property_count; ++id) {
        GValue& value = self->state->values[id];
        g_value_init(&value, G_PARAM_SPEC_VALUE_TYPE(property_params[id]));
        g_param_value_set_default(property_params[id], &value);
    }
}

void set_property(GObject* object, guint id, const GValue* value, GParamSpec* param) {
    if (id == 0 || id >= property_count) {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, param);
        return;
    }
    g_value_copy(value, &state_of(object).values[id]);
}

void get_property(GObject* object, guint id, GValue* value, GParamSpec* param) {
    if (id == 0 || id >= property_count) {
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, param);
        return;
    }
    g_value_copy(&state_of(object).values[id], value);
}

void dispose(GObject* object) {
    // The task holds a reference to the prompt, so it must go before the prompt can.
    release_pending(state_of(object));
    G_OBJECT_CLASS(fake_prompt_parent_class)->dispose(object);
}

void finalize(GObject* object) {
    PromptState* state = &state_of(object);
    for (guint id = 1; id < property_count; ++id) g_value_unset(&state->values[id]);
    delete state;
    G_OBJECT_CLASS(fake_prompt_parent_class)->finalize(object);
}

void fake_prompt_class_init(FakePromptClass* klass) {
    GObjectClass* object_class = G_OBJECT_CLASS(klass);
    object_class->set_property = set_property;
    object_class->get_property = get_property;
    object_class->dispose = dispose;
    object_class->finalize = finalize;
    for (guint id = 1; id < property_count; ++id) {
        g_object_class_override_property(object_class, id, property_names[id]);
        property_params[id] = g_object_class_find_property(object_class, property_names[id]);
    }
}

void password_async(GcrPrompt* prompt, GCancellable* cancellable, GAsyncReadyCallback callback,
                    gpointer user_data) {
    PromptState& state = state_of(prompt);
    state.record->note_shown();
    GTask* task = g_task_new(prompt, cancellable, callback, user_data);
    switch (state.answer) {
        case PromptAnswer::type_password:
            // The text stays the prompt's own; gcr reads it through the finish call.
            g_task_return_pointer(task, state.password.data(), nullptr);
            break;
        case PromptAnswer::dismiss:
            g_task_return_pointer(task, nullptr, nullptr);
            break;
        case PromptAnswer::never:
            state.pending = task;
            return;
    }
    g_object_unref(task);
}

const gchar* password_finish(GcrPrompt*, GAsyncResult* result, GError** error) {
    return static_cast<const gchar*>(g_task_propagate_pointer(G_TASK(result), error));
}

// The keyring's unlock asks for a password only; a confirmation goes on exactly when a password
// would have been typed.
void confirm_async(GcrPrompt* prompt, GCancellable* cancellable, GAsyncReadyCallback callback,
                   gpointer user_data) {
    PromptState& state = state_of(prompt);
    state.record->note_shown();
    GTask* task = g_task_new(prompt, cancellable, callback, user_data);
    g_task_return_int(task, state.answer == PromptAnswer::type_password ? GCR_PROMPT_REPLY_CONTINUE
                                                                        : GCR_PROMPT_REPLY_CANCEL);
    g_object_unref(task);
}

GcrPromptReply confirm_finish(GcrPrompt*, GAsyncResult* result, GError** error) {
    return static_cast<GcrPromptReply>(g_task_propagate_int(G_TASK(result), error));
}

// The class handler of "prompt-close": the caller stopped prompting, or withdrew the prompt.
void on_close(GcrPrompt* prompt) {
    PromptState& state = state_of(prompt);
    release_pending(state);
    // gcr closes a prompt once more while it stops prompting for it; that is no second close.
    if (state.closed) return;
    state.closed = true;
    state.record->note_closed();
}

void fake_prompt_interface_init(GcrPromptIface* iface) {
    iface->prompt_password_async = password_async;
    iface->prompt_password_finish = password_finish;
    iface->prompt_confirm_async = confirm_async;
    iface->prompt_confirm_finish = confirm_finish;
    iface->prompt_close = on_close;
}

}  // namespace

GType fake_prompt_type() {
    return fake_prompt_get_type();
}

GcrPrompt* new_fake_prompt(PromptAnswer answer, const std::string& password,
                           std::shared_ptr<PromptRecord> record) {
    auto* prompt = static_cast<FakePrompt*>(g_object_new(fake_prompt_type(), nullptr));
    prompt->state->answer = answer;
    prompt->state->password = password;
    prompt->state->record = std::move(record);
    return GCR_PROMPT(prompt);
}

void close_fake_prompt(GcrPrompt* prompt) {
    if (!state_of(prompt).closed) gcr_prompt_close(prompt);
}

}  // namespace velmor::fakes
