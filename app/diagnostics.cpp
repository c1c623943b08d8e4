#include "app/diagnostics.h"

#include "app/app_state.h"
#include "app/posix_file.h"
#include "router/router_session.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

bool is_control(char16_t c)
{
    return (c < 0x20 && c != u'\t' && c != u'\n') || c == 0x7f;
}

// Carriage return is a control already.
bool is_control_or_line_end(char16_t c)
{
    return is_control(c) || c == u'\n' || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// "\x1b" for a character below U+0100, "\u2028" above.
void append_escape(QString& text, char16_t c)
{
    const bool narrow = c < 0x100;
    // Zero padding keeps the width fixed: a line feed, 0x0a, becomes "\x0a".
    text += (narrow ? QStringLiteral("\\x%1") : QStringLiteral("\\u%1"))
                .arg(uint(c), narrow ? 2 : 4, 16, QLatin1Char('0'));
}

// Works on single UTF-16 units. Surrogate halves match neither predicate, so characters beyond
// U+FFFF are copied intact.
QString escaped(const QString& text, bool (*needs_escape)(char16_t))
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        if (needs_escape(c.unicode()))
            append_escape(result, c.unicode());
        else
            result += c;
    }
    return result;
}

void write_line(std::ostream& stream, const QString& line)
{
    stream << line.toStdString() << '\n' << std::flush;
}

} // namespace

QString escape_for_terminal(const QString& text)
{
    return escaped(text, is_control);
}

QString escape_for_log(const QString& text)
{
    return escaped(text, is_control_or_line_end);
}

void write_out(AppState& state, const QString& line)
{
    write_line(*state.out, escape_for_terminal(mask_session_id(line)));
}

void write_err(AppState& state, const QString& line)
{
    // Masked here for both destinations, as append_log_line escapes its text but does not mask it.
    const QString masked = mask_session_id(line);
    write_line(*state.err, escape_for_terminal(masked));
    const QString log_note = append_log_line(log_file_path(), masked);
    // An empty note is stored below as well, so a problem that comes back after a good write is
    // printed again.
    if (!log_note.isEmpty() && log_note != state.log_note)
        write_line(*state.err, escape_for_terminal(log_note));
    state.log_note = log_note;
}

void write_note(AppState& state, const QString& line)
{
    const QString masked = mask_session_id(line);
    write_line(*state.out, escape_for_terminal(masked));
    const QString log_note = append_log_line(log_file_path(), masked);
    if (!log_note.isEmpty() && log_note != state.log_note)
        write_line(*state.err, escape_for_terminal(log_note));
    state.log_note = log_note;
}

void write_log(AppState& state, const QString& line)
{
    const QString log_note = append_log_line(log_file_path(), mask_session_id(line));
    if (!log_note.isEmpty() && log_note != state.log_note)
        write_line(*state.err, escape_for_terminal(log_note));
    state.log_note = log_note;
}

void log_cut_status_texts(AppState& state)
{
    state.work.log_cut_text = [&state](const QString& text) {
        write_log(state, QStringLiteral("status line: ") + text);
    };
}

QString log_file_path()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        return QString();
    return QDir(folder).filePath(QStringLiteral("kivaro.log"));
}

namespace {

// One line with the time, at most log_entry_limit bytes with its line end.
QByteArray log_entry(const QString& line)
{
    QByteArray entry =
        (QDateTime::currentDateTime().toString(Qt::ISODateWithMs) + u' ' + escape_for_log(line))
            .toUtf8();
    if (entry.size() + 1 > log_entry_limit) {
        const QByteArray mark = " [cut, " + QByteArray::number(entry.size()) + " bytes in all]";
        // entry[keep] is the first byte dropped. For an entry of 5000 bytes the mark takes 25, so
        // keep starts at 4096 - 1 - 25 = 4070; text, mark and line end then come to 4096 at most.
        qsizetype keep = log_entry_limit - 1 - mark.size();
        // Back to the first byte of a character; UTF-8 continues with 10xxxxxx.
        while (keep > 0 && (uchar(entry[keep]) & 0xc0) == 0x80)
            --keep;
        entry.truncate(keep);
        entry += mark;
    }
    return entry + '\n';
}

QString older_log_path(const QString& path)
{
    return path + QStringLiteral(".1");
}

#ifdef Q_OS_WIN

// Keeps one older log; the rename replaces nothing, so the old one goes first.
QString rotate_log(const QString& path)
{
    const QString older = older_log_path(path);
    if (QFile::exists(older) && !QFile::remove(older))
        return QStringLiteral("log: cannot remove ") + older;
    if (!QFile::rename(path, older))
        return QStringLiteral("log: cannot rename ") + path;
    return QString();
}

QString write_entry(const QString& path, const QByteArray& entry, qint64 size_limit)
{
    // Through a linked folder the log would go wherever the link points.
    if (QFileInfo(QFileInfo(path).absolutePath()).isSymLink())
        return QStringLiteral("log: %1 is not written to: its folder is a symbolic link").arg(path);
    const QFileInfo existing(path);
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

#else

// Reads errno, so it has to run before another system call can overwrite the reason.
QString system_error()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The log open for appending, or why it is not written to.
struct OpenedLog
{
    // With an empty problem the caller owns fd and must close it; with a problem set, fd is -1.
    int fd = -1;
    qint64 size = 0;
    QString problem;
    // Set when the permissions were tightened. The log is usable all the same; write_entry records
    // this text and returns it.
    QString repair;
};

OpenedLog not_written(const QString& path, const QString& reason)
{
    return {-1, 0, QStringLiteral("log: %1 is not written to: %2").arg(path, reason), {}};
}

// Only a regular file of this user serves as the log; one that others may
// read is made private first.
OpenedLog check_log(int fd, const QString& path)
{
    struct stat info = {};
    // Asked of the descriptor, not the path, so the answers hold for the very file that will be
    // written, even if the name changes meanwhile.
    if (::fstat(fd, &info) != 0)
        return not_written(path, QStringLiteral("cannot examine it: ") + system_error());
    if (!S_ISREG(info.st_mode))
        return not_written(path, QStringLiteral("it is not a regular file"));
    if (info.st_uid != ::geteuid())
        return not_written(path, QStringLiteral("it belongs to another user"));
    OpenedLog log{fd, qint64(info.st_size), {}, {}};
    // Any permission bit for group or others counts: 0644 is changed to 0600, while 0600 passes
    // untouched.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0)
            return not_written(path, QStringLiteral("cannot make it private: ") + system_error());
        log.repair =
            QStringLiteral("log: %1 was open to other users; it is private (0600) now").arg(path);
    }
    return log;
}

// The log's folder, opened without following a symbolic link: through a
// linked folder the log and its rotation would go wherever the link points.
// The log is then opened and renamed within it, by name.
class LogFolder
{
public:
    explicit LogFolder(const QString& path)
        : m_path(QFileInfo(path).absolutePath())
        , m_fd(::open(QFile::encodeName(m_path).constData(),
                      O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC))
        , m_error(m_fd < 0 ? errno : 0)
    {}
    ~LogFolder()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    LogFolder(const LogFolder&) = delete;
    LogFolder& operator=(const LogFolder&) = delete;

