#include "app/app_state.h"
#include "settings/password_protection.h"
#include "settings/settings_db.h"
#include "shell/main_window.h"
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
#include <QStyle>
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
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "peek");
        db.setDatabaseName(database_file_name);
        if (db.open()) {
            QSqlQuery query(QStringLiteral("SELECT data1, data2, data3 FROM tabel1 WHERE ID = 1"),
                            db);
            if (query.next())
                columns << query.value(0).toString() << query.value(1).toString()
                        << query.value(2).toString();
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
    void empty_password_entry_keeps_stored_one();
    void address_is_stored_normalised_data();
    void address_is_stored_normalised();
    void refused_address_keeps_form_data();
    void refused_address_keeps_form();
    void escape_closes_without_storing_data();
    void escape_closes_without_storing();
    void focus_after_saving_stays_off_support_button();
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
    auto* form = client->findChild<QWidget*>(QStringLiteral("login_form"));
    QVERIFY(form);
    const QStringList names = {"user", "password", "address"};
    const QStringList label_texts = {"Benutzername", "Passwort", "Fritz-Box-Adresse"};
    QList<QLabel*> labels;
    QList<QLineEdit*> entries;
    for (const QString& name : names) {
        labels << form->findChild<QLabel*>(QStringLiteral("login_%1_label").arg(name));
        entries << form->findChild<QLineEdit*>(QStringLiteral("login_%1_entry").arg(name));
        QVERIFY2(labels.last() && entries.last(), qPrintable(name));
    }
    QCOMPARE(m_state.work.e1.data(), entries[0]);
    QCOMPARE(m_state.work.e2.data(), entries[1]);
    QCOMPARE(m_state.work.e3.data(), entries[2]);
    QCOMPARE(entries[0]->echoMode(), QLineEdit::Normal);
    QCOMPARE(entries[1]->echoMode(), QLineEdit::Password);
    QCOMPARE(entries[2]->echoMode(), QLineEdit::Normal);
    QTRY_VERIFY(entries[2]->isVisible() && labels[2]->isVisible());

    // The work area stays packed: the form is its one widget, at the corner.
    QGridLayout* grid = work_grid(m_state.work);
    grid->activate();
    QCOMPARE(grid->count(), 1);
    QCOMPARE(grid->itemAtPosition(0, 0)->widget(), form);
    QCOMPARE(form->pos(), QPoint(0, 0));

    // Inside, the style's margins and spacing; labels at the left, entries
    // in one column of the toolkit's default width.
    auto* form_grid = qobject_cast<QGridLayout*>(form->layout());
    QVERIFY(form_grid);
    form_grid->activate();
    const int margin = form->style()->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, form);
    QVERIFY(margin > 0);
    QCOMPARE(form_grid->contentsMargins().left(), margin);
    QVERIFY(form_grid->horizontalSpacing() > 0 && form_grid->verticalSpacing() > 0);
    for (int row = 0; row < names.size(); ++row) {
        QCOMPARE(form_grid->itemAtPosition(row, 0)->widget(), labels[row]);
        QCOMPARE(form_grid->itemAtPosition(row, 1)->widget(), entries[row]);
        QCOMPARE(labels[row]->text(), label_texts[row]);
        QCOMPARE(labels[row]->x(), margin);
        QVERIFY(labels[row]->geometry().right() + form_grid->horizontalSpacing() <
                entries[row]->x());
        QCOMPARE(entries[row]->x(), entries[0]->x());
        QCOMPARE(entries[row]->width(), entries[row]->sizeHint().width());
        if (row > 0)
            QCOMPARE(entries[row]->y(),
                     entries[row - 1]->geometry().bottom() + 1 + form_grid->verticalSpacing());
    }

    QPushButton* button = m_state.work.wbutton;
    QVERIFY(button);
    QCOMPARE(button->objectName(), QStringLiteral("action_button"));
    QCOMPARE(button->text(), QStringLiteral("Speichern"));
    QCOMPARE(button->parentWidget(), client);
    QVERIFY(button->isVisible());
    QCOMPARE(button->width(), width_in_chars(button, 15));
    const QPointF centre = QRectF(button->geometry()).center();
    // Right of the entries: the interval's row below the status line needs the width.
    QVERIFY(qAbs(centre.x() - 0.82 * client->width()) <= 1.0);
    QVERIFY(qAbs(centre.y() - 0.6 * client->height()) <= 1.0);
    // All within the fixed window, the button clear of the entries.
    QVERIFY(client->rect().contains(form->geometry()));
    QVERIFY(form->geometry().right() < client->width() - margin);
    QVERIFY(entries[2]->geometry().bottom() < button->y());
    // The interval and the tray's box below the status line, clear of the
    // button and above the support button.
    const QRect status = m_state.work.status_info_label->geometry();
    const QRect support = m_state.amazon_button->geometry();
    for (const char* name : {"login_refresh_entry", "login_tray_check"}) {
        auto* widget = form->findChild<QWidget*>(QLatin1String(name));
        QVERIFY2(widget, name);
        const QRect place(widget->mapTo(client, QPoint(0, 0)), widget->size());
        QVERIFY2(place.top() > status.bottom(), name);
        QVERIFY2(!place.intersects(button->geometry()), name);
        QVERIFY2(place.bottom() < support.top(), name);
    }

    QCOMPARE(m_state.work.status_info_label->text(), earlier_status);
    QCOMPARE(m_err.str(), std::string());
}

