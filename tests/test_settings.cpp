/*
 * Runs the settings database and the password protection against real files and compares what
 * lands on disk, in the session and on the two output streams. A test usually lets database_exist
 * or database_ok prepare "Kivaro.db", changes the file or the key through RawDatabase or
 * write_file, and then calls database_login or database_loginsave. Between such steps fresh_state
 * replaces the AppState, so that what the next step sees must have come from disk, as at a new
 * program start. The steps share the working folder, so a raw connection has to be closed before
 * the program's next turn unless the test wants to hold a lock. Private file modes and key files
 * are checked only outside Windows.
 */
#include "app/app_state.h"
#include "router/errors.h"
#include "settings/data_folder.h"
#include "settings/password_protection.h"
#include "settings/settings_db.h"
#include "support/test_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <atomic>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The test's own connection to "Kivaro.db", to prepare broken files and to
// look at what the program stored.
class RawDatabase
{
public:
    // Every object gets a connection name of its own, so several can be open at once and none of
    // them replaces another connection in Qt's global list. Options have to be set before open(),
    // since later ones would not reach the open connection.
    explicit RawDatabase(const QString& options = QString())
        : m_name(QStringLiteral("test-raw-%1").arg(++s_count))
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        // The name is relative, so the file is looked up in the current working folder. SQLite
        // creates it if it is absent, which lets a test build a database from nothing with a few
        // statements.
        m_db.setDatabaseName(database_file_name);
        m_db.setConnectOptions(options);
        if (!m_db.open())
            throw std::runtime_error(m_db.lastError().text().toStdString());
    }
    ~RawDatabase()
    {
        m_db.close();
        // The handle must let go of the connection before removeDatabase; Qt otherwise warns that
        // the connection is still in use and its queries stop working.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    // Runs one statement and binds the values by position, the first value to the first "?". Texts
    // with quotes or umlauts therefore need no escaping. A failure throws with the statement in
    // the message, which ends the test instead of letting it go on with a half-prepared file.
    void exec(const QString& statement, const QVariantList& values = {})
    {
        QSqlQuery query(m_db);
        query.prepare(statement);
        for (const QVariant& value : values)
            query.addBindValue(value);
        if (!query.exec())
            throw std::runtime_error(
                (statement + QStringLiteral(": ") + query.lastError().text()).toStdString());
    }

    // Returns the whole result as text, so that expected rows can be written as plain string
    // lists: the number 1 becomes "1". NULL becomes an empty string and compares equal to an empty
    // text, so the two cannot be told apart here.
    QList<QStringList> rows(const QString& statement)
    {
        QSqlQuery query(m_db);
        if (!query.exec(statement))
            throw std::runtime_error(
                (statement + QStringLiteral(": ") + query.lastError().text()).toStdString());
        QList<QStringList> rows;
        while (query.next()) {
            QStringList row;
            for (int column = 0; column < query.record().count(); ++column)
                row << query.value(column).toString();
            rows << row;
        }
        return rows;
    }

    // Gives data2 of the first row exactly as stored, protected or clear. The table must hold a
    // row, because at(0) does not allow an empty list.
    QString stored_password()
    {
        return rows(QStringLiteral("SELECT data2 FROM tabel1")).at(0).at(0);
    }

private:
    // Only ever counts up, so a connection name is not used twice in one run, even after its
    // connection was removed.
    static inline int s_count = 0;
    QString m_name;
    QSqlDatabase m_db;
};

QList<int> all_data_columns()
{
    QList<int> numbers;
    for (int n = 1; n <= 20; ++n)
        numbers << n;
    return numbers;
}

// A table with ID and the given data columns, holding row ID 1 with "alt" in
// every data column.
QStringList table_statements(const QString& table, const QList<int>& data_numbers)
{
    // The three lists grow in step, so position i means the same column in each. For {1, 2} the
    // results are "CREATE TABLE t (ID INT PRIMARY KEY NOT NULL, data1 TEXT NOT NULL, data2 TEXT
    // NOT NULL)" and "INSERT INTO t (ID, data1, data2) VALUES (1, 'alt', 'alt')".
    QStringList columns{QStringLiteral("ID INT PRIMARY KEY NOT NULL")};
    QStringList names{QStringLiteral("ID")};
    QStringList values{QStringLiteral("1")};
    for (const int n : data_numbers) {
        columns << QStringLiteral("data%1 TEXT NOT NULL").arg(n);
        names << QStringLiteral("data%1").arg(n);
        values << QStringLiteral("'alt'");
    }
    // Two separate statements, because Qt's SQLite driver runs one per call. They must be executed
    // in this order, the table before its row.
    return {QStringLiteral("CREATE TABLE %1 (%2)").arg(table, columns.join(u", ")),
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(table, names.join(u", "), values.join(u", "))};
}

// Replaces whatever the file held, since WriteOnly alone truncates it. Tests use this to turn a
// working database into a broken one. A short write throws, so that no test continues with only
// part of the bytes.
void write_file(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + name.toStdString());
}

QByteArray read_file(const QString& name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + name.toStdString());
    return file.readAll();
}

// The row a newly built table holds: the ID, the two login placeholders and 18 times "x", which
// makes 21 values for ID and data1 to data20. The same row is expected in all three tables.
QStringList seed_row()
{
    QStringList row{QStringLiteral("1"), QStringLiteral("Username"), QStringLiteral("Passwort")};
    while (row.size() < 21)
        row << QStringLiteral("x");
    return row;
}

// PRAGMA table_info: position, name, declared type, not null, default, key.
QList<QStringList> expected_columns()
{
    QList<QStringList> columns{{"0", "ID", "INT", "1", "", "1"}};
    for (int n = 1; n <= 20; ++n)
        columns << QStringList{
            QString::number(n), QStringLiteral("data%1").arg(n), "TEXT", "1", "", "0"};
    return columns;
}

const QStringList table_names{"tabel1", "tabel2", "tabel3"};

#ifndef Q_OS_WIN
// The key and whatever was moved aside beside it; the log shares the folder.
QStringList key_entries(const QString& key_path)
{
    // The name filter starts with the key's own file name, which leaves the log out. QDir::System
    // is needed for the named pipe test, because Qt does not list pipes without it.
    const QFileInfo key(key_path);
    return QDir(key.path())
        .entryList({key.fileName() + u'*'},
                   QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
}
#endif

// The damaged settings databases kept in the working folder.
QStringList damaged_databases()
{
    // Matches on the suffix, so the live database is not counted. An empty list means that nothing
    // was moved aside.
    return QDir::current().entryList({database_file_name + QStringLiteral(".damaged-*")},
                                     QDir::AllEntries | QDir::System | QDir::Hidden);
}

} // namespace

