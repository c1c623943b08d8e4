/*
 * Checks how messages reach the console and the log: the time stamp, the masked sid value, escaped
 * controls, the size limit with its one older file, the private mode, and the refusal to write
 * through anything but a regular file. The tests work on three levels: append_log_line() on a path
 * in a temporary folder, write_out() and write_err() with string streams in an AppState, and a
 * start-up probe run as a process of its own. append_log_line() returns an empty string when there
 * is nothing to tell, otherwise a "log: " line, which write_err() puts on the error stream. On
 * POSIX, make_fake() sets up an obstacle before the call and check_fake_untouched() examines it
 * afterwards.
 */
#include "app/app_state.h"
#include "app/diagnostics.h"
#include "settings/password_protection.h"
#include "shell/startup.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>
#include <sstream>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// A file that can't be opened gives the same empty array as an empty file, so a missing log shows
// up in the tests as zero lines, not as an error of its own.
QByteArray read_all(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Skipping empty parts drops the piece after the final line feed: "a\nb\n" gives two lines, not
// three. Blank lines in a log are therefore not counted either. Only line feeds split, so a stray
// carriage return would stay inside its line.
QStringList log_lines(const QString& path)
{
    return QString::fromUtf8(read_all(path)).split(u'\n', Qt::SkipEmptyParts);
}

// The time stamp that starts every log entry.
const QRegularExpression log_stamp(
    QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}(Z|[+-]\\d\\d:\\d\\d)? "));

// The pattern is anchored at the start of the string, so just the leading stamp goes. A forged
// stamp further along in a message, like the one in hostile_name, stays and is compared as text.
QString without_stamp(const QString& line)
{
    return QString(line).remove(log_stamp);
}

#ifndef Q_OS_WIN

// For test set-up only: a failure ends the whole test program through qFatal, since later checks
// would mean nothing without the file. Existing content is replaced, and the file is closed, and
// so flushed, when the function returns.
void write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Used as a mask: QFile::permissions() also reports the owner's and the current user's bits, so
// the tests compare just these six with none.
const QFileDevice::Permissions group_and_others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                  QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                  QFileDevice::WriteOther | QFileDevice::ExeOther;

// What may stand where a log file is expected.
enum class Fake
{
    // Nobody reads from it, so a plain blocking open for writing would hang until a reader came.
    fifo,
    // With a reader present an open for writing succeeds at once, even a non-blocking one, so only
    // a look at the file type can turn this case down.
    fifo_with_reader,
    link_to_file,
    // The target does not exist; an open that creates files and follows links would bring it into
    // being.
    dangling_link,
    folder,
};

// The content of the file a link points at, before and after.
const QByteArray link_target_text = "nicht anfassen\n";

// Puts `fake` at `path`; a link points at "target" in `dir`. A FIFO with a
// reader keeps its reading end open in `reader` for the caller to close.
void make_fake(Fake fake, const QString& path, const QTemporaryDir& dir, int& reader)
{
    const QByteArray name = QFile::encodeName(path);
    const QString target = dir.filePath(QStringLiteral("target"));
    // Set for each kind, so that callers can test for `reader >= 0` whichever fake they asked for.
    reader = -1;
    switch (fake) {
    case Fake::fifo:
    case Fake::fifo_with_reader:
        QVERIFY(::mkfifo(name.constData(), 0600) == 0);
        if (fake == Fake::fifo_with_reader) {
            // Without O_NONBLOCK this open would wait for a writer, which does not come before the
            // code under test runs, and the test would hang here.
            reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK);
            QVERIFY(reader >= 0);
        }
        return;
    case Fake::link_to_file:
        write_file(target, link_target_text);
        QVERIFY(QFile::link(target, path));
        return;
    case Fake::dangling_link:
        QVERIFY(QFile::link(target, path));
        return;
    case Fake::folder:
        QVERIFY(QDir().mkdir(path));
        return;
    }
}

