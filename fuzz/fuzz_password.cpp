#include "fuzz/fuzz_support.h"
#include "settings/password_protection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// A fixed key, so that a finding replays the same way on every machine.
const QByteArray fuzz_key(32, 'k');

std::unique_ptr<QTemporaryDir> home;

// The key and every other file live in a folder of this run; the user's own
// home and data folders are never touched.
void use_private_home()
{
    home =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kivaro-fuzz-XXXXXX"));
    if (!home->isValid()) {
        std::fprintf(stderr, "cannot create a temporary home folder\n");
        std::exit(1);
    }
    const QByteArray path = QFile::encodeName(home->path());
    for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, path);
    QCoreApplication::setApplicationName(QStringLiteral("kivaro-fuzz"));
    QStandardPaths::setTestModeEnabled(true);
    std::atexit([] { home.reset(); });
}

void write_fuzz_key()
{
    const QString path = password_key_path();
    QFile key(path);
    if (!QDir().mkpath(QFileInfo(path).path()) || !key.open(QIODevice::WriteOnly) ||
        key.write(fuzz_key) != fuzz_key.size() ||
        !key.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        std::fprintf(stderr, "cannot write the fuzzing key\n");
        std::exit(1);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    use_private_home();
    write_fuzz_key();
    return 0;
}

// Stored passwords as the settings database holds them: with the marker, in
// protected form, or without it, as typed. What is protected turns back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(input_bytes(data, size));
    unprotect_password(protected_password_marker + text);
    if (!text.startsWith(protected_password_marker) && unprotect_password(text) != text)
        broken_promise("an unprotected value did not come back as it is", text);
    parse_or_reject([&] {
        if (unprotect_password(protect_password(text)) != text)
            broken_promise("a protected password did not turn back", text);
    });
    return 0;
}