#ifdef Q_OS_WIN
// Where a DPAPI blob names its master key: after the version and the
// provider's GUID, and the master key's version.
constexpr qsizetype dpapi_master_key_offset = 4 + 16 + 4;
// The replacement GUID in unreadable_password has this same length, so the blob keeps its size and
// the fields after the GUID keep their places.
constexpr qsizetype dpapi_guid_size = 16;
#endif

// Ways in which unreadable_password makes a stored password impossible to open. The first four
// change the stored text. The last two leave the text alone and change the key file, except on
// Windows, where OtherKey edits the blob and KeyFileMissing is skipped.
enum class Damage
{
    FlippedByte,
    BadBase64,
    TooShort,
    MarkerOnly,
    OtherKey,
    KeyFileMissing,
};

// What stands at the key's path when the program wants to use it. TooShort and TooLong have the
// wrong size; the others concern the kind of the entry or its owner, and Symlink and OtherOwner
// even lead to the bytes of a good key.
enum class KeyDamage
{
    TooShort,
    TooLong,
    Folder,
    Symlink,
    Fifo,
    OtherOwner,
};

// Reasons for which a save has to fail after an earlier one succeeded. Only Locked leaves the
// earlier login in place, so only there can the test read it back afterwards.
enum class SaveFailure
{
    Locked,
    TableMissing,
    FileDeleted,
};

// Qt Test runs each private slot as a test and calls init and cleanup around it, once for every
// data row. A slot whose name ends in _data is not a test itself: it fills the rows for the slot
// of the same name without the suffix.
class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void missing_file_is_built();
    void existing_file_is_left_alone();
    void unusable_file_is_rebuilt_data();
    void unusable_file_is_rebuilt();
    void damaged_files_are_all_kept();
    void usable_file_is_kept_data();
    void usable_file_is_kept();
    void unopenable_file_throws();
    void failed_build_leaves_no_file();
    void built_file_appears_whole();
    void login_round_trip_data();
    void login_round_trip();
    void protection_uses_fresh_nonce();
    void stored_router_address_is_read_data();
    void stored_router_address_is_read();
    void router_address_is_saved_with_login_data();
    void router_address_is_saved_with_login();
    void unreadable_password_data();
    void unreadable_password();
    void missing_login_row();
    void missing_login_row_that_cannot_be_made();
    void failed_save_stores_nothing_data();
    void failed_save_stores_nothing();
    void locked_database_is_not_rebuilt();
    void data_folder_of_a_start_data();
    void data_folder_of_a_start();
#ifndef Q_OS_WIN
    void database_file_is_private_data();
    void database_file_is_private();
    void key_file_is_private();
    void unusable_key_is_moved_aside_on_save_data();
    void unusable_key_is_moved_aside_on_save();
    void key_open_to_others_is_made_private();
#else
    void key_file_rules();
#endif

private:
    // Stands for a new program start: the session is empty and both streams are cleared, while the
    // files stay. The AppState of before is destroyed, so references from earlier calls must not
    // be used after this.
    AppState& fresh_state();

    std::optional<ScopedWorkDir> m_work;
    // m_state keeps pointers to these two streams. They are declared before it, and members are
    // destroyed in reverse order, so the streams outlive the state.
    std::ostringstream m_out;
    std::ostringstream m_err;
    std::unique_ptr<AppState> m_state;
};

// Each data row starts in its own working folder with an empty session, so no row sees a database
// that an earlier one left there.
void TestSettings::init()
{
    m_work.emplace();
    fresh_state();
}

// The state goes before the folder it worked in, the reverse of the order in init.
void TestSettings::cleanup()
{
    m_state.reset();
    m_work.reset();
}

AppState& TestSettings::fresh_state()
{
    m_out.str(std::string());
    m_err.str(std::string());
    m_state = std::make_unique<AppState>();
    m_state->out = &m_out;
    m_state->err = &m_err;
    return *m_state;
}

void TestSettings::missing_file_is_built()
{
    database_exist(*m_state);
    QCOMPARE(text_of(m_out), QStringLiteral("DatabaseBuild\n"));
    QVERIFY(QFileInfo(database_file_name).isFile());
    {
        // The inner block closes this connection before the program opens the database again
        // below.
        RawDatabase raw;
        for (const QString& table : table_names) {
            QCOMPARE(raw.rows(QStringLiteral("PRAGMA table_info(%1)").arg(table)),
                     expected_columns());
            QCOMPARE(raw.rows(QStringLiteral("SELECT * FROM ") + table),
                     QList<QStringList>{seed_row()});
        }
    }

    AppState& state = fresh_state();
    database_login(state);
    QCOMPARE(state.router.username, QStringLiteral("Username"));
    QCOMPARE(state.router.password, QStringLiteral("Passwort"));
    // The login prints the user name and three further stored values. The password is not among
    // the lines, although it was read into the session just before.
    QCOMPARE(text_of(m_out), QStringLiteral("Username\nx\nx\nx\n"));
    QCOMPARE(text_of(m_err), QString());
}

// database_exist asks only whether the file is there. Content that is no database at all still
// gives "ok" and stays byte for byte; judging the content is left to database_ok.
void TestSettings::existing_file_is_left_alone()
{
    const QByteArray content("kein Datenbankinhalt");
    write_file(database_file_name, content);
    database_exist(*m_state);
    QCOMPARE(text_of(m_out), QStringLiteral("ok\n"));
    QCOMPARE(read_file(database_file_name), content);
}