// What the fake at `path` is now, as make_fake left it.
void check_fake_untouched(Fake fake, const QString& path, const QTemporaryDir& dir, int reader)
{
    const QString target = dir.filePath(QStringLiteral("target"));
    const QFileInfo info(path);
    switch (fake) {
    case Fake::fifo:
    case Fake::fifo_with_reader:
        // All three parts are needed: a FIFO that was deleted fails exists(), and one replaced by
        // a regular file or a link fails one of the other two.
        QVERIFY(!info.isFile() && !info.isSymLink() && info.exists());
        if (reader >= 0) {
            char byte = 0;
            // Reading 0 bytes means end of file: the pipe is empty and no writer holds it open. A
            // single byte written to the log would make this 1, and a writer still attached would
            // make it -1.
            QCOMPARE(::read(reader, &byte, 1), ssize_t(0));
        }
        return;
    case Fake::link_to_file:
        QVERIFY(info.isSymLink());
        QCOMPARE(read_all(target), link_target_text);
        return;
    case Fake::dangling_link:
        QVERIFY(info.isSymLink());
        // QFileInfo::exists() on the target tells whether something was created through the link;
        // the check above only shows that the link itself is still there.
        QVERIFY(!QFileInfo::exists(target));
        return;
    case Fake::folder:
        QVERIFY(info.isDir());
        QVERIFY(QDir(path).isEmpty());
        return;
    }
}

// `finished` has to be checked first: when it is false the process did not start or did not end in
// time, and `exit_code` says nothing about the start-up.
struct StartupRun
{
    bool finished = false;
    int exit_code = -1;
    QString err;
};

// Runs the program's start-up in a process of its own, against `router`, with
// `home` as its home; its log is then home/data/Kivaro/Kivaro/kivaro.log.
StartupRun run_startup_process(const QString& home, const QString& router)
{
    QProcess process;
    // Starts from the test's own environment and overrides the folders, so that the child finds
    // its libraries as usual but keeps its data, settings and cache below `home`.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(home);
    process.start(QStringLiteral(KIVARO_STARTUP_PROBE), {router});
    StartupRun run;
    // Waits up to 30 seconds. A start-up that hangs, say on opening a FIFO, thus ends as a failed
    // check instead of blocking the test run.
    run.finished = process.waitForFinished(30000);
    if (!run.finished) {
        process.kill();
        // Waits for the killed process to be gone before `process` is destroyed. `run.finished`
        // stays false, and what the child wrote until then is still collected below for the
        // failure message.
        process.waitForFinished();
    }
    run.exit_code = process.exitCode();
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

#endif

} // namespace

#ifndef Q_OS_WIN
// Qt Test columns need these types known to the meta-type system. The macro has to stand at global
// scope, which is why the unnamed namespace is closed before it and opened again after it.
Q_DECLARE_METATYPE(Fake)
Q_DECLARE_METATYPE(std::optional<Fake>)
#endif

namespace {

// A device name as a hostile router might send it: a terminal title change,
// a bell, and a carriage return that would start a forged log line.
const QString hostile_name =
    QStringLiteral("Kaffee\x1b]0;owned\x07\r2024-05-01T10:00:00.000 router login ok");
// Each control becomes a backslash, an x and two lower-case hex digits: the escape character turns
// into the four characters \x1b and the carriage return into \x0d. The printable remainder,
// "]0;owned" included, is unchanged.
const QString hostile_name_escaped =
    QStringLiteral("Kaffee\\x1b]0;owned\\x07\\x0d2024-05-01T10:00:00.000 router login ok");

} // namespace

// Qt Test calls a slot whose name ends in _data first and then runs the slot it belongs to once
// for each row. The tests that use the shared log_file_path() for writing remove the log before
// they start, so they don't depend on what an earlier test or row left there.
class TestLog : public QObject
{
    Q_OBJECT

private slots:
    void error_lines_are_logged_with_time_and_masked();
    void log_is_for_its_owner_only();
    void log_lives_in_the_user_data_folder();
    void log_rotates_before_passing_the_limit();
    void full_log_moves_aside_at_one_mebibyte();
    void unwritable_log_is_reported_on_the_error_stream();
    void controls_are_escaped_data();
    void controls_are_escaped();
    void long_entry_is_cut_and_marked_data();
    void long_entry_is_cut_and_marked();
#ifndef Q_OS_WIN
    void log_that_is_no_file_of_the_user_is_left_alone_data();
    void log_that_is_no_file_of_the_user_is_left_alone();
    void linked_log_folder_is_left_alone();
    void unusable_log_is_reported_once();
    void log_open_to_others_is_made_private_once();
    void rotation_replaces_what_stands_in_the_way_data();
    void rotation_replaces_what_stands_in_the_way();
    void start_up_goes_on_past_an_unusable_log_data();
    void start_up_goes_on_past_an_unusable_log();
#else
    void log_file_rules();
#endif
};

