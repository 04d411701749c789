// The prompt the fake prompter hands to gcr: a GcrPrompt without a window that answers as its test
// chose and notes what happens to it.
#pragma once

#include <gcr/gcr-base.h>

#include <memory>
#include <string>

#include "prompter/fake_prompter.hpp"
#include "prompter/prompt_record.hpp"

namespace velmor::fakes {

// The prompt's GObject type.
GType fake_prompt_type();

// Prompter thread. A new prompt (a reference of the caller's own); `password` is what it types
// when `answer` is type_password.
GcrPrompt* new_fake_prompt(PromptAnswer answer, const std::string& password,
                           std::shared_ptr<PromptRecord> record);

// Prompter thread. Closes `prompt` unless it has been closed already, as a user who leaves does;
// an open question is answered as cancelled from the next main loop iteration.
void close_fake_prompt(GcrPrompt* prompt);

}  // namespace velmor::fakes
