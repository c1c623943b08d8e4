/*
 * Cleanses only an unshared buffer, since data() on a shared one would copy it first and wipe that
 * copy.
 */
#include "router/secret_wipe.h"

#include <openssl/crypto.h>

void wipe_secret(QByteArray& bytes)
{
    if (bytes.isDetached())
        OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    bytes = QByteArray();
}

void wipe_secret(QString& text)
{
    if (text.isDetached())
        OPENSSL_cleanse(text.data(), size_t(text.size()) * sizeof(QChar));
    text = QString();
}