// A row with statements builds a real SQLite file and its file_bytes are ignored; a row without
// them writes file_bytes as they are. Zero bytes count as a valid empty database for SQLite, so
// that row fails for want of tabel1 and not because the file cannot be opened.
void TestSettings::unusable_file_is_rebuilt_data()
{
    QTest::addColumn<QByteArray>("file_bytes");
    QTest::addColumn<QStringList>("statements");

    QTest::newRow("zero bytes") << QByteArray() << QStringList();
    QTest::newRow("text file") << QByteArray("Benutzer=alt\nPasswort=geheim\n") << QStringList();
    QTest::newRow("text file of a page") << QByteArray(4096, 'a') << QStringList();
    QTest::newRow("no tabel1") << QByteArray()
                               << table_statements("tabel2", all_data_columns()) +
                                      table_statements("tabel3", all_data_columns());
    // Leaves out one of data1 to data5 at a time. With missing = 3 the table has ID, data1, data2,
    // data4 and so on up to data20. Five rows are needed because a probe that skipped one of these
    // columns would pass the other four.
    for (int missing = 1; missing <= 5; ++missing) {
        QList<int> numbers = all_data_columns();
        numbers.removeOne(missing);
        QTest::addRow("tabel1 without data%d", missing)
            << QByteArray() << table_statements("tabel1", numbers);
    }
}

// The user's file is never deleted: it is kept beside the new one.
void TestSettings::unusable_file_is_rebuilt()
{
    QFETCH(QByteArray, file_bytes);
    QFETCH(QStringList, statements);
    if (statements.isEmpty()) {
        write_file(database_file_name, file_bytes);
    } else {
        RawDatabase raw;
        for (const QString& statement : statements)
            raw.exec(statement);
    }
    // Read only after the raw connection is closed, so these are the final bytes on disk and can
    // be compared with the file moved aside.
    const QByteArray old_bytes = read_file(database_file_name);

    // database_ok returns the absolute path of the file it moved aside, and an empty string when
    // the database was usable. Both the folder listing and the error line are checked against this
    // path.
    const QString aside = database_ok(*m_state);
    QCOMPARE(text_of(m_out), QStringLiteral("DatabaseBuild\n"));
    QCOMPARE(damaged_databases(), QStringList{QFileInfo(aside).fileName()});
    QCOMPARE(aside, QDir::current().absoluteFilePath(QFileInfo(aside).fileName()));
    QVERIFY2(QRegularExpression(QStringLiteral("^Kivaro\\.db\\.damaged-\\d{8}-\\d{6}$"))
                 .match(QFileInfo(aside).fileName())
                 .hasMatch(),
             qPrintable(aside));
    QCOMPARE(read_file(aside), old_bytes);
    const QString errors = text_of(m_err);
    QCOMPARE(line_count(m_err), 1);
    QVERIFY2(errors.startsWith(QStringLiteral("settings database: Kivaro.db cannot be used (")),
             qPrintable(errors));
    QVERIFY2(errors.contains(QStringLiteral("moved aside to ") + aside), qPrintable(errors));
    {
        RawDatabase raw;
        for (const QString& table : table_names)
            QCOMPARE(raw.rows(QStringLiteral("SELECT * FROM ") + table),
                     QList<QStringList>{seed_row()});
    }
    // The rebuilt file must also work for the program itself: the login reads the placeholders,
    // not the "alt" values of the old table.
    database_login(*m_state);
    QCOMPARE(m_state->router.username, QStringLiteral("Username"));
    QCOMPARE(m_state->router.password, QStringLiteral("Passwort"));
}

// Two damaged files within one second get two names; neither is overwritten.
void TestSettings::damaged_files_are_all_kept()
{
    // The first call leaves a working new database, which the next write_file spoils again. There
    // is no pause between the two, so the timestamps are normally equal and something else has to
    // make the second name different. The last call finds the second rebuild usable and moves
    // nothing.
    write_file(database_file_name, "erste kaputte Datei");
    const QString first = database_ok(*m_state);
    write_file(database_file_name, "zweite kaputte Datei");
    const QString second = database_ok(*m_state);

    QVERIFY(first != second);
    QCOMPARE(damaged_databases().size(), 2);
    QCOMPARE(read_file(first), QByteArray("erste kaputte Datei"));
    QCOMPARE(read_file(second), QByteArray("zweite kaputte Datei"));
    QCOMPARE(database_ok(*m_state), QString());
}

// The probe looks at tabel1 and its columns data1 to data5 only. A database with other tables
// absent or differently built still holds a readable login, and replacing it would take that login
// from the user.
void TestSettings::usable_file_is_kept_data()
{
    QTest::addColumn<QStringList>("statements");

    const QStringList full_tabel1 = table_statements("tabel1", all_data_columns());
    QTest::newRow("tabel2 missing") << full_tabel1 + table_statements("tabel3", all_data_columns());
    QTest::newRow("tabel3 different") << full_tabel1 +
                                             table_statements("tabel2", all_data_columns()) +
                                             QStringList{"CREATE TABLE tabel3 (name TEXT)"};
    QTest::newRow("only the probed columns") << table_statements("tabel1", {1, 2, 3, 4, 5});
}

void TestSettings::usable_file_is_kept()
{
    QFETCH(QStringList, statements);
    const QString username = QStringLiteral("alter Nutzer");
    const QString clear_password = QStringLiteral("gehe'im; Pässwort");
    {
        RawDatabase raw;
        for (const QString& statement : statements)
            raw.exec(statement);
        // Stores the password in clear, without the marker. Such a value has to be read as it
        // stands and count as read, without a line on the error stream.
        raw.exec("UPDATE tabel1 SET data1 = ?, data2 = ? WHERE ID = 1", {username, clear_password});
    }

    QCOMPARE(database_ok(*m_state), QString());
    QCOMPARE(text_of(m_out), QString());
    QVERIFY(damaged_databases().isEmpty());
    QVERIFY(database_login(*m_state).password_read);
    QCOMPARE(m_state->router.username, username);
    QCOMPARE(m_state->router.password, clear_password);
    QCOMPARE(text_of(m_err), QString());

    // The next save replaces the clear password with its protected form.
    database_loginsave(*m_state, {username, clear_password});
    // The temporary connection is closed at the end of the statement, so it does not stand in the
    // way of the login that follows.
    QVERIFY(RawDatabase().stored_password().startsWith(protected_password_marker));
    AppState& state = fresh_state();
    database_login(state);
    QCOMPARE(state.router.password, clear_password);
}

// A folder under the database's name is neither a usable file nor one to be moved aside. Both
// entry points throw, and the folder has to be there unchanged afterwards.
void TestSettings::unopenable_file_throws()
{
    QVERIFY(QDir().mkdir(database_file_name));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, database_ok(*m_state));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, database_exist(*m_state));
    QVERIFY(QFileInfo(database_file_name).isDir());
}

