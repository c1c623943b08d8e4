#pragma once

#include <QString>

// Keeps a file that Kivaro cannot use, under "<path>.damaged-<date>-<time>"
// beside it, for the user to look at; a name already taken is never
// overwritten. Returns the new name. Throws KivaroError when the file cannot
// be moved; it then stays where it is.
QString move_aside(const QString& path);
