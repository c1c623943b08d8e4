#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// A version text of the feed as a number: decimal digits with an optional
// fraction, white space around allowed. Throws ReplyError for anything else.
double version_number(const QString& text);

// The version the feed offers: from the first `version` of each `windows`
// directly below the root, the last one. Each text read is handed to
// `on_version_text` before it is checked. Throws ReplyError.
double offered_version(const QByteArray& feed,
                       const std::function<void(const QString&)>& on_version_text = {});