// The stored password, the seed's placeholder here, is never put into the
// entry: a placeholder text says that one is stored.
void TestLoginForm::fresh_database_fills_form_masked()
{
    QVERIFY(trigger(m_state, "login_action"));
    QVERIFY(m_state.work.e1 && m_state.work.e2 && m_state.work.e3);
    QCOMPARE(m_state.work.e1->text(), QStringLiteral("Username"));
    QVERIFY(!m_state.config.password_placeholder.isEmpty());
    QCOMPARE(m_state.work.e2->text(), QString());
    QCOMPARE(m_state.work.e2->placeholderText(), QStringLiteral("gespeichert"));
    QCOMPARE(m_state.work.e3->text(), m_state.config.default_router_address);
}

void TestLoginForm::save_and_reopen_keeps_texts_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::newRow("quotes") << QStringLiteral("O'Brien \"Bob\"") << QStringLiteral("pa'ss\"wo''rd");
    QTest::newRow("semicolons") << QStringLiteral("admin; DROP TABLE tabel1;--")
                                << QStringLiteral("x'); DELETE FROM tabel1; --");
    QTest::newRow("spaces kept") << QStringLiteral("  Max Mustermann  ")
                                 << QStringLiteral(" geheim mit Leerzeichen ");
    QTest::newRow("umlauts") << QStringLiteral("Jürgen Größe") << QStringLiteral("Ärger-Öl-Übel-ß");
    QTest::newRow("above U+FFFF") << QStringLiteral("😀 Nutzer 𝄞") << QStringLiteral("Schlüssel🔑");
    QTest::newRow("backslash and percent")
        << QStringLiteral("C:\\temp\\%1") << QStringLiteral("100%\\n%s");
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
    settle();
    QVERIFY(work_area_widgets(m_state).isEmpty());
    QVERIFY(!m_state.work.wbutton);
    QCOMPARE(line_entries(), 0);
    // The new login counts from the next start on.
    QCOMPARE(m_state.router.username, QStringLiteral("Username"));
    QCOMPARE(m_state.router.password, m_state.config.password_placeholder);
    QCOMPARE(m_state.router.sid, sid);

    const QStringList stored = stored_login();
    QCOMPARE(stored.size(), 3);
    QCOMPARE(stored[0], user);
    QVERIFY(stored[1].startsWith(protected_password_marker));
    QVERIFY(!stored[1].contains(password));
    QVERIFY(!text_of(m_out).contains(password));
    QCOMPARE(m_err.str(), std::string());

    QVERIFY(trigger(m_state, "login_action"));
    QCOMPARE(m_state.work.e1->text(), user);
    QCOMPARE(m_state.work.e2->text(), QString());
    QCOMPARE(m_state.router.password, password);
    QCOMPARE(m_state.work.status_info_label->text(), saved_text);
}

// Saving with the password entry left empty keeps the stored password as
// it is; typing one replaces it.
void TestLoginForm::empty_password_entry_keeps_stored_one()
{
    database_loginsave(m_state, {QStringLiteral("admin"), QStringLiteral("Geheim123")});
    const QString protected_before = stored_login().value(1);

    QVERIFY(trigger(m_state, "login_action"));
    QCOMPARE(m_state.work.e2->text(), QString());
    QCOMPARE(m_state.work.e2->placeholderText(), QStringLiteral("gespeichert"));
    m_state.work.e1->setText(QStringLiteral("anna"));
    QTest::mouseClick(m_state.work.wbutton, Qt::LeftButton);
    QCOMPARE(m_state.work.status_info_label->text(), saved_text);
    QCOMPARE(stored_login().value(0), QStringLiteral("anna"));
    QCOMPARE(stored_login().value(1), protected_before);
    settle();

    QVERIFY(trigger(m_state, "login_action"));
    QCOMPARE(m_state.router.password, QStringLiteral("Geheim123"));
    QTest::keyClicks(m_state.work.e2, QStringLiteral("Neu456"));
    QTest::mouseClick(m_state.work.wbutton, Qt::LeftButton);
    settle();
    QVERIFY(trigger(m_state, "login_action"));
    QCOMPARE(m_state.router.username, QStringLiteral("anna"));
    QCOMPARE(m_state.router.password, QStringLiteral("Neu456"));
    QCOMPARE(m_err.str(), std::string());
}

