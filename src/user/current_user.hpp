// Who is signed in, worked out from the two stored tokens: the profile request with the stored
// access token, and at most one renewal of that token when the service refuses it.
#pragma once

#include <expected>

#include "api/api_client.hpp"
#include "api/records.hpp"
#include "user/sign_in_writes.hpp"
#include "user/token_store.hpp"

namespace velmor::user {

// Worker thread (it waits on the service and on the credential store). Without a stored pair of
// tokens the answer is `Unauthorized` and no request is made. A refusal of the renewal, or of the
// profile request made with the renewed token, deletes both stored tokens; a renewal stores the
// new access token. Each of these writes goes through `writes`, so none is made once a sign-in or
// sign-out has written since the restore began: the tokens are then the user's, and the requests
// go on only to give an answer nobody stores.
std::expected<api::MeUserData, api::ApiError> fetch_current_user(const api::ApiClient& client,
                                                                 const TokenStore& tokens,
                                                                 RestoreWrites& writes);

}  // namespace velmor::user