void TestLog::error_lines_are_logged_with_time_and_masked()
{
    ScopedWorkDir work;
    const QString log = log_file_path();
    // The count of exactly two lines below holds only if the log starts out absent.
    QFile::remove(log);
    std::ostringstream out;
    std::ostringstream err;
    AppState state;
    state.out = &out;
    state.err = &err;

    write_out(state, QStringLiteral("215"));
    write_err(
        state,
        QStringLiteral("switch failed: http://x/?sid=8f1e2d3c4b5a6978&ain=1 Zeit überschritten"));
    write_err(state, QStringLiteral("device list failed"));

    QCOMPARE(text_of(err),
             QStringLiteral("switch failed: http://x/?sid=****&ain=1 Zeit überschritten\n"
                            "device list failed\n"));
    QCOMPARE(text_of(out), QStringLiteral("215\n"));
    const QStringList lines = log_lines(log);
    // Three messages were written but two are logged: what goes through write_out() reaches the
    // console only.
    QCOMPARE(lines.size(), 2);
    static const QRegularExpression stamp(QStringLiteral(
        "^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}(Z|[+-]\\d\\d:\\d\\d)? "));
    for (const QString& line : lines)
        QVERIFY2(stamp.match(line).hasMatch(), qPrintable(line));
    // The sid value is masked, while the parameter after it and the umlaut text survive. The same
    // masked text was expected on the error stream above.
    QVERIFY(lines[0].endsWith(
        QStringLiteral(" switch failed: http://x/?sid=****&ain=1 Zeit überschritten")));
    QVERIFY(lines[1].endsWith(QStringLiteral(" device list failed")));
    // Searches the raw bytes of the whole log, so the value would be found wherever it stood, not
    // just in the lines picked out above.
    QVERIFY(!read_all(log).contains("8f1e2d3c4b5a6978"));
}

void TestLog::log_is_for_its_owner_only()
{
    ScopedWorkDir work;
    const QString log = log_file_path();
    // With the old log gone, the permissions checked below are the ones append_log_line() gives to
    // a file it creates.
    QFile::remove(log);
    QCOMPARE(append_log_line(log, QStringLiteral("eins")), QString());

#ifndef Q_OS_WIN
    // The log shares its folder with the password key.
    QCOMPARE(QFileInfo(log).path(), QFileInfo(password_key_path()).path());
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    QCOMPARE(QFile::permissions(log) & others, QFileDevice::Permissions());
    QVERIFY(QFile::permissions(log) & QFileDevice::WriteOwner);
#endif
}

void TestLog::log_lives_in_the_user_data_folder()
{
    // Where the program itself writes it: its own names, no test mode.
    set_application_identity();
    const bool test_mode = QStandardPaths::isTestModeEnabled();
    QStandardPaths::setTestModeEnabled(false);
    const QString log = log_file_path();
    // Test mode is a process-wide switch. It is put back before the first check, because a failing
    // check returns at once and would leave it off for the tests that follow. Nothing is written
    // while it is off; only the path is asked for.
    QStandardPaths::setTestModeEnabled(test_mode);

#ifdef Q_OS_WIN
    const QString data_home = qEnvironmentVariable("APPDATA");
#else
    const QString data_home = qEnvironmentVariable("XDG_DATA_HOME");
#endif
    // The expected path is built from this variable, so the test has to be run with it set, even
    // though Qt would fall back to a default folder without it.
    QVERIFY(!data_home.isEmpty());
    QCOMPARE(log,
             QDir::fromNativeSeparators(data_home) + QStringLiteral("/Kivaro/Kivaro/kivaro.log"));
}