    int fd() const { return m_fd; }

    QString problem() const
    {
        if (m_fd >= 0)
            return QString();
        // Linux says ENOTDIR for a link, other systems ELOOP.
        if (m_error == ELOOP || QFileInfo(m_path).isSymLink())
            return QStringLiteral("its folder is a symbolic link");
        return QStringLiteral("cannot open its folder: ") +
               QString::fromLocal8Bit(std::strerror(m_error));
    }

private:
    QString m_path;
    int m_fd;
    int m_error;
};

QByteArray file_name_of(const QString& path)
{
    return QFile::encodeName(QFileInfo(path).fileName());
}

// Opened as the password key is: never through a symbolic link, and without
// blocking, so that a named pipe in its place cannot hang the program.
OpenedLog open_log(const LogFolder& folder, const QString& path)
{
    const int fd = ::openat(folder.fd(),
                            file_name_of(path).constData(),
                            O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                            S_IRUSR | S_IWUSR);
    // ENXIO: a named pipe that nobody reads.
    if (fd < 0 && errno == ELOOP)
        return not_written(path, QStringLiteral("it is a symbolic link"));
    if (fd < 0 && errno == ENXIO)
        return not_written(path, QStringLiteral("it is not a regular file"));
    if (fd < 0)
        return not_written(path, QStringLiteral("cannot open it: ") + system_error());
    OpenedLog log = check_log(fd, path);
    if (!log.problem.isEmpty())
        ::close(fd);
    return log;
}

// The checked log goes aside under its older name, replacing whatever had
// that name without opening or following it; a fresh log takes its place.
OpenedLog rotate_log(OpenedLog log, const LogFolder& folder, const QString& path)
{
    const QString older = older_log_path(path);
    const bool moved = ::renameat(folder.fd(),
                                  file_name_of(path).constData(),
                                  folder.fd(),
                                  file_name_of(older).constData()) == 0;
    const QString failure =
        moved ? QString()
              : QStringLiteral("log: cannot move %1 to %2: %3").arg(path, older, system_error());
    ::close(log.fd);
    if (!moved)
        return {-1, 0, failure, {}};
    return open_log(folder, path);
}

QString write_entry(const QString& path, const QByteArray& entry, qint64 size_limit)
{
    const LogFolder folder(path);
    if (!folder.problem().isEmpty())
        return not_written(path, folder.problem()).problem;
    OpenedLog log = open_log(folder, path);
    if (!log.problem.isEmpty())
        return log.problem;
    const QString repair = log.repair;
    const QByteArray bytes = repair.isEmpty() ? entry : log_entry(repair) + entry;
    if (log.size > 0 && log.size + bytes.size() > size_limit) {
        log = rotate_log(log, folder, path);
        if (!log.problem.isEmpty())
            return log.problem;
    }
    const bool written = write_all(log.fd, bytes);
    const QString failure =
        written ? QString() : QStringLiteral("log: cannot write %1: %2").arg(path, system_error());
    ::close(log.fd);
    return written ? repair : failure;
}

#endif

} // namespace

QString append_log_line(const QString& path, const QString& line, qint64 size_limit)
{
    if (path.isEmpty())
        return QStringLiteral("log: there is no application data folder");
    // mkpath also succeeds when the folder is already there, so it can run for every line.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("log: cannot create the folder of ") + path;
    return write_entry(path, log_entry(line), size_limit);
}
