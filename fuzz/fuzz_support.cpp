/*
 * Copies the raw input into a QByteArray and ends a failed check with abort, which libFuzzer
 * reports as a crash.
 */
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>

QByteArray input_bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

void broken_promise(const char* what, const QString& detail)
{
    std::fprintf(stderr, "broken promise: %s: %s\n", what, detail.toUtf8().constData());
    std::abort();
}