void TestLog::log_rotates_before_passing_the_limit()
{
    QTemporaryDir dir;
    // The "logs" folder does not exist yet; append_log_line() has to create it.
    const QString log = dir.filePath(QStringLiteral("logs/kivaro.log"));
    // Small enough for several rotations: an entry is a stamp of 23 to 29 characters, a space, 22
    // or 23 characters of text and a line feed, so 47 to 54 bytes. Three or four fit into 200
    // bytes, and twelve entries rotate at least twice.
    const qint64 limit = 200;
    QStringList written;
    for (int n = 0; n < 12; ++n) {
        const QString line = QStringLiteral("Zeile %1 mit etwas Text").arg(n);
        QCOMPARE(append_log_line(log, line, limit), QString());
        written.append(line);
        // Checked after every append, since the limit has to hold at each moment: the rotation
        // must come before the write that would pass it.
        QVERIFY(QFileInfo(log).size() <= limit);
    }

    const QStringList current = log_lines(log);
    const QStringList older = log_lines(log + QStringLiteral(".1"));
    QVERIFY(!current.isEmpty() && !older.isEmpty());
    QVERIFY(current.last().endsWith(written.last()));
    // The older file holds the lines right before the current ones.
    QVERIFY(older.last().endsWith(written[written.size() - current.size() - 1]));
    // After at least two rotations a chain of older files would show here. There is only one, and
    // each rotation replaces it.
    QVERIFY(!QFile::exists(log + QStringLiteral(".2")));
    const QStringList files = QDir(QFileInfo(log).path()).entryList(QDir::Files);
    QCOMPARE(files, QStringList({QStringLiteral("kivaro.log"), QStringLiteral("kivaro.log.1")}));
}

void TestLog::full_log_moves_aside_at_one_mebibyte()
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("kivaro.log"));
    QFile full(log);
    QVERIFY(full.open(QIODevice::WriteOnly));
    // Leaves room for 100 bytes. The "passt noch" entry takes 35 to 41 bytes and fits; the entry
    // with 100 times y takes at least 125 and does not, so the second append has to rotate.
    full.write(QByteArray(log_size_limit - 100, 'x'));
    full.close();
    // Without this the file could be readable by others, depending on the umask, and
    // append_log_line() would return its note about that instead of an empty string.
    QVERIFY(full.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));

    QCOMPARE(append_log_line(log, QStringLiteral("passt noch")), QString());
    QVERIFY(!QFile::exists(log + QStringLiteral(".1")));
    QCOMPARE(append_log_line(log, QString(100, u'y')), QString());

    // The older file has grown past its first size, which shows that the first entry was appended
    // to it before it was moved.
    QCOMPARE(QFileInfo(log + QStringLiteral(".1")).size() > log_size_limit - 100, true);
    QVERIFY(QFileInfo(log + QStringLiteral(".1")).size() <= log_size_limit);
    QCOMPARE(log_lines(log).size(), 1);
    QVERIFY(log_lines(log)[0].endsWith(QString(100, u'y')));
}

void TestLog::unwritable_log_is_reported_on_the_error_stream()
{
    QTemporaryDir dir;
    // A plain file where the log's folder should be.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    // No folder can be made below a plain file, whoever runs the test; taking away write
    // permission would not stop root.
    const QString failure = append_log_line(blocker + QStringLiteral("/kivaro.log"), "x");
    QVERIFY(failure.startsWith(QStringLiteral("log: ")));
    QVERIFY(failure.contains(blocker));
}

void TestLog::controls_are_escaped_data()
{
    // The console and the log get separate columns because they differ: the console keeps line
    // feeds and Unicode line ends, while the log escapes them so that one message stays one line.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("on_console");
    QTest::addColumn<QString>("in_log");

    QTest::newRow("escape, bell, carriage return")
        << hostile_name << hostile_name_escaped << hostile_name_escaped;
    QTest::newRow("line feed stays on the console")
        << QStringLiteral("eins\nzwei") << QStringLiteral("eins\nzwei")
        << QStringLiteral("eins\\x0azwei");
    QTest::newRow("tab stays") << QStringLiteral("a\tb") << QStringLiteral("a\tb")
                               << QStringLiteral("a\tb");
    // The null character is added as a QChar; it must neither end the text early nor vanish, but
    // come out as \x00.
    QTest::newRow("null and delete")
        << QStringLiteral("a") + QChar(0) + QStringLiteral("b\x7f")
        << QStringLiteral("a\\x00b\\x7f") << QStringLiteral("a\\x00b\\x7f");
    QTest::newRow("Unicode line ends")
        << QStringLiteral("a\u2028b\u2029c\u0085d") << QStringLiteral("a\u2028b\u2029c\u0085d")
        << QStringLiteral("a\\u2028b\\u2029c\\x85d");
    QTest::newRow("umlauts stay") << QStringLiteral("Küche Straße")
                                  << QStringLiteral("Küche Straße")
                                  << QStringLiteral("Küche Straße");
}

