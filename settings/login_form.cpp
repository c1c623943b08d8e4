#include "settings/login_form.h"

#include "app/app_state.h"
#include "app/guard.h"
#include "app/work_area.h"
#include "router/errors.h"
#include "router/router_address.h"
#include "settings/settings_db.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStyle>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

// Shown in the empty password entry when a password is stored: the stored
// one never goes into the entry, where accessibility events would carry it.
const QString stored_password_hint = QStringLiteral("gespeichert");

struct FormEntries
{
    QLineEdit* user = nullptr;
    QLineEdit* password = nullptr;
    QLineEdit* address = nullptr;
    QSpinBox* refresh = nullptr;
    QCheckBox* tray = nullptr;
};

QLineEdit* add_row(QGridLayout* grid, int row, const QString& label_text, const char* name)
{
    auto* label = new QLabel(label_text);
    label->setObjectName(QStringLiteral("login_%1_label").arg(QLatin1String(name)));
    label->setTextFormat(Qt::PlainText);
    auto* entry = new QLineEdit;
    entry->setObjectName(QStringLiteral("login_%1_entry").arg(QLatin1String(name)));
    // A screen reader names each entry by its label.
    label->setBuddy(entry);
    grid->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(entry, row, 1);
    return entry;
}

// "Aktualisieren alle ... Sekunden"; 0 reads "nur beim Öffnen". Typed like
// the entries above (the arrow keys step it), without the arrow buttons,
// whose width would reach the button beside it in wider fonts.
QSpinBox* add_refresh_row(QGridLayout* grid, int row)
{
    auto* label = new QLabel(QStringLiteral("Aktualisieren alle"));
    label->setObjectName(QStringLiteral("login_refresh_label"));
    auto* entry = new QSpinBox;
    entry->setObjectName(QStringLiteral("login_refresh_entry"));
    entry->setRange(0, max_refresh_interval);
    entry->setSingleStep(10);
    entry->setButtonSymbols(QAbstractSpinBox::NoButtons);
    entry->setSuffix(QStringLiteral(" Sekunden"));
    entry->setSpecialValueText(QStringLiteral("nur beim Öffnen"));
    label->setBuddy(entry);
    grid->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // As wide as its texts, not as the entries above: the button beside it
    // begins where they end.
    grid->addWidget(entry, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
    return entry;
}

// The form's labels and entries in a grid of their own, with the style's
// margins and spacing, so that the work area itself stays packed for the
// value panel.
// Six rows above the support button: closer than the style's spacing, little
// margin above and none below.
constexpr int form_row_spacing = 2;
constexpr int form_top_margin = 4;

std::unique_ptr<QWidget> new_form(FormEntries& entries, int status_line_height)
{
    auto form = std::make_unique<QWidget>();
    form->setObjectName(QStringLiteral("login_form"));
    auto* grid = new QGridLayout(form.get());
    grid->setObjectName(QStringLiteral("login_grid"));
    entries.user = add_row(grid, 0, QStringLiteral("Benutzername"), "user");
    entries.password = add_row(grid, 1, QStringLiteral("Passwort"), "password");
    entries.password->setEchoMode(QLineEdit::Password);
    entries.address = add_row(grid, 2, QStringLiteral("Fritz-Box-Adresse"), "address");
    // Row 3 is left to the status line, which stands there at a fixed place
    // and tells, for one, why an address was refused.
    grid->setRowMinimumHeight(3, status_line_height);
    entries.refresh = add_refresh_row(grid, 4);
    entries.tray = new QCheckBox(QStringLiteral("Im Infobereich weiterlaufen"));
    entries.tray->setObjectName(QStringLiteral("login_tray_check"));
    grid->addWidget(entries.tray, 5, 0, 1, 2, Qt::AlignLeft | Qt::AlignVCenter);
    grid->setVerticalSpacing(form_row_spacing);
    return form;
}

// Row 3 as high as it takes for the row below to begin where the status
// line ends; the rows above take what the style's fonts need.
void keep_status_line_clear(QWidget* form, const QWidget* below, int status_line_end)
{
    auto* grid = qobject_cast<QGridLayout*>(form->layout());
    grid->activate();
    const int top = below->mapTo(form->parentWidget(), QPoint(0, 0)).y();
    grid->setRowMinimumHeight(3, std::max(0, grid->rowMinimumHeight(3) + status_line_end - top));
    grid->activate();
}

void create_save_button(AppState& state)
{
    auto* button = new QPushButton(QStringLiteral("Speichern"), client_area(state.work));
    button->setObjectName(QStringLiteral("action_button"));
    button->setFixedWidth(width_in_chars(button, 15));
    // Right of the entries, beside the status line: the rows below it need
    // the width.
    place_centre(button, 0.82, 0.6);
    connect_operation(
        button, state, QStringLiteral("saving the login"), [&state] { inputloginsave(state); });
    press_on_return(button,
                    {state.work.e1, state.work.e2, state.work.e3, state.work.refresh_entry});
    button->show();
    state.work.wbutton = button;
}

// Escape in the form or on its button leaves it as it came, nothing stored.
void close_on_escape(AppState& state, QWidget* form, QPushButton* button)
{
    auto* in_form = new QShortcut(QKeySequence(Qt::Key_Escape), form);
    in_form->setContext(Qt::WidgetWithChildrenShortcut);
    auto* on_button = new QShortcut(QKeySequence(Qt::Key_Escape), button);
    on_button->setContext(Qt::WidgetShortcut);
    for (QShortcut* shortcut : {in_form, on_button})
        QObject::connect(
            shortcut, &QShortcut::activated, button, [&state] { cleanscreen(state.work); });
}

// Nothing when the entry is left empty: the stored password stays.
std::optional<QString> typed_password(const QLineEdit* entry)
{
    if (entry->text().isEmpty())
        return std::nullopt;
    return entry->text();
}

} // namespace