void TestLoginForm::address_is_stored_normalised_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown_next");
    // A null text leaves the entry as the form fills it: the compiled-in address.
    QTest::newRow("the compiled-in one, as shown") << QString() << "x" << QString();
    QTest::newRow("IPv4 without scheme") << "192.168.178.1"
                                         << "http://192.168.178.1"
                                         << "http://192.168.178.1";
    QTest::newRow("https, upper case, port, slash") << " HTTPS://FritzBox.Local:08443/ "
                                                    << "https://fritzbox.local:8443"
                                                    << "https://fritzbox.local:8443";
    QTest::newRow("IPv6") << "[FD00:0:0::1]"
                          << "http://[fd00::1]"
                          << "http://[fd00::1]";
    QTest::newRow("a host named x") << "x"
                                    << "http://x"
                                    << "http://x";
}

// The address goes into data3, normalised; the compiled-in one as "x", so
// that it follows the program's default.
void TestLoginForm::address_is_stored_normalised()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, shown_next);
    const QString running_address = m_state.router.base_url;

    QVERIFY(trigger(m_state, "login_action"));
    if (!typed.isNull())
        m_state.work.e3->setText(typed);
    QTest::mouseClick(m_state.work.wbutton, Qt::LeftButton);
    QCOMPARE(m_state.work.status_info_label->text(), saved_text);
    QCOMPARE(stored_login().value(2), stored);
    // Used from the next start on.
    QCOMPARE(m_state.router.base_url, running_address);
    settle();

    QVERIFY(trigger(m_state, "login_action"));
    QCOMPARE(m_state.work.e3->text(),
             shown_next.isNull() ? m_state.config.default_router_address : shown_next);
    QCOMPARE(m_state.router.base_url, running_address);
    QCOMPARE(m_err.str(), std::string());
}

void TestLoginForm::refused_address_keeps_form_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("reason");
    QTest::newRow("empty") << ""
                           << "Fritz-Box-Adresse fehlt";
    QTest::newRow("blanks") << "   "
                            << "Fritz-Box-Adresse fehlt";
    QTest::newRow("path") << "http://fritz.box/login_sid.lua"
                          << "Fritz-Box-Adresse: ohne Pfad nach Name und Port";
    QTest::newRow("query") << "fritz.box?x=1"
                           << "Fritz-Box-Adresse: ohne ? und #";
    QTest::newRow("other scheme") << "ftp://fritz.box"
                                  << "Fritz-Box-Adresse: nur mit http:// oder https://";
    QTest::newRow("user and password") << "http://admin:geheim@fritz.box"
                                       << "Fritz-Box-Adresse: ohne Benutzername und Passwort";
    QTest::newRow("port out of range") << "http://fritz.box:70000"
                                       << "Fritz-Box-Adresse ist ungültig";
    QTest::newRow("bad IPv4") << "192.168.178.256"
                              << "Fritz-Box-Adresse: keine gültige IP-Adresse";
}

