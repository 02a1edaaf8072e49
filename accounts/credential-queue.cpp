/*
 * Destroying the queue first cancels every job's waits through stopAll.
 */
#include "accounts/credential-queue.h"

namespace pellowmar {

CredentialQueue::CredentialQueue(std::shared_ptr<AccountCredentials> credentials)
    : credentials_(std::move(credentials))
{
}

CredentialQueue::~CredentialQueue() { stopAll(); }

} // namespace pellowmar