void TestSettings::failed_build_leaves_no_file()
{
    // A null placeholder is bound as NULL, which data2 refuses: the build
    // fails after it has created its first table.
    m_state->config.password_placeholder = QString();
    QVERIFY_THROWS_EXCEPTION(DatabaseError, database_build(*m_state));
    // Nothing may remain under the final name. A leftover with only some of its tables would make
    // the next database_exist answer "ok" and build nothing.
    QVERIFY(!QFile::exists(database_file_name));
}

// Whenever "Kivaro.db" can be seen while it is built, it is the whole
// database: a start killed meanwhile leaves nothing that the next start
// would take for a damaged file.
void TestSettings::built_file_appears_whole()
{
    // Set by the test thread after the build and read by the watcher, hence atomic. first_seen
    // needs no such care: the watcher alone writes it, and the test reads it only after join().
    std::atomic<bool> built = false;
    std::optional<QByteArray> first_seen;
    std::thread watcher([&built, &first_seen] {
        for (;;) {
            // The flag is read before the file is tried. If it is already set, the build was
            // finished and this try must find the file, so the watcher makes one last look even
            // when it got no time to run during the build.
            const bool last_look = built;
            QFile file(database_file_name);
            if (file.open(QIODevice::ReadOnly)) {
                first_seen = file.readAll();
                return;
            }
            if (last_look)
                return;
        }
    });
    database_exist(*m_state);
    built = true;
    watcher.join();

    QVERIFY(first_seen);
    // Puts the very bytes the watcher saw in place of the finished file and lets database_ok judge
    // them. A half-written state would be moved aside here and reported, and the checks below
    // would fail.
    QVERIFY(QFile::remove(database_file_name));
    write_file(database_file_name, *first_seen);
    m_err.str({});
    QCOMPARE(database_ok(*m_state), QString());
    QCOMPARE(text_of(m_err), QString());
    // The wildcard also finds files whose names merely begin with the database's, so neither a
    // temporary file with such a name nor a file moved aside may be left over.
    QCOMPARE(QDir().entryList({QStringLiteral("Kivaro.db*")}), QStringList{database_file_name});
}

// Texts that break if they are pasted into SQL, trimmed, or cut at the wrong character width.
// Empty and null texts are separate rows because the columns refuse NULL, so a null text has to be
// stored as an empty one.
void TestSettings::login_round_trip_data()
{
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");

    QTest::newRow("quotes") << "O'Brien \"admin\""
                            << "pa'ss\"wo''rd";
    QTest::newRow("statements inside") << "x'; DROP TABLE tabel1; --"
                                       << "'); DELETE FROM tabel1; --";
    QTest::newRow("spaces") << "  zwei  Leer "
                            << " Pass wort ";
    QTest::newRow("umlauts") << "Jürgen Größe"
                             << "Pässwörter-ÄÖÜß";
    QTest::newRow("above U+FFFF") << "Nutzer 😀"
                                  << "𝄞 Schlüssel 🔑";
    QTest::newRow("empty texts") << QStringLiteral("") << QStringLiteral("");
    QTest::newRow("null texts") << QString() << QString();
    // A password that itself begins with the marker must still be protected like any other. If it
    // were taken for an already protected value, the login could not give it back.
    QTest::newRow("password like a stored one") << "admin" << protected_password_marker + "ÄÖÜ";
    QTest::newRow("long password") << "admin" << QString(2000, u'ß');
}

void TestSettings::login_round_trip()
{
    QFETCH(QString, username);
    QFETCH(QString, password);
    database_exist(*m_state);
    // Values that differ from the saved ones show that database_loginsave writes to the database
    // only and leaves the session alone.
    m_state->router.username = QStringLiteral("vorher");
    m_state->router.password = QStringLiteral("vorher-pw");

    database_loginsave(*m_state, {username, password});
    QCOMPARE(m_state->router.username, QStringLiteral("vorher"));
    QCOMPARE(m_state->router.password, QStringLiteral("vorher-pw"));
    {
        RawDatabase raw;
        const QStringList stored = raw.rows("SELECT data1, data2 FROM tabel1 WHERE ID = 1").at(0);
        QCOMPARE(stored.at(0), username);
        // An empty password is stored as an empty text; there is nothing to protect.
        if (password.isEmpty()) {
            QCOMPARE(stored.at(1), QString());
        } else {
            QVERIFY(stored.at(1).startsWith(protected_password_marker));
            QVERIFY(!stored.at(1).contains(password));
        }
    }

    // Reading back through a new state proves that the login comes from the file. For the null row
    // QCOMPARE treats null and empty strings as equal.
    AppState& state = fresh_state();
    QVERIFY(database_login(state).password_read);
    QCOMPARE(state.router.username, username);
    QCOMPARE(state.router.password, password);
    QCOMPARE(text_of(m_err), QString());
    if (!password.isEmpty())
        QVERIFY(!text_of(m_out).contains(password));
}

// The same password gives a different text each time, so equal passwords cannot be recognised by
// equal stored values. Each text must open on its own, without the other.
void TestSettings::protection_uses_fresh_nonce()
{
    const QString password = QStringLiteral("gleiches Passwort");
    const QString first = protect_password(password);
    const QString second = protect_password(password);
    QVERIFY(first != second);
    QCOMPARE(unprotect_password(first), password);
    QCOMPARE(unprotect_password(second), password);
}

// The address column is what the login should return, and complaint says whether the error stream
// has to mention it. The seed "x" and an empty text mean that nothing was chosen and fall back
// silently; a text that was plainly meant as an address but cannot be used falls back with a
// message.
void TestSettings::stored_router_address_is_read_data()
{
    QTest::addColumn<QString>("data3");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("complaint");
    const QString compiled_in = QStringLiteral("http://fritz.box");
    QTest::newRow("seed value") << "x" << compiled_in << false;
    QTest::newRow("empty") << "" << compiled_in << false;
    QTest::newRow("an IPv4 address") << "http://192.168.178.1"
                                     << "http://192.168.178.1" << false;
    QTest::newRow("https with port") << "https://router.example:8443"
                                     << "https://router.example:8443" << false;
    // Shows the normal form: "FRITZ.BOX:80/" gets the scheme http, lower case letters and no
    // closing slash, while the port 80 stays although it is the default of http.
    QTest::newRow("written by hand, not normalised") << "FRITZ.BOX:80/"
                                                     << "http://fritz.box:80" << false;
    QTest::newRow("another scheme") << "ftp://fritz.box" << compiled_in << true;
    QTest::newRow("with a path") << "http://fritz.box/x" << compiled_in << true;
}