void TestLog::controls_are_escaped()
{
    QFETCH(QString, text);
    QFETCH(QString, on_console);
    QFETCH(QString, in_log);
    ScopedWorkDir work;
    const QString log = log_file_path();
    QFile::remove(log);
    std::ostringstream out;
    std::ostringstream err;
    AppState state;
    state.out = &out;
    state.err = &err;

    write_out(state, QStringLiteral("Gerät ") + text);
    write_err(state, QStringLiteral("state of ") + text + QStringLiteral(" failed"));

    QCOMPARE(text_of(out), QStringLiteral("Gerät ") + on_console + u'\n');
    QCOMPARE(text_of(err), QStringLiteral("state of ") + on_console + QStringLiteral(" failed\n"));
    const QStringList lines = log_lines(log);
    // One line, even for texts with line breaks in them. A message that could break the line would
    // be able to forge an entry of its own.
    QCOMPARE(lines.size(), 1);
    QVERIFY2(log_stamp.match(lines[0]).hasMatch(), qPrintable(lines[0]));
    QCOMPARE(without_stamp(lines[0]),
             QStringLiteral("state of ") + in_log + QStringLiteral(" failed"));
}

void TestLog::long_entry_is_cut_and_marked_data()
{
    // The rows differ in bytes per character: one, two and four in UTF-8, and for the escape
    // character one raw byte that grows to four when written as \x1b. A cut counted in characters,
    // or made before escaping, would miss the limit in some of them.
    QTest::addColumn<QString>("unit");

    QTest::newRow("ASCII") << QStringLiteral("x");
    QTest::newRow("two bytes each") << QStringLiteral("ä");
    QTest::newRow("four bytes each") << QStringLiteral("\U0001F600");
    QTest::newRow("escapes") << QStringLiteral("\x1b");
}

void TestLog::long_entry_is_cut_and_marked()
{
    QFETCH(QString, unit);
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("kivaro.log"));
    // For the ASCII row this is 20 + 14 * 1048576 = 14680084 bytes.
    const QString huge = QStringLiteral("device list failed: ") + unit.repeated(14 * 1024 * 1024);

    QCOMPARE(append_log_line(log, huge), QString());
    // Shows that the cut entry still ends in a line feed: otherwise "danach" would land on the
    // same line and the count below would be 1.
    QCOMPARE(append_log_line(log, QStringLiteral("danach")), QString());

    const QStringList lines = log_lines(log);
    QCOMPARE(lines.size(), 2);
    // Cut close to the limit: at most a character's bytes short of it.
    const qsizetype entry_size = lines[0].toUtf8().size() + 1;
    // The size includes the line feed that splitting took away. A whole character has at most four
    // bytes, so dropping one that doesn't fit leaves up to 3 bytes unused.
    QVERIFY2(entry_size <= log_entry_limit && entry_size > log_entry_limit - 4,
             qPrintable(QString::number(entry_size)));
    const QString first = without_stamp(lines[0]);
    QVERIFY2(first.startsWith(QStringLiteral("device list failed: ")), qPrintable(first.left(40)));
    static const QRegularExpression mark(QStringLiteral(" \\[cut, (\\d+) bytes in all\\]$"));
    const QRegularExpressionMatch marked = mark.match(first);
    QVERIFY2(marked.hasMatch(), qPrintable(first.right(60)));
    // Strictly greater: the number in the mark counts the entry before the cut, with more in it
    // than the bytes of the message itself.
    QVERIFY(marked.captured(1).toLongLong() > huge.toUtf8().size());
    // The cut never splits a character.
    QVERIFY(!first.contains(QChar::ReplacementCharacter));
    QCOMPARE(without_stamp(lines[1]), QStringLiteral("danach"));
}

