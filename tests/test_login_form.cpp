/*
 * Drives the login form through its menu action and save button, then compares widgets, status
 * text, error output and the stored row. Before each test or data row, init() builds a fresh
 * database and a window; cleanup() runs afterwards. The tests reach the form through m_state.work,
 * where e1, e2 and wbutton change as the form opens, is saved or is reopened. Three helpers work
 * on the same database file behind the program's back: one reads it, one locks it, one overwrites
 * it.
 */
#include "app/app_state.h"
#include "app/main_window.h"
#include "settings/password_protection.h"
#include "settings/settings_db.h"
#include "support/test_env.h"
#include "support/window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <tuple>

namespace {

const QString saved_text = QStringLiteral("Gespeichert. Bitte Neustarten.");
// Put in the status line before each test, so that a status left alone can be told from one
// overwritten or cleared.
const QString earlier_status = QStringLiteral("Kaffee Eingeschaltet");

bool trigger(const AppState& state, const char* action_name)
{
    auto* action = state.app->findChild<QAction*>(QLatin1String(action_name));
    // Triggering a disabled action would silently do nothing, so it is reported like a missing one
    // and the caller's QVERIFY stops the test.
    if (!action || !action->isEnabled())
        return false;
    action->trigger();
    return true;
}

// Runs the deletions that cleanscreen defers.
void settle()
{
    // The event type has to be named: ordinary event processing at this loop level leaves objects
    // passed to deleteLater() alive.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QList<QWidget*> work_area_widgets(const AppState& state)
{
    // The list follows the layout's item order, so comparing two lists shows that the same widget
    // objects are still there in the same places.
    QList<QWidget*> widgets;
    QGridLayout* grid = work_grid(state.work);
    for (int i = 0; i < grid->count(); ++i)
        widgets.append(grid->itemAt(i)->widget());
    return widgets;
}

// Every line entry in the program, also one that never got a parent.
int line_entries()
{
    int count = 0;
    for (QWidget* widget : QApplication::allWidgets())
        count += qobject_cast<QLineEdit*>(widget) ? 1 : 0;
    return count;
}

// What the settings database holds in the login row, read past the program.
QStringList stored_login()
{
    QStringList columns;
    {
        // The braces end the life of the query and the connection handle before removeDatabase(),
        // which otherwise warns that the connection is still in use. The separate name leaves the
        // default connection untouched.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "peek");
        db.setDatabaseName(database_file_name);
        if (db.open()) {
            QSqlQuery query(QStringLiteral("SELECT data1, data2 FROM tabel1 WHERE ID = 1"), db);
            // If the file cannot be opened or the row is missing, the list stays empty, so callers
            // check its size or read it with value(0).
            if (query.next())
                columns << query.value(0).toString() << query.value(1).toString();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("peek"));
    return columns;
}

// Another program holding the settings database in an exclusive transaction.
class DatabaseLock
{
public:
    DatabaseLock()
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("locker"));
        m_db.setDatabaseName(database_file_name);
        // BEGIN EXCLUSIVE takes the lock at once, not at the first write, so a save through
        // another connection fails while this object lives. If it is refused, locked() returns
        // false.
        m_locked = m_db.open() && QSqlQuery(m_db).exec(QStringLiteral("BEGIN EXCLUSIVE"));
    }
    ~DatabaseLock()
    {
        QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
        m_db.close();
        // The member still refers to the connection after close(); it must let go before
        // removeDatabase().
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("locker"));
    }
    bool locked() const { return m_locked; }

private:
    QSqlDatabase m_db;
    bool m_locked = false;
};

void damage_database()
{
    QFile file(database_file_name);
    // Truncating first leaves nothing of the old database. The replacement text must not be empty,
    // because SQLite accepts an empty file as a new database.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot overwrite the settings database");
    file.write("no database, just text that fills the header's place and more of it\n");
}

} // namespace

class TestLoginForm : public WindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void form_widgets_sit_in_their_places();
    void fresh_database_fills_form_masked();
    void save_and_reopen_keeps_texts_data();
    void save_and_reopen_keeps_texts();
    void locked_database_keeps_form_for_another_try();
    void failed_read_changes_nothing_data();
    void failed_read_changes_nothing();
    void reopening_leaves_one_form_and_one_button();
};

