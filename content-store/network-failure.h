#pragma once
// A request to the content service that failed on the network, as the user
// reads it.
#include "content-store/content-error.h"

#include <QNetworkReply>
#include <QString>

namespace pellowmar {

// The cause of a failed transfer in the user's words, as a source text of the
// interface table: the common failures by name, any other as a network error.
const char* networkFailureCause(QNetworkReply::NetworkError error);

// The content error of a transfer that failed with `error`. Qt's own text
// (`description`, in English whatever the interface language, and naming the
// address) goes to the log only.
ContentError networkFailure(QNetworkReply::NetworkError error, const QString& description);

} // namespace pellowmar
