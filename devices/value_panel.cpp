#include "app/app_state.h"
#include "app/diagnostics.h"
#include "app/guard.h"
#include "app/router_io.h"
#include "app/work_area.h"
#include "devices/device_operations.h"
#include "devices/product_table.h"
#include "devices/value_slider.h"
#include "router/device_list.h"
#include "router/number_text.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>

namespace {

constexpr int action_button_gap = 2;
constexpr int heading_gap = 8;

// Beside the slider: which device the panel sets, and what.
void add_heading(WorkArea& work, const QString& text, const QWidget* value_slider)
{
    auto* heading = new QLabel(text, client_area(work));
    heading->setObjectName(QStringLiteral("panel_heading"));
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    heading->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    heading->setFixedWidth(window_width - value_slider->sizeHint().width() - heading_gap);
    work_grid(work)->addWidget(heading, 0, 1, Qt::AlignTop);
    heading->show();
}

} // namespace

void slider(AppState& state, const DeviceRow& row, const DeviceRecord& device)
{
    set_status_text(state.work, {});
    if (!row.panel || !row.slider_range)
        return;
    open_value_panel(state, row, device, *row.panel, *row.slider_range);
}

void open_value_panel(AppState& state,
                      const DeviceRow& row,
                      const DeviceRecord& device,
                      const PanelSettings& panel,
                      const SliderRange& range)
{
    set_status_text(state.work, {});
    const double start = panel.start_value(state.router, router_io(state), device.ain);
    write_out(state, number_text(start));

    // Nothing can fail from here on: the panel replaces what was shown, its
    // variable included, so no older action button stays working behind the
    // new one and a panel that stays sends what its slider shows.
    WorkArea& work = state.work;
    cleanscreen(work);
    work.slider_var = std::make_shared<double>(start);
    QWidget* client = client_area(work);
    auto* value_slider = new ValueSlider(
        {range.minimum, range.maximum, range.step, panel.slider_label}, work.slider_var, client);
    value_slider->setObjectName(QStringLiteral("value_slider"));
    work_grid(work)->addWidget(value_slider, 0, 0);
    value_slider->show();
    add_heading(work, device.name + QStringLiteral(": ") + panel.title, value_slider);
    work.panel = value_slider;
    // Escape closes the panel, as it closes a dialog.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), value_slider);
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, value_slider, [&work] { cleanscreen(work); });

    auto* button = new QPushButton(QStringLiteral("Ausführen"), client);
    button->setObjectName(QStringLiteral("action_button"));
    button->setFixedWidth(width_in_chars(button, 35));
    button->resize(button->width(), button->sizeHint().height());
    // Below the status line, not on it: the confirmation of a press stays readable.
    const QRect status = work.status_info_label->geometry();
    button->move(status.left(), status.bottom() + 1 + action_button_gap);
    button->show();
    const DeviceOperation action = panel.action;
    connect_operation(button, state, panel.action_name, [&state, action, &row, device] {
        action(state, row, device);
    });
    work.wbutton = button;
    press_on_return(button, {value_slider});
    // As if reached by Tab, so that the style draws the focus frame at once.
    value_slider->setFocus(Qt::TabFocusReason);
}
