#include "devices/value_panel.h"

#include "app/app_state.h"
#include "app/diagnostics.h"
#include "app/guard.h"
#include "app/main_window.h"
#include "devices/number_text.h"
#include "devices/product_table.h"
#include "devices/value_slider.h"
#include "router/router_commands.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <cmath>
#include <optional>

namespace {

constexpr int heating_off_value = 253;
constexpr int heating_off_start_value = 16;
constexpr int action_button_gap = 2;

} // namespace

// A level the router does not give as a number starts the slider at 0.
double read_levelpercentage(AppState& state,
                            const QString& /*name*/,
                            const QString& ain,
                            const QString& /*produ*/)
{
    const std::optional<QString> text =
        read_deviceinfos(state, ain, QStringLiteral("levelpercentage"));
    if (!text)
        return 0.0;
    bool ok = false;
    const double level = text->toDouble(&ok);
    return ok && std::isfinite(level) ? level : 0.0;
}

void slider(AppState& state, const QString& name, const QString& ain, const QString& produ)
{
    set_status_text(state, {});
    const ProductRow* row = find_product(produ);
    if (!row || !row->panel)
        return;
    const PanelSettings& panel = *row->panel;
    const double start = panel.start_value(state, name, ain, produ);
    write_out(state, number_text(start));

    // Nothing can fail from here on: the panel replaces what was shown, its
    // variable included, so no older action button stays working behind the
    // new one and a panel that stays sends what its slider shows.
    cleanscreen(state);
    state.slider_var = std::make_shared<double>(start);
    QWidget* client = client_area(state);
    auto* value_slider = new ValueSlider(panel.slider, state.slider_var, client);
    value_slider->setObjectName(QStringLiteral("value_slider"));
    work_area(state)->addWidget(value_slider, 0, 0);
    value_slider->show();

    auto* button = new QPushButton(QStringLiteral("Ausführen"), client);
    button->setObjectName(QStringLiteral("action_button"));
    button->setFixedWidth(width_in_chars(button, 35));
    button->resize(button->width(), button->sizeHint().height());
    // Below the status line, not on it: the confirmation of a press stays readable.
    const QRect status = state.status_info_label->geometry();
    button->move(status.left(), status.bottom() + 1 + action_button_gap);
    button->show();
    const DeviceOperation action = panel.action;
    connect_operation(button, state, panel.action_name, [&state, action, name, ain, produ] {
        action(state, name, ain, produ);
    });
    state.wbutton = button;
    press_on_return(button, {value_slider});
    value_slider->setFocus();
}

double read_temperatur_heating_slider(AppState& state,
                                      const QString& /*name*/,
                                      const QString& ain,
                                      const QString& /*produ*/)
{
    const HttpReply reply = send_switchcmd(state, QStringLiteral("gethkrtsoll"), {ain});
    int half_degrees = parse_integer_reply(reply_text(reply));
    if (half_degrees == heating_off_value)
        half_degrees = heating_off_start_value;
    return half_degrees / 2.0;
}

void brightness(AppState& state, const QString& name, const QString& ain, const QString& /*produ*/)
{
    const QString level = number_text(*state.slider_var);
    send_change_command(state, QStringLiteral("setlevelpercentage"), {ain, level}, name, ain);
    set_status_text(state,
                    name + QStringLiteral(" wurde auf ") + level + QStringLiteral(" gesetzt."));
}

void set_temperatur_heating(AppState& state,
                            const QString& name,
                            const QString& ain,
                            const QString& /*produ*/)
{
    const QString level = number_text(*state.slider_var);
    const QString param = number_text(level.toDouble() * 2.0);
    write_out(state, level);
    write_out(state, param);
    send_change_command(state, QStringLiteral("sethkrtsoll"), {ain, param}, name, ain);
    set_status_text(
        state, name + QStringLiteral(" wurde auf ") + level + QStringLiteral(" Grad gesetzt."));
}
