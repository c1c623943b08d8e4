#include "settings/password_protection.h"

#include "router/errors.h"
#include "router/secret_wipe.h"

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
// wincrypt.h needs the types of windows.h, so their order must stay.
// clang-format off
#include <windows.h>
#include <wincrypt.h>
// clang-format on

#include <string>
#else
#include "app/posix_file.h"
#include "settings/damaged_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sodium.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_WIN

DATA_BLOB blob_of(const QByteArray& bytes)
{
    DATA_BLOB blob;
    blob.cbData = static_cast<DWORD>(bytes.size());
    blob.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(bytes.constData()));
    return blob;
}

// Copies what DPAPI returned and frees its buffer, wiping it first because it
// may hold the password.
QByteArray take_blob(DATA_BLOB& blob)
{
    QByteArray bytes(reinterpret_cast<const char*>(blob.pbData),
                     static_cast<qsizetype>(blob.cbData));
    SecureZeroMemory(blob.pbData, blob.cbData);
    LocalFree(blob.pbData);
    return bytes;
}

QByteArray seal(const QByteArray& plain, const KeyReport& /*report*/)
{
    DATA_BLOB in = blob_of(plain);
    DATA_BLOB out{};
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        throw KivaroError("the password could not be protected (Windows error " +
                          std::to_string(GetLastError()) + ")");
    return take_blob(out);
}

std::optional<QByteArray> open_sealed(const QByteArray& sealed, const KeyReport& /*report*/)
{
    DATA_BLOB in = blob_of(sealed);
    DATA_BLOB out{};
    if (!CryptUnprotectData(
            &in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    return take_blob(out);
}

#else

constexpr qsizetype key_size = crypto_secretbox_KEYBYTES;

void ensure_sodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw KivaroError("libsodium could not be initialised");
}

std::string system_error(const char* what)
{
    return std::string(what) + ": " + std::strerror(errno);
}

// What was found under the key's name: a usable key, nothing, or a file
// that cannot serve as the key, with the reason.
struct KeyFile
{
    std::optional<QByteArray> key;
    std::string problem;
};

// Reads exactly key_size bytes; false when the file holds another amount.
bool read_exact_key(int fd, QByteArray& key)
{
    key = QByteArray(key_size + 1, '\0');
    qsizetype got = 0;
    while (got < key.size()) {
        const ssize_t n = ::read(fd, key.data() + got, size_t(key.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    const bool exact = got == key_size;
    if (!exact)
        sodium_memzero(key.data(), size_t(key.size()));
    key.resize(exact ? key_size : 0);
    return exact;
}

// Only a regular file of this user, never through a symlink, serves as the
// key; one that others may read is made private first.
KeyFile check_key(int fd, const QString& path, const KeyReport& report)
{
    struct stat info = {};
    if (::fstat(fd, &info) != 0)
        return {std::nullopt, system_error("cannot examine it")};
    if (!S_ISREG(info.st_mode))
        return {std::nullopt, "it is not a regular file"};
    if (info.st_uid != ::geteuid())
        return {std::nullopt, "it belongs to another user"};
    if (info.st_size != key_size)
        return {std::nullopt, "it does not hold a key of " + std::to_string(key_size) + " bytes"};
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0)
            return {std::nullopt, system_error("cannot make it private")};
        if (report)
            report(QStringLiteral("password key %1 was open to other users; it is private (0600) "
                                  "now")
                       .arg(path));
    }
    QByteArray key;
    if (!read_exact_key(fd, key))
        return {std::nullopt, "it changed while it was read"};
    return {key, {}};
}

KeyFile read_key(const QString& path, const KeyReport& report)
{
    // Non-blocking, so that a named pipe in the key's place cannot hang us.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)
        return {};
    if (fd < 0 && errno == ELOOP)
        return {std::nullopt, "it is a symbolic link"};
    if (fd < 0)
        return {std::nullopt, system_error("cannot open it")};
    KeyFile found = check_key(fd, path, report);
    ::close(fd);
    return found;
}

// Writes a new key to a private temporary file and links it under the final
// name, so no other process ever sees a partly written key and an existing
// key is never replaced. Returns false when another process was first.
bool publish_new_key(const QString& path, const QByteArray& key)
{
    QByteArray temp_name = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkstemp(temp_name.data());
    if (fd < 0)
        throw KivaroError(system_error("cannot create the password key"));
    try {
        if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0)
            throw KivaroError(system_error("cannot restrict the password key"));
        if (!write_all(fd, key))
            throw KivaroError(system_error("cannot write the password key"));
        if (::fsync(fd) != 0)
            throw KivaroError(system_error("cannot write the password key"));
    } catch (...) {
        ::close(fd);
        ::unlink(temp_name.constData());
        throw;
    }
    const bool linked = ::link(temp_name.constData(), QFile::encodeName(path).constData()) == 0;
    const int link_errno = errno;
    ::close(fd);
    ::unlink(temp_name.constData());
    if (!linked && link_errno != EEXIST) {
        errno = link_errno;
        throw KivaroError(system_error("cannot store the password key"));
    }
    return linked;
}

QByteArray create_key(const QString& path, const KeyReport& report)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        throw KivaroError("cannot create the folder of the password key");
    QByteArray key(key_size, '\0');
    randombytes_buf(key.data(), size_t(key.size()));
    if (publish_new_key(path, key))
        return key;
    sodium_memzero(key.data(), size_t(key.size()));
    KeyFile theirs = read_key(path, report);
    if (theirs.key)
        return *theirs.key;
    throw KivaroError("the password key made by another process cannot be used: " +
                      path.toStdString());
}