void TestLoginForm::init()
{
    start_fresh();
    // A session id that is not empty lets the save test notice if saving changes it.
    m_state.router.sid = QStringLiteral("7d3a1f02c4b9e816");
    database_build(m_state);

    build_window(m_state);
    set_status_text(m_state.work, earlier_status);
    show_window(m_state);
}

void TestLoginForm::cleanup()
{
    // Deletions still pending after finish() must run before the next row, because line_entries()
    // counts widgets of the whole process.
    finish();
    settle();
}

void TestLoginForm::form_widgets_sit_in_their_places()
{
    QVERIFY(trigger(m_state, "login_action"));
    QWidget* client = client_area(m_state.work);
    auto* user_label = client->findChild<QLabel*>(QStringLiteral("login_user_label"));
    auto* password_label = client->findChild<QLabel*>(QStringLiteral("login_password_label"));
    auto* user_entry = client->findChild<QLineEdit*>(QStringLiteral("login_user_entry"));
    auto* password_entry = client->findChild<QLineEdit*>(QStringLiteral("login_password_entry"));
    QVERIFY(user_label && password_label && user_entry && password_entry);
    QCOMPARE(user_label->text(), QStringLiteral("Benutzername"));
    QCOMPARE(password_label->text(), QStringLiteral("Passwort"));
    // Saving reads the fields through e1 and e2, so these must be the very widgets found by name
    // in the window, not lookalikes.
    QCOMPARE(m_state.work.e1.data(), user_entry);
    QCOMPARE(m_state.work.e2.data(), password_entry);
    QCOMPARE(user_entry->echoMode(), QLineEdit::Normal);
    QCOMPARE(password_entry->echoMode(), QLineEdit::Password);
    QTRY_VERIFY(password_entry->isVisible() && user_label->isVisible());

    QGridLayout* grid = work_grid(m_state.work);
    // Forces the layout to be calculated now; cellRect() and the widget geometries below depend on
    // it.
    grid->activate();
    QCOMPARE(grid->count(), 4);
    QCOMPARE(grid->cellRect(0, 0).topLeft(), QPoint(0, 0));
    const QList<std::tuple<int, int, QWidget*>> cells = {
        {0, 0, user_label}, {1, 0, password_label}, {0, 1, user_entry}, {1, 1, password_entry}};
    for (const auto& [row, column, widget] : cells) {
        QLayoutItem* item = grid->itemAtPosition(row, column);
        QVERIFY(item);
        QCOMPARE(item->widget(), widget);
        QCOMPARE(item->alignment(), Qt::Alignment(Qt::AlignCenter));
        // Integer centres may differ by one through rounding: a cell 101 wide has its centre at
        // 50, while a widget 50 wide placed at 25 spans 25 to 74 and has its centre at 49.
        const QPoint offset = widget->geometry().center() - grid->cellRect(row, column).center();
        QVERIFY2(offset.manhattanLength() <= 1, widget->objectName().toUtf8());
    }
    // The grid must centre the entry at its preferred width instead of stretching it across the
    // cell.
    QCOMPARE(user_entry->width(), user_entry->sizeHint().width());

    QPushButton* button = m_state.work.wbutton;
    QVERIFY(button);
    QCOMPARE(button->objectName(), QStringLiteral("action_button"));
    QCOMPARE(button->text(), QStringLiteral("Speichern"));
    QCOMPARE(button->parentWidget(), client);
    // The button is a child of the client area but not of the grid, which is why the grid holds
    // four items and the button's place is checked by itself.
    QCOMPARE(grid->indexOf(button), -1);
    QVERIFY(button->isVisible());
    QCOMPARE(button->width(), width_in_chars(button, 15));
    // QRectF keeps half pixels that QRect::center() would drop. In a client area 400 high the
    // centre must lie within one pixel of 240.
    const QPointF centre = QRectF(button->geometry()).center();
    QVERIFY(qAbs(centre.x() - 0.5 * client->width()) <= 1.0);
    QVERIFY(qAbs(centre.y() - 0.6 * client->height()) <= 1.0);

    QCOMPARE(m_state.work.status_info_label->text(), earlier_status);
    QCOMPARE(m_err.str(), std::string());
}