#ifndef Q_OS_WIN

void TestLog::log_that_is_no_file_of_the_user_is_left_alone_data()
{
    QTest::addColumn<Fake>("fake");
    QTest::addColumn<QString>("reason");

    QTest::newRow("FIFO") << Fake::fifo << QStringLiteral("not a regular file");
    QTest::newRow("FIFO with a reader")
        << Fake::fifo_with_reader << QStringLiteral("not a regular file");
    QTest::newRow("link to a file") << Fake::link_to_file << QStringLiteral("symbolic link");
    QTest::newRow("dangling link") << Fake::dangling_link << QStringLiteral("symbolic link");
    // No fixed wording is expected for a folder: contains() with an empty string is true, so this
    // row checks just the start of the message and the state of the folder.
    QTest::newRow("folder") << Fake::folder << QString();
}

void TestLog::log_that_is_no_file_of_the_user_is_left_alone()
{
    QFETCH(Fake, fake);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("kivaro.log"));
    int reader = -1;
    make_fake(fake, log, dir, reader);

    const QString failure = append_log_line(log, QStringLiteral("router login failed"));

    QVERIFY2(failure.startsWith(QStringLiteral("log: ") + log), qPrintable(failure));
    QVERIFY2(failure.contains(reason), qPrintable(failure));
    // Has to come before the close, as it reads from `reader`. That no ".1" exists shows that the
    // fake was not moved aside by a rotation either.
    check_fake_untouched(fake, log, dir, reader);
    QVERIFY(!QFileInfo::exists(log + QStringLiteral(".1")));
    if (reader >= 0)
        ::close(reader);
}

// A folder linked elsewhere is refused like a linked log: neither the log
// nor its rotation goes through it.
void TestLog::linked_log_folder_is_left_alone()
{
    QTemporaryDir dir;
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    const QString linked = dir.filePath(QStringLiteral("Kivaro"));
    QVERIFY(QDir().mkdir(elsewhere));
    // The file is already at the limit, so a log that followed the link would have to rotate it,
    // and a rotation would show up as a second file in `elsewhere`.
    write_file(elsewhere + QStringLiteral("/kivaro.log"), QByteArray(log_size_limit, 'x'));
    QVERIFY(QFile::link(elsewhere, linked));
    const QString log = linked + QStringLiteral("/kivaro.log");

    const QString failure = append_log_line(log, QStringLiteral("router login failed"));

    QCOMPARE(failure,
             QStringLiteral("log: %1 is not written to: its folder is a symbolic link").arg(log));
    QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("kivaro.log")});
    QCOMPARE(QFileInfo(elsewhere + QStringLiteral("/kivaro.log")).size(), log_size_limit);
}

void TestLog::unusable_log_is_reported_once()
{
    ScopedWorkDir work;
    QTemporaryDir dir;
    const QString log = log_file_path();
    QVERIFY(QDir().mkpath(QFileInfo(log).path()));
    // The link can be made only if its name is free, and its folder has to exist, hence the mkpath
    // before it.
    QFile::remove(log);
    int reader = -1;
    make_fake(Fake::link_to_file, log, dir, reader);
    std::ostringstream err;
    AppState state;
    state.err = &err;

    write_err(state, QStringLiteral("eins"));
    write_err(state, QStringLiteral("zwei"));
    write_err(state, QStringLiteral("drei"));

    const QStringList lines = text_of(err).split(u'\n', Qt::SkipEmptyParts);
    // Three errors and one notice. The notice follows the first error, and the later failures to
    // log are silent, so a broken log doesn't double the output.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], QStringLiteral("eins"));
    QVERIFY2(lines[1].startsWith(QStringLiteral("log: ")), qPrintable(lines[1]));
    QCOMPARE(lines.mid(2), QStringList({QStringLiteral("zwei"), QStringLiteral("drei")}));
    check_fake_untouched(Fake::link_to_file, log, dir, reader);
}

