#include "settings/login_form.h"

#include "app/app_state.h"
#include "app/guard.h"
#include "app/work_area.h"
#include "router/errors.h"
#include "settings/settings_db.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

namespace {

QLabel* new_label(AppState& state, const QString& text, const char* object_name)
{
    auto* label = new QLabel(text, client_area(state.work));
    label->setObjectName(QLatin1String(object_name));
    label->setTextFormat(Qt::PlainText);
    return label;
}

void lay_out_form(AppState& state)
{
    QGridLayout* grid = work_grid(state.work);
    QLabel* user_label = new_label(state, QStringLiteral("Benutzername"), "login_user_label");
    QLabel* password_label = new_label(state, QStringLiteral("Passwort"), "login_password_label");
    // A screen reader names each entry by its label.
    user_label->setBuddy(state.work.e1);
    password_label->setBuddy(state.work.e2);
    grid->addWidget(user_label, 0, 0, Qt::AlignCenter);
    grid->addWidget(password_label, 1, 0, Qt::AlignCenter);
    grid->addWidget(state.work.e1, 0, 1, Qt::AlignCenter);
    grid->addWidget(state.work.e2, 1, 1, Qt::AlignCenter);
}

void create_save_button(AppState& state)
{
    auto* button = new QPushButton(QStringLiteral("Speichern"), client_area(state.work));
    button->setObjectName(QStringLiteral("action_button"));
    button->setFixedWidth(width_in_chars(button, 15));
    place_centre(button, 0.5, 0.6);
    connect_operation(
        button, state, QStringLiteral("saving the login"), [&state] { inputloginsave(state); });
    press_on_return(button, {state.work.e1, state.work.e2});
    button->show();
    state.work.wbutton = button;
}

} // namespace

void inputlogin(AppState& state)
{
    // Held here until the stored login has been read: when that fails, the
    // new entries go again and a form already on screen keeps working.
    auto user_entry = std::make_unique<QLineEdit>();
    user_entry->setObjectName(QStringLiteral("login_user_entry"));
    auto password_entry = std::make_unique<QLineEdit>();
    password_entry->setObjectName(QStringLiteral("login_password_entry"));
    password_entry->setEchoMode(QLineEdit::Password);

    database_login(state);
    user_entry->setText(state.router.username);
    password_entry->setText(state.router.password);

    // Nothing can fail from here on: replace whatever the work area shows, so
    // that no older action button stays on screen behind the new one.
    cleanscreen(state.work);
    state.work.e1 = user_entry.release();
    state.work.e2 = password_entry.release();
    lay_out_form(state);
    create_save_button(state);
    // The layout shows its new widgets only later; the focus needs it shown now.
    state.work.e1->show();
    state.work.e1->setFocus();
    // As in a dialog: typing replaces the stored name, a click keeps it.
    state.work.e1->selectAll();
}

void inputloginsave(AppState& state)
{
    if (!state.work.e1 || !state.work.e2)
        throw KivaroError("the login form is not open");
    database_loginsave(state, state.work.e1->text(), state.work.e2->text());
    cleanscreen(state.work);
    set_status_text(state.work, QStringLiteral("Gespeichert. Bitte Neustarten."));
}