void inputlogin(AppState& state)
{
    // Held here until the stored login has been read: when that fails, the
    // new form goes again and a form already on screen keeps working.
    FormEntries entries;
    const QLabel* status = state.work.status_info_label;
    std::unique_ptr<QWidget> form = new_form(entries, status ? status->height() : 0);

    const LoginRead stored = database_login(state);
    entries.user->setText(state.router.username);
    if (!state.router.password.isEmpty())
        entries.password->setPlaceholderText(stored_password_hint);
    entries.address->setText(stored.router_address);
    entries.refresh->setValue(state.refresh_seconds);
    entries.tray->setChecked(state.keep_running_in_tray);

    // Nothing can fail from here on: replace whatever the work area shows, so
    // that no older action button stays on screen behind the new one.
    WorkArea& work = state.work;
    cleanscreen(work);
    work.e1 = entries.user;
    work.e2 = entries.password;
    work.e3 = entries.address;
    work.refresh_entry = entries.refresh;
    work.tray_check = entries.tray;
    form->setParent(client_area(work));
    QWidget* shown = form.release();
    // The style's margins at the sides, as the client area's style has them.
    const QMargins margins = shown->layout()->contentsMargins();
    shown->layout()->setContentsMargins(margins.left(), form_top_margin, margins.right(), 0);
    work_grid(work)->addWidget(shown, 0, 0, Qt::AlignTop | Qt::AlignLeft);
    create_save_button(state);
    close_on_escape(state, shown, work.wbutton);
    // The layout shows its new widgets only later; the focus needs it shown now.
    shown->show();
    if (status)
        keep_status_line_clear(shown, entries.refresh, status->geometry().bottom() + 1);
    work.e1->setFocus();
    // As in a dialog: typing replaces the stored name, a click keeps it.
    work.e1->selectAll();
}

void inputloginsave(AppState& state)
{
    WorkArea& work = state.work;
    if (!work.e1 || !work.e2 || !work.e3)
        throw KivaroError("the login form is not open");
    const RouterAddress address = check_router_address(work.e3->text());
    if (!address.accepted()) {
        // The form stays as typed, for the address to be put right.
        set_status_text(work, address.refusal);
        work.e3->setFocus();
        return;
    }
    LoginChange change{work.e1->text(), typed_password(work.e2), address.address};
    if (work.refresh_entry)
        change.refresh_seconds =
            stored_refresh_seconds(QString::number(work.refresh_entry->value()))
                .value_or(default_refresh_interval);
    if (work.tray_check)
        change.keep_running_in_tray = work.tray_check->isChecked();
    database_loginsave(state, change);
    cleanscreen(work);
    state.refresh_seconds = change.refresh_seconds;
    state.keep_running_in_tray = change.keep_running_in_tray;
    if (!state.apply_saved_login) {
        set_status_text(work, QStringLiteral("Gespeichert. Bitte Neustarten."));
        return;
    }
    set_status_text(work, QStringLiteral("Gespeichert. ") + state.apply_saved_login());
}