// Older versions leave data3 at its seed value; a stored address that cannot
// be used gives the compiled-in one and says so.
void TestSettings::stored_router_address_is_read()
{
    QFETCH(QString, data3);
    QFETCH(QString, address);
    QFETCH(bool, complaint);
    database_exist(*m_state);
    RawDatabase().exec("UPDATE tabel1 SET data3 = ? WHERE ID = 1", {data3});

    AppState& state = fresh_state();
    state.config.default_router_address = QStringLiteral("http://fritz.box");
    // Taken before the login, so that the comparison below notices if reading changed the
    // session's own address.
    const QString session_address = state.router.base_url;
    const LoginRead read = database_login(state);
    QVERIFY(read.password_read);
    QCOMPARE(read.router_address, address);
    // Only start-up moves it into the session.
    QCOMPARE(state.router.base_url, session_address);
    QCOMPARE(text_of(m_err).contains(QStringLiteral("stored router address cannot be used")),
             complaint);
}

void TestSettings::router_address_is_saved_with_login_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("data3");
    QTest::newRow("another address") << "http://192.168.178.1"
                                     << "http://192.168.178.1";
    // The compiled-in address is stored as the seed "x" and not as its text. The login reads "x"
    // as whatever address is compiled in, so a later change of that default also reaches this
    // user.
    QTest::newRow("the compiled-in one") << "http://fritz.box"
                                         << "x";
    QTest::newRow("none given") << ""
                                << "x";
}

// The address goes with the login; with no password given the stored one
// stays as it is, its protected form unchanged.
void TestSettings::router_address_is_saved_with_login()
{
    QFETCH(QString, address);
    QFETCH(QString, data3);
    m_state->config.default_router_address = QStringLiteral("http://fritz.box");
    database_exist(*m_state);
    database_loginsave(*m_state, {QStringLiteral("admin"), QStringLiteral("geheim")});
    // The protected text is kept, not the password. Protecting "geheim" again would give another
    // text, so equality below proves that the second save left data2 untouched, which comparing
    // passwords could not show.
    const QString protected_password = RawDatabase().stored_password();

    database_loginsave(*m_state, {QStringLiteral("anna"), std::nullopt, address});
    QCOMPARE(RawDatabase().rows("SELECT data1, data2, data3, data4 FROM tabel1"),
             QList<QStringList>({{"anna", protected_password, data3, "x"}}));
    AppState& state = fresh_state();
    state.config.default_router_address = QStringLiteral("http://fritz.box");
    const LoginRead read = database_login(state);
    QCOMPARE(state.router.password, QStringLiteral("geheim"));
    // With no address given the column keeps "x", and the login answers with the compiled-in
    // address of the new state, which is why it is set again above.
    QCOMPARE(read.router_address,
             address.isEmpty() ? state.config.default_router_address : address);
}

void TestSettings::unreadable_password_data()
{
    QTest::addColumn<Damage>("damage");

    QTest::newRow("flipped byte") << Damage::FlippedByte;
    QTest::newRow("bad base64") << Damage::BadBase64;
    QTest::newRow("too short") << Damage::TooShort;
    QTest::newRow("marker only") << Damage::MarkerOnly;
    QTest::newRow("key of another account") << Damage::OtherKey;
    QTest::newRow("key file missing") << Damage::KeyFileMissing;
}

void TestSettings::unreadable_password()
{
    QFETCH(Damage, damage);
    const QString password = QStringLiteral("geheim-123");
    database_exist(*m_state);
    database_loginsave(*m_state, {QStringLiteral("admin"), password});

    {
        RawDatabase raw;
        const QString stored = raw.stored_password();
        // Takes the marker off and decodes the rest, so that the cases below can change the
        // protected bytes themselves and encode them again.
        QByteArray sealed =
            QByteArray::fromBase64(stored.mid(protected_password_marker.size()).toLatin1());
        QString damaged = stored;
        switch (damage) {
        case Damage::FlippedByte:
            // Flips the lowest bit of the last byte, for example 0x41 to 0x40. Length and base64
            // stay valid, so only the content can give the damage away.
            sealed[sealed.size() - 1] = char(sealed.at(sealed.size() - 1) ^ 0x01);
            damaged = protected_password_marker + QString::fromLatin1(sealed.toBase64());
            break;
        case Damage::BadBase64:
            // Neither character belongs to base64. Qt's decoder skips such characters by default,
            // and the password would then open as if nothing had happened; the row demands strict
            // decoding.
            damaged = stored + QStringLiteral("*?");
            break;
        case Damage::TooShort:
            damaged = protected_password_marker + QString::fromLatin1(sealed.left(20).toBase64());
            break;
        case Damage::MarkerOnly:
            damaged = protected_password_marker;
            break;
#ifndef Q_OS_WIN
        case Damage::OtherKey:
            // The file has the length of a proper key but other bytes, so it passes every check of
            // its size and fails only when the password is opened.
            write_file(password_key_path(), QByteArray(32, 'k'));
            break;
        case Damage::KeyFileMissing:
            QVERIFY(QFile::remove(password_key_path()));
            break;
#else
        case Damage::OtherKey:
            if (running_under_wine())
                QSKIP("Wine's DPAPI has no master key per account: it opens a value that names "
                      "another account's key");
            // Such a value names a master key this account does not have.
            sealed.replace(
                dpapi_master_key_offset, dpapi_guid_size, QByteArray(dpapi_guid_size, 'g'));
            damaged = protected_password_marker + QString::fromLatin1(sealed.toBase64());
            break;
        case Damage::KeyFileMissing:
            QSKIP("Windows keeps the key (DPAPI): there is no key file to lose");
#endif
        }
        raw.exec("UPDATE tabel1 SET data2 = ?", {damaged});
    }

    AppState& state = fresh_state();
    // A password from before must not survive a failed read, or the session would go on with one
    // that does not belong to the stored user name. The user name itself is still readable and is
    // taken over.
    state.router.password = QStringLiteral("vorher");
    QVERIFY(!database_login(state).password_read);
    QCOMPARE(state.router.username, QStringLiteral("admin"));
    QCOMPARE(state.router.password, QString());
    const QString errors = text_of(m_err);
    // Exactly one complete line is reported, and the password appears in neither stream.
    QCOMPARE(errors.count(u'\n'), 1);
    QVERIFY(errors.endsWith(u'\n'));
    QVERIFY(!errors.contains(password));
    QVERIFY(!text_of(m_out).contains(password));
#ifndef Q_OS_WIN
    // Reading must not create a key. A new one could not open the stored password anyway, and it
    // would hide that the old key is gone.
    if (damage == Damage::KeyFileMissing)
        QVERIFY(!QFile::exists(password_key_path()));
#endif
}