void TestLog::log_open_to_others_is_made_private_once()
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("kivaro.log"));
    write_file(log, "2024-05-01T10:00:00.000 alt\n");
    // Adds the bits explicitly, so the file is open to others whatever the umask was.
    QVERIFY(QFile::setPermissions(
        log, QFile::permissions(log) | QFileDevice::ReadGroup | QFileDevice::ReadOther));

    // A returned text does not always mean that the entry was lost: here the note comes back and
    // "eins" is logged all the same.
    const QString note = append_log_line(log, QStringLiteral("eins"));
    QCOMPARE(note,
             QStringLiteral("log: %1 was open to other users; it is private (0600) now").arg(log));
    QCOMPARE(QFile::permissions(log) & group_and_others, QFileDevice::Permissions());
    QCOMPARE(append_log_line(log, QStringLiteral("zwei")), QString());

    const QStringList lines = log_lines(log);
    // The old line, the note, "eins" and "zwei". The note is logged as an entry of its own before
    // the message that led to it, and it isn't repeated, as the mode is private by the second
    // call.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(without_stamp(lines[1]), note);
    QCOMPARE(without_stamp(lines[2]), QStringLiteral("eins"));
    QCOMPARE(without_stamp(lines[3]), QStringLiteral("zwei"));
}

void TestLog::rotation_replaces_what_stands_in_the_way_data()
{
    QTest::addColumn<std::optional<Fake>>("older");

    QTest::newRow("nothing") << std::optional<Fake>();
    QTest::newRow("link to a file") << std::optional<Fake>(Fake::link_to_file);
    QTest::newRow("dangling link") << std::optional<Fake>(Fake::dangling_link);
    QTest::newRow("FIFO") << std::optional<Fake>(Fake::fifo);
}

// The full log, open to others, is rotated past whatever holds the older
// log's name; the older log is then the user's private file, and nothing is
// written through a link.
void TestLog::rotation_replaces_what_stands_in_the_way()
{
    QFETCH(std::optional<Fake>, older);
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("kivaro.log"));
    const QString older_log = log + QStringLiteral(".1");
    // Leaves 10 bytes, and the "neu" entry needs at least 28, so the one append below has to
    // rotate.
    const QByteArray full(log_size_limit - 10, 'x');
    write_file(log, full);
    QVERIFY(QFile::setPermissions(log, QFile::permissions(log) | QFileDevice::ReadOther));
    int reader = -1;
    if (older)
        make_fake(*older, older_log, dir, reader);

    const QString note = append_log_line(log, QStringLiteral("neu"));

    QVERIFY2(note.isEmpty() || note.contains(QStringLiteral("private (0600)")), qPrintable(note));
    const QFileInfo rotated(older_log);
    // isFile() follows links, so a link to a regular file would pass it; the second condition
    // rules that out.
    QVERIFY(rotated.isFile() && !rotated.isSymLink());
    // The log was readable by others before it was moved, and moving a file keeps its mode, so the
    // older file has to be made private as well.
    QCOMPARE(QFile::permissions(older_log) & group_and_others, QFileDevice::Permissions());
    // Exactly the old content: neither the new entry nor a note about the mode may end up in the
    // older file.
    QCOMPARE(read_all(older_log), full);
    QCOMPARE(QFile::permissions(log) & group_and_others, QFileDevice::Permissions());
    // Looks at the last line only, because the note may stand before it.
    QVERIFY(without_stamp(log_lines(log).last()) == QStringLiteral("neu"));
    const QString target = dir.filePath(QStringLiteral("target"));
    // Comparing an empty optional with a value gives false, so the "nothing" row skips both
    // checks. The link is replaced by name; its target must stay as it was.
    if (older == Fake::link_to_file)
        QCOMPARE(read_all(target), link_target_text);
    if (older == Fake::dangling_link)
        QVERIFY(!QFileInfo::exists(target));
}

void TestLog::start_up_goes_on_past_an_unusable_log_data()
{
    QTest::addColumn<std::optional<Fake>>("fake");

    QTest::newRow("regular log") << std::optional<Fake>();
    QTest::newRow("FIFO") << std::optional<Fake>(Fake::fifo);
    QTest::newRow("link to a file") << std::optional<Fake>(Fake::link_to_file);
}

