#pragma once

#include <QByteArray>

#ifndef Q_OS_WIN
// Writes all of `bytes` to `fd`, going on after interrupted writes; false
// when the system refuses, with errno telling why.
bool write_all(int fd, const QByteArray& bytes);
#endif