void TestSettings::missing_login_row()
{
    database_exist(*m_state);
    RawDatabase().exec("DELETE FROM tabel1");
    // A tabel1 without rows passes the probe, since its columns are all there. The output still
    // shows only the one "DatabaseBuild" of the first build, so nothing was rebuilt.
    database_ok(*m_state);
    QCOMPARE(text_of(m_out), QStringLiteral("DatabaseBuild\n"));

    AppState& state = fresh_state();
    state.router.username = QStringLiteral("alt");
    state.router.password = QStringLiteral("alt-pw");
    QVERIFY(!database_login(state).login_row_found);
    QCOMPARE(state.router.username, QString());
    QCOMPARE(state.router.password, QString());
    QCOMPARE(text_of(m_err).count(u'\n'), 1);

    // Saving creates the row as a fresh database has it, with the login.
    database_loginsave(state, {QStringLiteral("neu"), QStringLiteral("neu-pw")});
    const QList<QStringList> rows = RawDatabase().rows("SELECT * FROM tabel1");
    QCOMPARE(rows.size(), 1);
    QStringList expected = seed_row();
    expected[1] = QStringLiteral("neu");
    // The protected text is different on every save and cannot be predicted, so it is copied from
    // the actual row. Its marker is checked separately, and the login at the end shows that it
    // opens to the right password.
    expected[2] = rows.at(0).at(2);
    QCOMPARE(rows.at(0), expected);
    QVERIFY(expected[2].startsWith(protected_password_marker));

    AppState& next_start = fresh_state();
    database_login(next_start);
    QCOMPARE(next_start.router.username, QStringLiteral("neu"));
    QCOMPARE(next_start.router.password, QStringLiteral("neu-pw"));
}

// A tabel1 that passes the probe but has too few columns for the row: the
// save fails as a whole and stores nothing.
void TestSettings::missing_login_row_that_cannot_be_made()
{
    {
        RawDatabase raw;
        raw.exec(QStringLiteral("CREATE TABLE tabel1 (ID INT PRIMARY KEY NOT NULL, data1 TEXT NOT "
                                "NULL, data2 TEXT NOT NULL, data3 TEXT NOT NULL, data4 TEXT NOT "
                                "NULL, data5 TEXT NOT NULL)"));
    }
    database_ok(*m_state);
    // The save would first have to make the row of a fresh database with 21 values, while this
    // table has six columns. It must then throw and not store a shorter row; the count of 0 below
    // confirms that.
    QVERIFY_THROWS_EXCEPTION(
        DatabaseError,
        database_loginsave(*m_state, {QStringLiteral("neu"), QStringLiteral("neu-pw")}));
    QCOMPARE(RawDatabase().rows("SELECT COUNT(*) FROM tabel1"), QList<QStringList>{{"0"}});
}

void TestSettings::failed_save_stores_nothing_data()
{
    QTest::addColumn<SaveFailure>("failure");

    QTest::newRow("locked by another program") << SaveFailure::Locked;
    QTest::newRow("tabel1 missing") << SaveFailure::TableMissing;
    QTest::newRow("file deleted while running") << SaveFailure::FileDeleted;
}

