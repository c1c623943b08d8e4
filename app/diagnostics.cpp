#include "app/diagnostics.h"

#include "app/app_state.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

QString mask_session_id(QString text)
{
    static const QRegularExpression sid_value(QStringLiteral("(sid=)[^&\\s]*"));
    return text.replace(sid_value, QStringLiteral("\\1****"));
}

void write_out(AppState& state, const QString& line)
{
    *state.out << mask_session_id(line).toStdString() << '\n' << std::flush;
}

void write_err(AppState& state, const QString& line)
{
    const QString masked = mask_session_id(line);
    *state.err << masked.toStdString() << '\n' << std::flush;
    const QString log_failure = append_log_line(log_file_path(), masked);
    if (!log_failure.isEmpty())
        *state.err << log_failure.toStdString() << '\n' << std::flush;
}

QString log_file_path()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        return QString();
    return QDir(folder).filePath(QStringLiteral("kivaro.log"));
}

namespace {

// Keeps one older log; the rename replaces nothing, so the old one goes first.
QString rotate_log(const QString& path)
{
    const QString older = path + QStringLiteral(".1");
    if (QFile::exists(older) && !QFile::remove(older))
        return QStringLiteral("log: cannot remove ") + older;
    if (!QFile::rename(path, older))
        return QStringLiteral("log: cannot rename ") + path;
    return QString();
}

} // namespace

QString append_log_line(const QString& path, const QString& line, qint64 size_limit)
{
    if (path.isEmpty())
        return QStringLiteral("log: there is no application data folder");
    const QByteArray entry =
        (QDateTime::currentDateTime().toString(Qt::ISODateWithMs) + u' ' + line + u'\n').toUtf8();
    const QFileInfo existing(path);
    if (!QDir().mkpath(existing.absolutePath()))
        return QStringLiteral("log: cannot create the folder of ") + path;
    if (existing.exists() && existing.size() + entry.size() > size_limit) {
        const QString failure = rotate_log(path);
        if (!failure.isEmpty())
            return failure;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return QStringLiteral("log: cannot open ") + path + QStringLiteral(": ") +
               file.errorString();
    if (file.write(entry) != entry.size() || !file.flush())
        return QStringLiteral("log: cannot write ") + path + QStringLiteral(": ") +
               file.errorString();
    return QString();
}
