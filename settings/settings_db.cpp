#include "settings/settings_db.h"

#include "app/app_state.h"
#include "app/diagnostics.h"
#include "router/errors.h"
#include "router/router_address.h"
#include "settings/damaged_file.h"
#include "settings/password_protection.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryFile>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

namespace {

const QString probe_query =
    QStringLiteral("SELECT data1, data2, data3, data4, data5 from tabel1 where ID = 1");
const QStringList table_names = {
    QStringLiteral("tabel1"), QStringLiteral("tabel2"), QStringLiteral("tabel3")};
constexpr int data_columns = 20;

DatabaseError database_error(const QString& what, const QSqlError& error)
{
    return DatabaseError(
        QStringLiteral("settings database: %1: %2").arg(what, error.text()).toStdString());
}

// One connection per operation, as the file must never stay open: the
// destructor closes it and drops the connection once its queries are gone.
class Connection
{
public:
    explicit Connection(const QString& file_name = database_file_name)
        : m_name(QStringLiteral("kivaro-settings-%1").arg(++s_count))
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(file_name);
    }
    ~Connection()
    {
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opening creates the file when it is missing.
    QSqlDatabase& open()
    {
        create_private_file(m_db.databaseName());
        if (!m_db.open())
            throw database_error(QStringLiteral("cannot open ") + database_file_name,
                                 m_db.lastError());
        return m_db;
    }

private:
    // The file holds the login: SQLite would create it as the umask allows,
    // so it is made first, readable and writable by its user alone. SQLite
    // gives its journal the same permissions.
    static void create_private_file(const QString& file_name)
    {
        QFile file(file_name);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                      QFileDevice::ReadOwner | QFileDevice::WriteOwner))
            return;
        if (!file.exists())
            throw DatabaseError(QStringLiteral("settings database: cannot create %1: %2")
                                    .arg(file_name, file.errorString())
                                    .toStdString());
    }

    static inline int s_count = 0;
    QString m_name;
    QSqlDatabase m_db;
};

// Returns the number of rows the statement changed.
int run(QSqlDatabase& db,
        const QString& what,
        const QString& statement,
        const QVariantList& values = {})
{
    QSqlQuery query(db);
    if (!query.prepare(statement))
        throw database_error(what, query.lastError());
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw database_error(what, query.lastError());
    return query.numRowsAffected();
}

// Either every change of `work` is committed or none is.
void in_transaction(QSqlDatabase& db, const std::function<void()>& work)
{
    if (!db.transaction())
        throw database_error(QStringLiteral("cannot begin a transaction"), db.lastError());
    try {
        work();
    } catch (...) {
        db.rollback();
        throw;
    }
    if (!db.commit()) {
        const QSqlError error = db.lastError();
        db.rollback();
        throw database_error(QStringLiteral("cannot commit"), error);
    }
}

QString create_table_statement(const QString& table)
{
    QStringList columns{QStringLiteral("ID INT PRIMARY KEY NOT NULL")};
    for (int n = 1; n <= data_columns; ++n)
        columns << QStringLiteral("data%1 TEXT NOT NULL").arg(n);
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(table, columns.join(QStringLiteral(", ")));
}