void TestSettings::failed_save_stores_nothing()
{
    QFETCH(SaveFailure, failure);
    const QString new_password = QStringLiteral("neues-geheim");
    database_exist(*m_state);
    database_loginsave(*m_state, {QStringLiteral("admin"), QStringLiteral("altes-pw")});

    // Lives outside the switch so that the lock lasts through the save. It stays empty in the two
    // other cases, whose raw connections close at once.
    std::optional<RawDatabase> lock_holder;
    switch (failure) {
    case SaveFailure::Locked:
        // The timeout concerns this connection only: if it cannot get its own lock, it fails at
        // once instead of waiting. How long the program waits for the lock is not affected.
        lock_holder.emplace(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        lock_holder->exec("BEGIN EXCLUSIVE");
        break;
    case SaveFailure::TableMissing:
        RawDatabase().exec("DROP TABLE tabel1");
        break;
    case SaveFailure::FileDeleted:
        QVERIFY(QFile::remove(database_file_name));
        break;
    }

    // A plain try block is used because the text of the exception is needed. An empty message
    // afterwards means that nothing was thrown, and the text must not contain the password that
    // was to be saved.
    std::string message;
    try {
        database_loginsave(*m_state,
                           {QStringLiteral("neu"), new_password, QStringLiteral("http://neu")});
    } catch (const DatabaseError& error) {
        message = error.what();
    }
    QVERIFY(!message.empty());
    QVERIFY(!QString::fromStdString(message).contains(new_password));

    // After the lock is released the earlier login must be complete. User name, password and
    // address are all checked, since a partly stored save could show in any one of them.
    if (failure == SaveFailure::Locked) {
        lock_holder.reset();
        AppState& state = fresh_state();
        const LoginRead read = database_login(state);
        QCOMPARE(state.router.username, QStringLiteral("admin"));
        QCOMPARE(state.router.password, QStringLiteral("altes-pw"));
        QCOMPARE(read.router_address, state.config.default_router_address);
    }
}

void TestSettings::locked_database_is_not_rebuilt()
{
    database_exist(*m_state);
    database_loginsave(*m_state, {QStringLiteral("admin"), QStringLiteral("altes-pw")});
    {
        // A lock held by another connection is an error of the moment, not damage: database_ok
        // must throw instead of moving a good file aside. The end of the block closes the
        // connection, which gives the lock back.
        RawDatabase lock_holder;
        lock_holder.exec("BEGIN EXCLUSIVE");
        QVERIFY_THROWS_EXCEPTION(DatabaseError, database_ok(*m_state));
    }
    AppState& state = fresh_state();
    database_ok(state);
    database_login(state);
    QCOMPARE(state.router.username, QStringLiteral("admin"));
    // The streams were cleared by fresh_state, so this covers only what happened after the lock
    // was gone. The user name above proves that the old content is still in use.
    QVERIFY(!text_of(m_out).contains(QStringLiteral("DatabaseBuild")));
}

// The working folder from which the start is made: the test's own folder, the folder of the
// executable, or a folder removed while it is the current one.
enum class StartFolder
{
    Work,
    Program,
    Gone,
};

// The working folder after choose_data_folder: unchanged, the user's data folder, or the home
// folder.
enum class ExpectedFolder
{
    Work,
    Data,
    Home,
};

// A start from an ordinary folder without the menu's argument stays there, even when both other
// places hold a database. A start from the menu, from the program's own folder or from a vanished
// one goes to the data folder. For the menu start a database that lies only at home keeps the home
// folder in use; with one in both places the data folder wins.
void TestSettings::data_folder_of_a_start_data()
{
    QTest::addColumn<StartFolder>("start");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("database_at_home");
    QTest::addColumn<bool>("database_in_data_folder");
    QTest::addColumn<ExpectedFolder>("expected");
    const QStringList none;
    const QStringList menu{desktop_entry_argument};
    QTest::newRow("terminal or shortcut")
        << StartFolder::Work << none << true << true << ExpectedFolder::Work;
    QTest::newRow("double click on the program")
        << StartFolder::Program << none << false << false << ExpectedFolder::Data;
    QTest::newRow("menu") << StartFolder::Work << menu << false << false << ExpectedFolder::Data;
    QTest::newRow("menu, login of before at home")
        << StartFolder::Work << menu << true << false << ExpectedFolder::Home;
    QTest::newRow("menu, login in the data folder too")
        << StartFolder::Work << menu << true << true << ExpectedFolder::Data;
#ifndef Q_OS_WIN
    // Not writable even for root: the folder no longer exists.
    QTest::newRow("working folder gone")
        << StartFolder::Gone << none << false << false << ExpectedFolder::Data;
#endif
}

void TestSettings::data_folder_of_a_start()
{
    QFETCH(StartFolder, start);
    QFETCH(QStringList, arguments);
    QFETCH(bool, database_at_home);
    QFETCH(bool, database_in_data_folder);
    QFETCH(ExpectedFolder, expected);
    const QString data_folder = user_data_folder();
    QVERIFY(QDir().mkpath(data_folder));
    const QString home_database = QDir::home().filePath(database_file_name);
    const QString data_database = QDir(data_folder).filePath(database_file_name);
    // QCOMPARE and QVERIFY leave the function when they fail, and the guard still removes both
    // files then. A file left behind would change the choice in the next row; removing one that
    // was not written does no harm.
    auto remove_databases = qScopeGuard([&] {
        QFile::remove(home_database);
        QFile::remove(data_database);
    });
    // The contents are no databases. The rows expect the choice to depend on whether the files are
    // there, not on what is in them.
    if (database_at_home)
        write_file(home_database, "old");
    if (database_in_data_folder)
        write_file(data_database, "new");
    if (start == StartFolder::Program)
        QVERIFY(QDir::setCurrent(QCoreApplication::applicationDirPath()));
    if (start == StartFolder::Gone) {
        QVERIFY(QDir().mkdir(QStringLiteral("gone")));
        QVERIFY(QDir::setCurrent(QStringLiteral("gone")));
        // The removal goes through the work folder's own path, because the current folder is the
        // one being removed. POSIX systems allow this, and the process is left with a working
        // folder that no longer exists.
        QVERIFY(QDir(m_work->path()).rmdir(QStringLiteral("gone")));
    }

    choose_data_folder(arguments);
    const QString expected_path = expected == ExpectedFolder::Work   ? m_work->path()
                                  : expected == ExpectedFolder::Home ? QDir::homePath()
                                                                     : data_folder;
    // Both sides are resolved first, so a temporary or home folder that is reached through a
    // symbolic link still compares equal to its real path.
    QCOMPARE(QDir::current().canonicalPath(), QDir(expected_path).canonicalPath());
}

#ifndef Q_OS_WIN
void TestSettings::database_file_is_private_data()
{
    QTest::addColumn<bool>("deleted_while_running");
    QTest::newRow("built at start-up") << false;
    QTest::newRow("made anew by a save") << true;
}

// It holds the user name and the protected password: user-only, whatever
// the umask lets files be.
void TestSettings::database_file_is_private()
{
    QFETCH(bool, deleted_while_running);
    // With this mask a file created in the usual way would get 0664, open to the group and
    // readable by others. A result of 0600 therefore has to come from the program. The mask
    // belongs to the whole process and is put back after the calls.
    const mode_t previous_mask = ::umask(002);
    database_exist(*m_state);
    if (deleted_while_running) {
        QVERIFY(QFile::remove(database_file_name));
        // The save throws because the login was to go into an existing database, yet a file must
        // stand under the name afterwards, as stat() below requires. It has to be as private as
        // one built at start-up.
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                 database_loginsave(*m_state, {QStringLiteral("a"), {}}));
    }
    ::umask(previous_mask);

    struct stat info = {};
    QCOMPARE(::stat(QFile::encodeName(database_file_name).constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0600));
}

void TestSettings::key_file_is_private()
{
    const QString key_path = password_key_path();
    // Any earlier key is removed first, so that the following call has to make one and its mode
    // and size are those of a new file.
    QFile::remove(key_path);
    protect_password(QStringLiteral("geheim"));

    struct stat info = {};
    QCOMPARE(::stat(QFile::encodeName(key_path).constData(), &info), 0);
    QVERIFY(S_ISREG(info.st_mode));
    QCOMPARE(info.st_mode & 07777, mode_t(0600));
    QCOMPARE(info.st_size, off_t(32));
    // The temporary file it was written to is gone; the log may live beside it.
    QStringList files = QDir(QFileInfo(key_path).path()).entryList(QDir::Files | QDir::Hidden);
    // Removes the log and names that merely begin like it from the list. Whatever else is left
    // beside the key, such as a temporary file, fails the comparison.
    files.removeIf(
        [](const QString& name) { return name.startsWith(QStringLiteral("kivaro.log")); });
    QCOMPARE(files, QStringList{QFileInfo(key_path).fileName()});

    // Protecting a second time must use the same key. A new key on each call would make the
    // passwords stored before unreadable.
    const QByteArray key = read_file(key_path);
    protect_password(QStringLiteral("geheim"));
    QCOMPARE(read_file(key_path), key);
}

