#pragma once

#include <QString>

// The shortest decimal text that reads back as the same value, always with a
// digit after the point: 21.0, 21.5, -0.5, 127.0.
QString number_text(double value);

// A decimal integer with an optional sign and ASCII white space around it; throws
// ReplyError for anything else (empty, a word, trailing garbage, out of range).
int parse_integer_reply(const QString& text);
