/*
 * Renames an unusable file to a time-stamped name beside it, choosing a name that is not taken
 * before the move.
 */
#include "settings/damaged_file.h"

#include "router/errors.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace {

std::filesystem::path native_path(const QString& path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// Whatever stands under the name, a dangling symbolic link included.
bool is_taken(const QString& path)
{
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one, so the link itself is asked for as
    // well.
    return info.exists() || info.isSymLink();
}

QString free_aside_name(const QString& path)
{
    const QString stem = path + QStringLiteral(".damaged-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = stem;
    // Names carry whole seconds only: a second file moved in the same second gets "-2", the next
    // "-3".
    for (int n = 2; is_taken(aside); ++n)
        aside = stem + u'-' + QString::number(n);
    return aside;
}

} // namespace

QString move_aside(const QString& path)
{
    const QString aside = free_aside_name(path);
    // Moves the entry itself: a symbolic link stays a link, its target untouched.
    std::error_code error;
    // rename can replace an existing file, hence the search for a free name first. With the
    // error_code argument a failure is reported in error, so callers get a KivaroError with both
    // paths.
    std::filesystem::rename(native_path(path), native_path(aside), error);
    if (error)
        throw KivaroError("cannot move " + path.toStdString() + " aside to " + aside.toStdString() +
                          ": " + error.message());
    return aside;
}