void TestSettings::unusable_key_is_moved_aside_on_save_data()
{
    QTest::addColumn<KeyDamage>("damage");

    QTest::newRow("too short") << KeyDamage::TooShort;
    QTest::newRow("too long") << KeyDamage::TooLong;
    QTest::newRow("a folder") << KeyDamage::Folder;
    QTest::newRow("a symlink to a good key") << KeyDamage::Symlink;
    QTest::newRow("a named pipe") << KeyDamage::Fifo;
    QTest::newRow("owned by another user") << KeyDamage::OtherOwner;
}

// The form must be able to store a new password whatever became of the key:
// the damaged file is kept aside and a new key made.
void TestSettings::unusable_key_is_moved_aside_on_save()
{
    QFETCH(KeyDamage, damage);
    const QString key_path = password_key_path();
    const QByteArray key_name = QFile::encodeName(key_path);
    // Clears the whole folder, including files moved aside in earlier rows, because the test
    // counts the entries beside the key at the end. The first save below then has to make the
    // folder and a key anew.
    QVERIFY(QDir(QFileInfo(key_path).path()).removeRecursively());
    database_exist(*m_state);
    database_loginsave(*m_state, {QStringLiteral("admin"), QStringLiteral("altes-pw")});
    // The damage is derived from a key that worked a moment ago. A cut to 31 bytes or an extra
    // byte making 33 changes only the size, and the symlink and foreign owner rows keep the right
    // bytes, so the refusal there cannot come from the content.
    const QByteArray old_key = read_file(key_path);
    QVERIFY(QFile::remove(key_path));

    switch (damage) {
    case KeyDamage::TooShort:
        write_file(key_path, old_key.left(31));
        break;
    case KeyDamage::TooLong:
        write_file(key_path, old_key + 'x');
        break;
    case KeyDamage::Folder:
        QVERIFY(QDir().mkdir(key_path));
        break;
    case KeyDamage::Symlink: {
        const QString elsewhere = m_work->path() + QStringLiteral("/elsewhere.key");
        write_file(elsewhere, old_key);
        QVERIFY(QFile::link(elsewhere, key_path));
        break;
    }
    case KeyDamage::Fifo:
        // Opening a pipe for reading normally blocks until someone writes to it, so this row would
        // also show a program that hangs on the key instead of refusing it.
        QCOMPARE(::mkfifo(key_name.constData(), 0600), 0);
        break;
    case KeyDamage::OtherOwner:
        if (::geteuid() != 0)
            QSKIP("only root can give a file to another user");
        write_file(key_path, old_key);
        QCOMPARE(::chown(key_name.constData(), 65534, 65534), 0);
        break;
    }
    // Records the starting point: one entry under the key's name and nothing beside it. The read
    // below must leave exactly this list.
    const QStringList before = key_entries(key_path);
    QCOMPARE(before, QStringList{QFileInfo(key_path).fileName()});

    // Only saving repairs: reading refuses the key and leaves it where it is.
    AppState& reading = fresh_state();
    database_login(reading);
    QCOMPARE(reading.router.password, QString());
    QCOMPARE(key_entries(key_path), before);

    AppState& saving = fresh_state();
    QVERIFY_THROWS_NO_EXCEPTION(
        database_loginsave(saving, {QStringLiteral("admin"), QStringLiteral("neues-pw")}));
    const QString errors = text_of(m_err);
    // The repair is reported in a single line that says the key was moved aside and, as checked
    // further down, under which name.
    QCOMPARE(errors.count(u'\n'), 1);
    QVERIFY2(errors.contains(QStringLiteral("moved aside")), qPrintable(errors));

    struct stat info = {};
    // lstat does not follow links. With stat a symlink left in place would look like the regular
    // file it points to.
    QCOMPARE(::lstat(key_name.constData(), &info), 0);
    QVERIFY(S_ISREG(info.st_mode));
    QCOMPARE(info.st_mode & 07777, mode_t(0600));
    QCOMPARE(info.st_uid, ::geteuid());
    QCOMPARE(info.st_size, off_t(32));

    // The damaged file is kept beside the key under a name with a timestamp.
    const QStringList after = key_entries(key_path);
    QCOMPARE(after.size(), 2);
    // Picks the entry that is not the key itself, whichever comes first in the list.
    const QString aside = after.at(0) == QFileInfo(key_path).fileName() ? after.at(1) : after.at(0);
    QVERIFY2(aside.startsWith(QStringLiteral("password.key.damaged-")), qPrintable(aside));
    QVERIFY(errors.contains(aside));

    // The new password has to open with the new key at the next start, without a further message,
    // so the repair is finished and not repeated.
    AppState& next_start = fresh_state();
    database_login(next_start);
    QCOMPARE(next_start.router.password, QStringLiteral("neues-pw"));
    QCOMPARE(text_of(m_err), QString());
}

// A good key with too wide a mode is treated differently from a damaged one: it is still used, its
// mode is narrowed from 0644 to 0600, and its bytes stay the same. Replacing it would lose the
// stored password. Reading alone is enough to set the mode right.
void TestSettings::key_open_to_others_is_made_private()
{
    QVERIFY(QDir(QFileInfo(password_key_path()).path()).removeRecursively());
    database_exist(*m_state);
    database_loginsave(*m_state, {QStringLiteral("admin"), QStringLiteral("geheim")});
    const QByteArray key_name = QFile::encodeName(password_key_path());
    const QByteArray key = read_file(password_key_path());
    QCOMPARE(::chmod(key_name.constData(), 0644), 0);

    AppState& first = fresh_state();
    database_login(first);
    QCOMPARE(first.router.password, QStringLiteral("geheim"));
    QCOMPARE(text_of(m_err).count(u'\n'), 1);
    struct stat info = {};
    QCOMPARE(::stat(key_name.constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0600));
    QCOMPARE(read_file(password_key_path()), key);

    // Reported once: the next use finds it private.
    AppState& second = fresh_state();
    database_login(second);
    database_loginsave(second, {QStringLiteral("admin"), QStringLiteral("geheim")});
    QCOMPARE(text_of(m_err), QString());
    QCOMPARE(read_file(password_key_path()), key);
}
#else
// Takes the place of the key file tests on Windows, so that the results there show a skipped test
// with its reason.
void TestSettings::key_file_rules()
{
    QSKIP("Windows keeps the password key itself (DPAPI): there is no key file whose "
          "size, type, owner or mode could be checked");
}
#endif

// Creates a QCoreApplication without a display, which applicationDirPath needs. The moc file is
// included because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
