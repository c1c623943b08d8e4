#include "app/app_state.h"
#include "app/diagnostics.h"
#include "app/startup.h"
#include "settings/password_protection.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sstream>

namespace {

QByteArray read_all(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QStringList log_lines(const QString& path)
{
    return QString::fromUtf8(read_all(path)).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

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
};

void TestLog::error_lines_are_logged_with_time_and_masked()
{
    ScopedWorkDir work;
    const QString log = log_file_path();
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
    QCOMPARE(lines.size(), 2);
    static const QRegularExpression stamp(QStringLiteral(
        "^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}(Z|[+-]\\d\\d:\\d\\d)? "));
    for (const QString& line : lines)
        QVERIFY2(stamp.match(line).hasMatch(), qPrintable(line));
    QVERIFY(lines[0].endsWith(
        QStringLiteral(" switch failed: http://x/?sid=****&ain=1 Zeit überschritten")));
    QVERIFY(lines[1].endsWith(QStringLiteral(" device list failed")));
    QVERIFY(!read_all(log).contains("8f1e2d3c4b5a6978"));
}

void TestLog::log_is_for_its_owner_only()
{
    ScopedWorkDir work;
    const QString log = log_file_path();
    QFile::remove(log);
    QCOMPARE(append_log_line(log, QStringLiteral("eins")), QString());

#ifndef Q_OS_WIN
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
    QStandardPaths::setTestModeEnabled(test_mode);

#ifdef Q_OS_WIN
    const QString data_home = qEnvironmentVariable("APPDATA");
#else
    const QString data_home = qEnvironmentVariable("XDG_DATA_HOME");
#endif
    QVERIFY(!data_home.isEmpty());
    QCOMPARE(log,
             QDir::fromNativeSeparators(data_home) + QStringLiteral("/Kivaro/Kivaro/kivaro.log"));
}

void TestLog::log_rotates_before_passing_the_limit()
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("logs/kivaro.log"));
    const qint64 limit = 200;
    QStringList written;
    for (int n = 0; n < 12; ++n) {
        const QString line = QStringLiteral("Zeile %1 mit etwas Text").arg(n);
        QCOMPARE(append_log_line(log, line, limit), QString());
        written.append(line);
        QVERIFY(QFileInfo(log).size() <= limit);
    }

    const QStringList current = log_lines(log);
    const QStringList older = log_lines(log + QStringLiteral(".1"));
    QVERIFY(!current.isEmpty() && !older.isEmpty());
    QVERIFY(current.last().endsWith(written.last()));
    // The older file holds the lines right before the current ones.
    QVERIFY(older.last().endsWith(written[written.size() - current.size() - 1]));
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
    full.write(QByteArray(log_size_limit - 100, 'x'));
    full.close();

    QCOMPARE(append_log_line(log, QStringLiteral("passt noch")), QString());
    QVERIFY(!QFile::exists(log + QStringLiteral(".1")));
    QCOMPARE(append_log_line(log, QString(100, u'y')), QString());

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

    const QString failure = append_log_line(blocker + QStringLiteral("/kivaro.log"), "x");
    QVERIFY(failure.startsWith(QStringLiteral("log: ")));
    QVERIFY(failure.contains(blocker));
}

QTEST_GUILESS_MAIN(TestLog)
#include "test_log.moc"