// A key that cannot be used would make every save fail; it goes aside and a
// new one takes its place. Passwords stored with it are lost either way.
QByteArray load_or_create_key(const KeyReport& report)
{
    const QString path = password_key_path();
    if (path.isEmpty())
        throw KivaroError("there is no folder for the password key");
    KeyFile found = read_key(path, report);
    if (found.key)
        return *found.key;
    if (!found.problem.empty()) {
        const QString aside = move_aside(path);
        if (report)
            report(QStringLiteral("password key %1 cannot be used (%2); moved aside to %3, a new "
                                  "key is made")
                       .arg(path, QString::fromStdString(found.problem), aside));
    }
    return create_key(path, report);
}

QByteArray seal(const QByteArray& plain, const KeyReport& report)
{
    ensure_sodium();
    QByteArray key = load_or_create_key(report);
    QByteArray sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.constData()),
                          size_t(plain.size()),
                          nonce,
                          reinterpret_cast<const unsigned char*>(key.constData()));
    sodium_memzero(key.data(), size_t(key.size()));
    return sealed;
}

std::optional<QByteArray> open_sealed(const QByteArray& sealed, const KeyReport& report)
{
    constexpr qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    if (sealed.size() < overhead)
        return std::nullopt;
    ensure_sodium();
    // Only reading: a key made now could not open anything stored before.
    KeyFile found = read_key(password_key_path(), report);
    if (!found.key)
        return std::nullopt;
    QByteArray& key = *found.key;
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
    QByteArray plain(sealed.size() - overhead, '\0');
    const int result =
        crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                   nonce + crypto_secretbox_NONCEBYTES,
                                   size_t(sealed.size() - crypto_secretbox_NONCEBYTES),
                                   nonce,
                                   reinterpret_cast<const unsigned char*>(key.constData()));
    sodium_memzero(key.data(), size_t(key.size()));
    if (result != 0)
        return std::nullopt;
    return plain;
}

#endif

} // namespace

#ifndef Q_OS_WIN
QString password_key_path()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        return QString();
    return QDir(folder).filePath(QStringLiteral("password.key"));
}
#endif

QString protect_password(const QString& password, const KeyReport& report)
{
    QByteArray plain = password.toUtf8();
    const QByteArray sealed = seal(plain, report);
    wipe_secret(plain);
    return protected_password_marker + QString::fromLatin1(sealed.toBase64());
}

std::optional<QString> unprotect_password(const QString& stored, const KeyReport& report)
{
    if (!stored.startsWith(protected_password_marker))
        return stored;
    // Characters outside Latin-1 become '?', which the strict decoding rejects.
    const QByteArray encoded = QStringView(stored).mid(protected_password_marker.size()).toLatin1();
    const auto decoded =
        QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    std::optional<QByteArray> plain = open_sealed(*decoded, report);
    if (!plain)
        return std::nullopt;
    QString password = QString::fromUtf8(*plain);
    wipe_secret(*plain);
    return password;
}
