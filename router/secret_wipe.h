#pragma once

#include <QByteArray>
#include <QString>

// Overwrites what a buffer holds and empties it, so that a password does not
// outlive its use in freed memory (or a crash dump). A buffer shared with
// another copy is only let go: that copy still needs its content.
void wipe_secret(QByteArray& bytes);
void wipe_secret(QString& text);