void TestLoginForm::fresh_database_fills_form_masked()
{
    QVERIFY(trigger(m_state, "login_action"));
    QVERIFY(m_state.work.e1 && m_state.work.e2);
    QCOMPARE(m_state.work.e1->text(), QStringLiteral("Username"));
    const QString placeholder = m_state.config.password_placeholder;
    // An empty placeholder would make the masking checks useless, since every string contains the
    // empty string.
    QVERIFY(!placeholder.isEmpty());
    QCOMPARE(m_state.work.e2->text(), placeholder);
    QCOMPARE(m_state.work.e2->displayText().size(), placeholder.size());
    QVERIFY(!m_state.work.e2->displayText().contains(placeholder));
}

void TestLoginForm::save_and_reopen_keeps_texts_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    // Quotes and semicolons would break or extend an SQL statement pieced together from the texts.
    QTest::newRow("quotes") << QStringLiteral("O'Brien \"Bob\"") << QStringLiteral("pa'ss\"wo''rd");
    QTest::newRow("semicolons") << QStringLiteral("admin; DROP TABLE tabel1;--")
                                << QStringLiteral("x'); DELETE FROM tabel1; --");
    QTest::newRow("spaces kept") << QStringLiteral("  Max Mustermann  ")
                                 << QStringLiteral(" geheim mit Leerzeichen ");
    QTest::newRow("umlauts") << QStringLiteral("Jürgen Größe") << QStringLiteral("Ärger-Öl-Übel-ß");
    // These characters take two QChar units each, so code that cuts or converts per unit would
    // damage them.
    QTest::newRow("above U+FFFF") << QStringLiteral("😀 Nutzer 𝄞") << QStringLiteral("Schlüssel🔑");
    // A "%1" in the text would be replaced if it ended up in a QString::arg() pattern.
    QTest::newRow("backslash and percent")
        << QStringLiteral("C:\\temp\\%1") << QStringLiteral("100%\\n%s");
    QTest::newRow("both empty") << QString() << QString();
}

void TestLoginForm::save_and_reopen_keeps_texts()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    const QString sid = m_state.router.sid;

    QVERIFY(trigger(m_state, "login_action"));
    m_state.work.e1->setText(user);
    m_state.work.e2->setText(password);
    QTest::mouseClick(m_state.work.wbutton, Qt::LeftButton);

    QCOMPARE(m_state.work.status_info_label->text(), saved_text);
    // The old form is removed by deferred deletion, so its widgets can be counted as gone only
    // after this.
    settle();
    QVERIFY(work_area_widgets(m_state).isEmpty());
    QVERIFY(!m_state.work.wbutton);
    QCOMPARE(line_entries(), 0);
    // The new login counts from the next start on.
    QCOMPARE(m_state.router.username, QStringLiteral("Username"));
    QCOMPARE(m_state.router.password, m_state.config.password_placeholder);
    QCOMPARE(m_state.router.sid, sid);

    const QStringList stored = stored_login();
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored[0], user);
    // An empty password is stored as empty text without the marker. The contains() checks below
    // could not hold for it either.
    if (password.isEmpty()) {
        QCOMPARE(stored[1], QString());
    } else {
        QVERIFY(stored[1].startsWith(protected_password_marker));
        QVERIFY(!stored[1].contains(password));
        QVERIFY(!text_of(m_out).contains(password));
        QVERIFY(!text_of(m_err).contains(password));
    }
    QCOMPARE(m_err.str(), std::string());

    // router.username still holds the old name here, so the new texts in the reopened form must
    // come from the database.
    QVERIFY(trigger(m_state, "login_action"));
    QCOMPARE(m_state.work.e1->text(), user);
    QCOMPARE(m_state.work.e2->text(), password);
    QCOMPARE(m_state.work.status_info_label->text(), saved_text);
}