// The real start-up, in a process of its own, against a router whose device
// name carries controls and whose state requests fail, so that start-up
// writes a diagnostic with the name.
void TestLog::start_up_goes_on_past_an_unusable_log()
{
    QFETCH(std::optional<Fake>, fake);
    QTemporaryDir home;
    const QString log = home.filePath(QStringLiteral("data/Kivaro/Kivaro/kivaro.log"));
    // Makes the folder but no log: in the "regular log" row the program creates the file itself,
    // and in the others the fake takes its place.
    QVERIFY(QDir().mkpath(QFileInfo(log).path()));
    int reader = -1;
    if (fake)
        make_fake(*fake, log, home, reader);
    routersim::Simulator sim(routersim::Options{},
                             QStringLiteral("<scenario><devicelist version=\"1\"><device "
                                            "identifier=\"11657 0240192\" id=\"17\" "
                                            "functionbitmask=\"35712\" fwversion=\"04.16\" "
                                            "manufacturer=\"AVM\" productname=\"FRITZ!DECT "
                                            "200\"><present>1</present><txbusy>0</txbusy><name>"
                                            "Kaffee&#27;]0;owned&#7;&#13;2024-05-01T10:00:00.000 "
                                            "router login ok</name><switch><state>1</state></"
                                            "switch></device></devicelist><templatelist "
                                            "version=\"1\"/></scenario>")
                                 .toStdString());
    // The request for the device's state gets an answer that is no XML, which leads to the "state
    // of ..." diagnostic checked below. It is set before the simulator starts, so that it holds
    // from the first request.
    sim.set_fault("getdeviceinfos", routersim::Fault{200, "kein XML"});
    sim.start();

    const StartupRun run = run_startup_process(home.path(), QString::fromStdString(sim.base_url()));

    QVERIFY2(run.finished, qPrintable(run.err));
    // The same result for each row: a log that can't be used must not make the start-up fail.
    QCOMPARE(run.exit_code, 0);
    // The XML reading turns the carriage return into a line feed, which the
    // console keeps and the log escapes.
    const QString on_console =
        QStringLiteral("state of Kaffee\\x1b]0;owned\\x07\n2024-05-01T10:00:00.000 "
                       "router login ok (11657 0240192) taken from");
    QVERIFY2(run.err.contains(on_console), qPrintable(run.err));
    // The line feed is left out on purpose here, as the console keeps it; the other controls in
    // the name must not arrive raw.
    QVERIFY(!run.err.contains(u'\x1b') && !run.err.contains(u'\x07') && !run.err.contains(u'\r'));
    const QStringList log_notes =
        run.err.split(u'\n').filter(QRegularExpression(QStringLiteral("^log: ")));
    if (fake) {
        // Exactly one notice, naming the log, however many diagnostics the start-up writes.
        QCOMPARE(log_notes.size(), 1);
        QVERIFY2(log_notes[0].startsWith(QStringLiteral("log: ") + log), qPrintable(log_notes[0]));
        check_fake_untouched(*fake, log, home, reader);
    } else {
        QCOMPARE(log_notes, QStringList());
        const QStringList logged = log_lines(log);
        // One entry although the name contains a line break, which is written as \x0a in the log.
        QCOMPARE(logged.size(), 1);
        QVERIFY2(without_stamp(logged[0]).startsWith(
                     QStringLiteral("state of Kaffee\\x1b]0;owned\\x07\\x0a2024-05-01T10:"
                                    "00:00.000 router login ok (11657 0240192) taken "
                                    "from")),
                 qPrintable(logged[0]));
    }
}

#else
void TestLog::log_file_rules()
{
    QSKIP("the checks of the log file itself (a regular file of the user's, private, not "
          "reached through a link, replaced when something else stands in the way) are "
          "POSIX rules; on Windows the log is a plain file in the user's %APPDATA%");
}
#endif

// Sets up a QCoreApplication without a GUI, so the tests run without a display. The generated moc
// code is included after it because the class with Q_OBJECT is defined in a .cpp.
QTEST_GUILESS_MAIN(TestLog)
#include "test_log.moc"
