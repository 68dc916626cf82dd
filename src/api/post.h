// Posting a form to one operation of the DNS service's API, tried again
// only while no byte of it can have reached the service, so that each form
// is received at most once. Nothing here prints or judges the reply.
#pragma once

#include <functional>
#include <string>

#include "api/https_client.h"
#include "common/api_form.h"

// Called before each new try, with the failure of the last one and the
// seconds about to be waited, so that the caller can tell the person.
using before_retry = std::function<void(const transfer_failure& failure, int wait_seconds)>;

// Posts `form` to `url`; on a failure that cannot have reached the service
// (no name, no connection, a connect timeout before the handshake) waits
// and tries again a few times. `watch`, when given, is asked during every
// try and every wait (see transfer_watch); when it says stop, the result is
// an aborted failure.
post_result post_with_retries(const https_client& client, const std::string& url, const api_form& form,
                              const before_retry& notify, const transfer_watch* watch = nullptr);