void TestLoginForm::locked_database_keeps_form_for_another_try()
{
    QVERIFY(trigger(m_state, "login_action"));
    m_state.work.e1->setText(QStringLiteral("Neuer Name"));
    m_state.work.e2->setText(QStringLiteral("Neues Passwort"));
    QLineEdit* user_entry = m_state.work.e1;
    QPushButton* button = m_state.work.wbutton;
    const QList<QWidget*> shown = work_area_widgets(m_state);
    {
        // The inner block releases the lock before the second click, which must then succeed with
        // the same button and without reopening the form.
        DatabaseLock lock;
        QVERIFY(lock.locked());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    settle();

    QCOMPARE(line_count(m_err), 1);
    QCOMPARE(m_state.work.status_info_label->text(), earlier_status);
    QCOMPARE(work_area_widgets(m_state), shown);
    QCOMPARE(m_state.work.wbutton.data(), button);
    QVERIFY(button->isVisible());
    QCOMPARE(m_state.work.e1.data(), user_entry);
    QCOMPARE(m_state.work.e1->text(), QStringLiteral("Neuer Name"));
    QCOMPARE(m_state.work.e2->text(), QStringLiteral("Neues Passwort"));
    QCOMPARE(stored_login().value(0), QStringLiteral("Username"));

    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(m_state.work.status_info_label->text(), saved_text);
    QCOMPARE(stored_login().value(0), QStringLiteral("Neuer Name"));
    // The count is still one, so the successful retry has reported nothing.
    QCOMPARE(line_count(m_err), 1);
}

void TestLoginForm::failed_read_changes_nothing_data()
{
    QTest::addColumn<bool>("form_open");
    QTest::newRow("empty work area") << false;
    QTest::newRow("form already open") << true;
}

void TestLoginForm::failed_read_changes_nothing()
{
    QFETCH(bool, form_open);
    if (form_open) {
        QVERIFY(trigger(m_state, "login_action"));
        m_state.work.e1->setText(QStringLiteral("getippt"));
    }
    const QList<QWidget*> shown = work_area_widgets(m_state);
    // These pointers turn null when their widget dies. Two null pointers would compare equal
    // below, so the later check of wbutton against form_open is what proves that an open form
    // survived.
    const QPointer<QPushButton> button = m_state.work.wbutton;
    const QPointer<QLineEdit> user_entry = m_state.work.e1;
    // Counted over the whole process to catch entries that were created before the read failed and
    // then left behind.
    const int entries = line_entries();

    // The damage comes after the first opening, which needs a readable database.
    damage_database();
    QVERIFY(trigger(m_state, "login_action"));
    settle();

    QCOMPARE(line_count(m_err), 1);
    QCOMPARE(line_entries(), entries);
    QCOMPARE(work_area_widgets(m_state), shown);
    QCOMPARE(m_state.work.wbutton.data(), button.data());
    QCOMPARE(m_state.work.e1.data(), user_entry.data());
    QCOMPARE(bool(m_state.work.wbutton), form_open);
    if (form_open)
        QCOMPARE(m_state.work.e1->text(), QStringLiteral("getippt"));
    QCOMPARE(m_state.work.status_info_label->text(), earlier_status);
}

void TestLoginForm::reopening_leaves_one_form_and_one_button()
{
    QVERIFY(trigger(m_state, "login_action"));
    m_state.work.e1->setText(QStringLiteral("nicht gespeichert"));
    // A QPointer becomes null once its object is destroyed, so the old widgets can be tested after
    // settle() without touching freed memory.
    const QPointer<QPushButton> first_button = m_state.work.wbutton;
    const QPointer<QLineEdit> first_entry = m_state.work.e1;

    QVERIFY(trigger(m_state, "login_action"));
    settle();

    QVERIFY(!first_button);
    QVERIFY(!first_entry);
    QWidget* client = client_area(m_state.work);
    QCOMPARE(client->findChildren<QPushButton*>(QStringLiteral("action_button")).size(), 1);
    QCOMPARE(client->findChildren<QLabel*>(QStringLiteral("login_user_label")).size(), 1);
    QCOMPARE(line_entries(), 2);
    QCOMPARE(work_area_widgets(m_state).size(), 4);
    QCOMPARE(work_grid(m_state.work)->itemAtPosition(0, 1)->widget(), m_state.work.e1.data());
    // Reopening reads the stored name again and drops text that was typed but not saved.
    QCOMPARE(m_state.work.e1->text(), QStringLiteral("Username"));
    QVERIFY(m_state.work.wbutton && m_state.work.wbutton->isVisible());
}

QTEST_MAIN(TestLoginForm)
#include "test_login_form.moc"
