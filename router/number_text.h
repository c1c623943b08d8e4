#pragma once

#include <QString>

#include <optional>

// The shortest decimal text that reads back as the same value, always with a
// digit after the point: 21.0, 21.5, -0.5, 127.0.
QString number_text(double value);

// A decimal integer with an optional sign and ASCII white space around it; throws
// ReplyError for anything else (empty, a word, trailing garbage, out of range).
int parse_integer_reply(const QString& text);

// The same for a reading that may be absent: nothing for "inval" (the router
// has no value) and for an empty text; a 64-bit value, as energy counters
// and time stamps need.
std::optional<qint64> parse_reading(const QString& text);
