#pragma once

// Windows only. Qt there has no ICU and knows only the Unicode encodings and
// Latin-1 by name; replies in other encodings (ISO-8859-15, windows-1252, ...)
// are decoded with Windows' own code pages instead.

#include <QByteArray>
#include <QString>

#include <optional>

// The code page Windows keeps under a charset name; nothing for a name it
// does not know.
std::optional<unsigned> windows_code_page(const QString& charset);

// The bytes decoded from the code page; nothing when they are not valid in it.
std::optional<QString> decode_code_page(const QByteArray& bytes, unsigned code_page);