// Nothing is stored; the form stays as typed and the status line says why,
// readable beside the form.
void TestLoginForm::refused_address_keeps_form()
{
    QFETCH(QString, typed);
    QFETCH(QString, reason);
    QVERIFY(trigger(m_state, "login_action"));
    const QList<QWidget*> shown = work_area_widgets(m_state);
    m_state.work.e1->setText(QStringLiteral("neu"));
    QTest::keyClicks(m_state.work.e2, QStringLiteral("neues-pw"));
    m_state.work.e3->setText(typed);
    QPushButton* button = m_state.work.wbutton;
    QTest::mouseClick(button, Qt::LeftButton);
    settle();

    QLabel* status = m_state.work.status_info_label;
    QCOMPARE(status->text(), reason);
    QCOMPARE(stored_login().value(0), QStringLiteral("Username"));
    QCOMPARE(stored_login().value(2), QStringLiteral("x"));
    QCOMPARE(work_area_widgets(m_state), shown);
    QCOMPARE(m_state.work.wbutton.data(), button);
    QCOMPARE(m_state.work.e1->text(), QStringLiteral("neu"));
    QCOMPARE(m_state.work.e2->text(), QStringLiteral("neues-pw"));
    QCOMPARE(m_state.work.e3->text(), typed);
    QCOMPARE(m_state.app->focusWidget(), m_state.work.e3.data());

    // The line of text, vertically centred in the status line, is covered
    // by no entry and not by the button.
    const int text_height = status->fontMetrics().height();
    const QRect text_line(status->x(),
                          status->y() + (status->height() - text_height) / 2,
                          status->fontMetrics().horizontalAdvance(reason),
                          text_height);
    QVERIFY(status->width() >= text_line.width());
    QWidget* client = client_area(m_state.work);
    const QList<QWidget*> covering = {m_state.work.e1, m_state.work.e2, m_state.work.e3, button};
    for (QWidget* widget : covering) {
        const QRect place(widget->mapTo(client, QPoint(0, 0)), widget->size());
        QVERIFY2(!place.intersects(text_line), qPrintable(widget->objectName()));
    }
}

void TestLoginForm::escape_closes_without_storing_data()
{
    QTest::addColumn<QString>("focus");
    QTest::newRow("in the user entry") << "login_user_entry";
    QTest::newRow("in the address entry") << "login_address_entry";
    QTest::newRow("on the button") << "action_button";
}

void TestLoginForm::escape_closes_without_storing()
{
    QFETCH(QString, focus);
    m_state.app->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_state.app));
    QVERIFY(trigger(m_state, "login_action"));
    m_state.work.e1->setText(QStringLiteral("nicht gespeichert"));
    m_state.work.e3->setText(QStringLiteral("192.168.178.1"));
    auto* target = client_area(m_state.work)->findChild<QWidget*>(focus);
    QVERIFY(target);
    target->setFocus(Qt::TabFocusReason);

    QTest::keyClick(target, Qt::Key_Escape);
    settle();
    QVERIFY(work_area_widgets(m_state).isEmpty());
    QVERIFY(!m_state.work.wbutton);
    QCOMPARE(line_entries(), 0);
    QCOMPARE(stored_login().value(0), QStringLiteral("Username"));
    QCOMPARE(stored_login().value(2), QStringLiteral("x"));
    QCOMPARE(m_state.work.status_info_label->text(), earlier_status);
    QCOMPARE(QApplication::focusWidget(), client_area(m_state.work));
}

// After "Speichern" the keyboard stays with the window: a second Return
// must not reach the support button and open the shop.
void TestLoginForm::focus_after_saving_stays_off_support_button()
{
    m_state.app->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_state.app));
    QCOMPARE(QApplication::focusWidget(), client_area(m_state.work));
    QVERIFY(trigger(m_state, "login_action"));
    QCOMPARE(QApplication::focusWidget(), m_state.work.e1.data());
    QTest::keyClick(m_state.work.e1, Qt::Key_Return);
    QCOMPARE(m_state.work.status_info_label->text(), saved_text);
    settle();
    QCOMPARE(QApplication::focusWidget(), client_area(m_state.work));
    // Tab still reaches it.
    QCOMPARE(m_state.amazon_button->focusPolicy(), Qt::StrongFocus);
    QTest::keyClick(client_area(m_state.work), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), m_state.amazon_button);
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
    const QPointer<QPushButton> first_button = m_state.work.wbutton;
    const QPointer<QLineEdit> first_entry = m_state.work.e1;

    QVERIFY(trigger(m_state, "login_action"));
    settle();

    QVERIFY(!first_button);
    QVERIFY(!first_entry);
    QWidget* client = client_area(m_state.work);
    QCOMPARE(client->findChildren<QPushButton*>(QStringLiteral("action_button")).size(), 1);
    QCOMPARE(client->findChildren<QLabel*>(QStringLiteral("login_user_label")).size(), 1);
    // The three entries and the one inside the interval's spin box.
    QCOMPARE(line_entries(), 4);
    QCOMPARE(work_area_widgets(m_state).size(), 1);
    QCOMPARE(work_area_widgets(m_state).constFirst()->layout()->itemAt(1)->widget(),
             m_state.work.e1.data());
    QCOMPARE(m_state.work.e1->text(), QStringLiteral("Username"));
    QVERIFY(m_state.work.wbutton && m_state.work.wbutton->isVisible());
}

QTEST_MAIN(TestLoginForm)
#include "test_login_form.moc"