QString insert_seed_statement(const QString& table)
{
    QStringList columns{QStringLiteral("ID")};
    for (int n = 1; n <= data_columns; ++n)
        columns << QStringLiteral("data%1").arg(n);
    const QStringList marks(columns.size(), QStringLiteral("?"));
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

QVariantList seed_values(const QString& password_placeholder)
{
    QVariantList values{1, QStringLiteral("Username"), password_placeholder};
    while (values.size() < 1 + data_columns)
        values << QStringLiteral("x");
    return values;
}

void build_tables(QSqlDatabase& db, const QString& password_placeholder)
{
    in_transaction(db, [&] {
        for (const QString& table : table_names) {
            run(db, QStringLiteral("cannot create ") + table, create_table_statement(table));
            run(db,
                QStringLiteral("cannot seed ") + table,
                insert_seed_statement(table),
                seed_values(password_placeholder));
        }
    });
}

bool is_busy(const QSqlError& error)
{
    const QString code = error.nativeErrorCode();
    return code == u"5" || code == u"6"; // SQLITE_BUSY, SQLITE_LOCKED
}

// A query error means the file is not usable as our database, except when
// another program holds it locked: rebuilding would throw away a good login.
// Returns why the file cannot be used; nothing when the probe runs.
std::optional<QString> probe_problem()
{
    Connection connection;
    QSqlDatabase& db = connection.open();
    QSqlQuery query(db);
    if (query.exec(probe_query))
        return std::nullopt;
    if (is_busy(query.lastError()))
        throw database_error(QStringLiteral("locked by another program"), query.lastError());
    return query.lastError().text();
}

struct StoredLogin
{
    QString username;
    QString password;
    QString router_address;
    QString refresh_seconds;
    QString keep_running_in_tray;
};

// Writes each row read, without the password, and returns the last one.
std::optional<StoredLogin> read_login_row(AppState& state)
{
    Connection connection;
    QSqlDatabase& db = connection.open();
    QSqlQuery query(db);
    if (!query.exec(probe_query))
        throw database_error(QStringLiteral("cannot read the login"), query.lastError());
    std::optional<StoredLogin> last;
    while (query.next()) {
        for (const int column : {0, 2, 3, 4})
            write_out(state, query.value(column).toString());
        last = StoredLogin{query.value(0).toString(),
                           query.value(1).toString(),
                           query.value(2).toString(),
                           query.value(3).toString(),
                           query.value(4).toString()};
    }
    if (query.lastError().isValid())
        throw database_error(QStringLiteral("cannot read the login"), query.lastError());
    return last;
}

QString take_router_address(AppState& state, const QString& data3)
{
    const QString compiled_in = state.config.default_router_address;
    const RouterAddress stored = stored_router_address(data3, compiled_in);
    if (stored.accepted())
        return stored.address;
    write_err(state,
              QStringLiteral("settings database: the stored router address cannot be used "
                             "(%1); %2 is used")
                  .arg(stored.refusal, compiled_in));
    return compiled_in;
}

void take_live_settings(AppState& state, const StoredLogin& login)
{
    // Older files may hold anything in these columns, which nothing read
    // before: such a text means the default, silently.
    state.refresh_seconds =
        stored_refresh_seconds(login.refresh_seconds).value_or(default_refresh_interval);
    state.keep_running_in_tray = login.keep_running_in_tray == u"1";
}

// An empty password has nothing to protect; it is stored as the empty text.
QString protected_form(AppState& state, const QString& password)
{
    if (password.isEmpty())
        return QStringLiteral("");
    return protect_password(password, [&state](const QString& line) { write_err(state, line); });
}

// A null QString would be bound as NULL, which the NOT NULL columns refuse;
// an empty entry must be stored as an empty text.
QString non_null(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

} // namespace

std::optional<int> stored_refresh_seconds(const QString& data4)
{
    const QString text = data4.trimmed();
    if (text.isEmpty() || text == u"x")
        return default_refresh_interval;
    bool number = false;
    const int seconds = text.toInt(&number);
    if (!number || seconds < 0 || seconds > max_refresh_interval)
        return std::nullopt;
    return seconds == 0 ? 0 : std::max(seconds, min_refresh_interval);
}

QString refresh_seconds_text(int seconds)
{
    return seconds == default_refresh_interval ? QStringLiteral("x") : QString::number(seconds);
}

void database_exist(AppState& state)
{
    if (QFileInfo(database_file_name).isFile()) {
        write_out(state, QStringLiteral("ok"));
        return;
    }
    database_build(state);
}

QString database_ok(AppState& state)
{
    const std::optional<QString> problem = probe_problem();
    if (!problem)
        return QString();
    // The user's file is kept for a look or a rescue, never deleted.
    const QString aside = QFileInfo(move_aside(database_file_name)).absoluteFilePath();
    write_err(state,
              QStringLiteral("settings database: %1 cannot be used (%2); moved aside to %3, a new "
                             "one is built")
                  .arg(database_file_name, *problem, aside));
    database_build(state);
    return aside;
}

// Built under a name of its own and renamed into place once committed: a
// start killed meanwhile leaves no "Kivaro.db", which the next start builds
// again, rather than a part-built one that it would call damaged.
void database_build(AppState& state)
{
    write_out(state, QStringLiteral("DatabaseBuild"));
    // Private to its user, like the database itself; removed unless renamed.
    QTemporaryFile building(database_file_name + QStringLiteral(".XXXXXX.building"));
    if (!building.open())
        throw DatabaseError(QStringLiteral("settings database: cannot create %1: %2")
                                .arg(building.fileTemplate(), building.errorString())
                                .toStdString());
    building.close();
    {
        Connection connection(building.fileName());
        build_tables(connection.open(), state.config.password_placeholder);
    }
    if (!building.rename(database_file_name))
        throw DatabaseError(
            QStringLiteral("settings database: cannot move %1 to %2: %3")
                .arg(building.fileName(), database_file_name, building.errorString())
                .toStdString());
    // Renamed, it is the database, which autoremove would delete.
    building.setAutoRemove(false);
}

LoginRead database_login(AppState& state)
{
    const std::optional<StoredLogin> login = read_login_row(state);
    LoginRead read{
        true, true, take_router_address(state, login ? login->router_address : QString())};
    if (!login) {
        state.router.username = QString();
        state.router.password = QString();
        write_err(state,
                  QStringLiteral("settings database: tabel1 has no row with ID 1, the login is "
                                 "empty"));
        read.login_row_found = false;
        return read;
    }
    state.router.username = login->username;
    take_live_settings(state, *login);
    const std::optional<QString> password = unprotect_password(
        login->password, [&state](const QString& line) { write_err(state, line); });
    if (!password) {
        state.router.password = QString();
        write_err(state,
                  QStringLiteral("settings database: the stored password cannot be read on this "
                                 "user account (damaged, or its key is missing); it is empty now"));
        read.password_read = false;
        return read;
    }
    state.router.password = *password;
    return read;
}

QByteArray database_overview_geometry(AppState&)
{
    Connection connection;
    QSqlQuery query(connection.open());
    if (!query.exec(QStringLiteral("SELECT data6 FROM tabel1 WHERE ID = 1")))
        throw database_error(QStringLiteral("cannot read the overview's place"), query.lastError());
    if (!query.next())
        return QByteArray();
    const QString stored = query.value(0).toString();
    // "x" as the seed row has it, or anything older files keep there.
    return QByteArray::fromBase64(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
}

void database_overview_geometry_save(AppState&, const QByteArray& geometry)
{
    Connection connection;
    QSqlDatabase& db = connection.open();
    in_transaction(db, [&] {
        run(db,
            QStringLiteral("cannot store the overview's place"),
            QStringLiteral("UPDATE tabel1 SET data6 = ? WHERE ID = 1"),
            {QString::fromLatin1(geometry.toBase64())});
    });
}

// The stored login takes effect at the next start, so AppState stays as it is.
// A tabel1 without row 1 gets it as a fresh database has it, then the login.
void database_loginsave(AppState& state, const LoginChange& login)
{
    const bool default_address = login.router_address.isEmpty() ||
                                 login.router_address == state.config.default_router_address;
    QString update =
        QStringLiteral("UPDATE tabel1 SET data1 = ?, data3 = ?, data4 = ?, data5 = ? WHERE ID = 1");
    QVariantList values{non_null(login.username),
                        default_address ? QStringLiteral("x") : login.router_address,
                        refresh_seconds_text(login.refresh_seconds),
                        login.keep_running_in_tray ? QStringLiteral("1") : QStringLiteral("x")};
    if (login.password) {
        update = QStringLiteral("UPDATE tabel1 SET data1 = ?, data3 = ?, data4 = ?, data5 = ?, "
                                "data2 = ? WHERE ID = 1");
        values << protected_form(state, *login.password);
    }
    const QString what = QStringLiteral("cannot store the login");
    Connection connection;
    QSqlDatabase& db = connection.open();
    in_transaction(db, [&] {
        if (run(db, what, update, values) > 0)
            return;
        run(db,
            QStringLiteral("cannot create the login row"),
            insert_seed_statement(QStringLiteral("tabel1")),
            seed_values(state.config.password_placeholder));
        if (run(db, what, update, values) != 1)
            throw DatabaseError("settings database: the login row could not be stored");
    });
}
