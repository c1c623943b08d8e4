#include "devices/history_window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QPushButton>
#include <QStandardPaths>
#include <QStringList>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace {

// A plain widget counts as a client area for assistive technology, which
// lists it as a filler inside the program; the history is a window of its own.
QAccessibleInterface* accessible_for_history_window(const QString& class_name, QObject* object)
{
    if (class_name == QLatin1String(HistoryWindow::staticMetaObject.className()) &&
        object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

void install_accessibility_once()
{
    [[maybe_unused]] static const bool installed = [] {
        QAccessible::installFactory(accessible_for_history_window);
        return true;
    }();
}

const QLocale german(QLocale::German, QLocale::Germany);

struct LineLook
{
    const char* object_name;
    QString title;
    QString value_title;
    QColor color;
    bool from_zero; // power never goes below zero
    qint64 tick_seconds;
};

QChart* new_chart(const QString& title)
{
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->legend()->hide();
    // Decimal commas on the value axes.
    chart->setLocale(german);
    chart->setLocalizeNumbers(true);
    return chart;
}

QValueAxis* value_axis(QChart* chart, const QString& title)
{
    auto* axis = new QValueAxis;
    axis->setTitleText(title);
    chart->addAxis(axis, Qt::AlignLeft);
    return axis;
}

// A little room above and below the values, so that a flat line does not
// sit on the frame; the axis then picks round numbers.
void fit_values(QValueAxis* axis, const std::vector<double>& values, bool from_zero)
{
    if (values.empty()) {
        axis->setRange(0, 1);
        return;
    }
    const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    const double margin = std::max((*highest - *lowest) * 0.1, 0.5);
    axis->setRange(from_zero ? std::min(0.0, *lowest) : *lowest - margin, *highest + margin);
    axis->applyNiceNumbers();
    // Decimals only where the numbers are small.
    if (axis->max() - axis->min() >= 10)
        axis->setLabelFormat(QStringLiteral("%.0f"));
}

// Ticks on whole hours or tens of minutes of the local clock: the axis runs
// from the tick before the oldest value to the one after the newest.
void fit_times(QDateTimeAxis* axis, const QDateTime& oldest, const QDateTime& newest, qint64 tick)
{
    const qint64 offset = newest.offsetFromUtc();
    const qint64 first = (oldest.toSecsSinceEpoch() + offset) / tick * tick - offset;
    const qint64 last = (newest.toSecsSinceEpoch() + offset + tick - 1) / tick * tick - offset;
    axis->setRange(QDateTime::fromSecsSinceEpoch(first), QDateTime::fromSecsSinceEpoch(last));
    axis->setTickCount(int((last - first) / tick) + 1);
}

QLineSeries* new_run(QChart* chart, const QColor& color, QDateTimeAxis* time, QValueAxis* values)
{
    auto* run = new QLineSeries;
    run->setPen(QPen(color, 2));
    chart->addSeries(run);
    run->attachAxis(time);
    run->attachAxis(values);
    return run;
}

// Each run of values without a gap is a line of its own, so that the chart
// shows nothing where the router has no value.
QChart* line_chart(const LineLook& look, const StatsSeries& series)
{
    QChart* chart = new_chart(look.title);
    auto* time = new QDateTimeAxis;
    time->setTitleText(QStringLiteral("Uhrzeit"));
    time->setFormat(QStringLiteral("HH:mm"));
    chart->addAxis(time, Qt::AlignBottom);
    QValueAxis* values = value_axis(chart, look.value_title);

    std::vector<double> shown;
    QLineSeries* run = nullptr;
    for (qsizetype index = qsizetype(series.values.size()) - 1; index >= 0; --index) {
        const std::optional<double>& value = series.values[size_t(index)];
        if (!value) {
            run = nullptr;
            continue;
        }
        if (!run)
            run = new_run(chart, look.color, time, values);
        run->append(double(series.time_of(index).toMSecsSinceEpoch()), *value);
        shown.push_back(*value);
    }
    for (QAbstractSeries* line : chart->series()) {
        // A value between two gaps has no line to show it.
        auto* points = static_cast<QLineSeries*>(line);
        points->setPointsVisible(points->count() == 1);
    }
    // An empty series still gets a time span, so that the axis can be drawn.
    const qsizetype oldest = std::max<qsizetype>(qsizetype(series.values.size()) - 1, 1);
    fit_times(time, series.time_of(oldest), series.newest, look.tick_seconds);
    fit_values(values, shown, look.from_zero);
    if (shown.empty())
        chart->setTitle(look.title + QStringLiteral(" (keine Werte)"));
    return chart;
}

QStringList day_labels(const StatsSeries& series)
{
    QStringList labels;
    for (qsizetype index = qsizetype(series.values.size()) - 1; index >= 0; --index)
        labels << series.newest.date().addDays(-index).toString(QStringLiteral("dd.MM."));
    return labels;
}

// The router's month grid is 31 days; its values belong to calendar months.
QStringList month_labels(const StatsSeries& series)
{
    const QDate date = series.newest.date();
    const QDate this_month(date.year(), date.month(), 1);
    QStringList labels;
    for (qsizetype index = qsizetype(series.values.size()) - 1; index >= 0; --index)
        labels << german.toString(this_month.addMonths(-int(index)), QStringLiteral("MMM yy"));
    return labels;
}

// A day or month without a value gets no bar.
QChart* energy_chart(const QString& title,
                     const QString& category_title,
                     const QStringList& labels,
                     const StatsSeries& series)
{
    QChart* chart = new_chart(title);
    auto* bars = new QBarSet(QStringLiteral("Energie"));
    bars->setColor(QColor(0x2f, 0x9e, 0x44));
    std::vector<double> shown;
    for (qsizetype index = qsizetype(series.values.size()) - 1; index >= 0; --index) {
        const std::optional<double>& value = series.values[size_t(index)];
        bars->append(value.value_or(0));
        if (value)
            shown.push_back(*value);
    }
    auto* bar_series = new QBarSeries;
    bar_series->append(bars);
    chart->addSeries(bar_series);

    auto* categories = new QBarCategoryAxis;
    categories->setTitleText(category_title);
    categories->append(labels);
    categories->setLabelsAngle(-90);
    // 31 days leave each label less room than it needs across, not upright.
    categories->setTruncateLabels(false);
    chart->addAxis(categories, Qt::AlignBottom);
    QValueAxis* values = value_axis(chart, QStringLiteral("Energie in kWh"));
    bar_series->attachAxis(categories);
    bar_series->attachAxis(values);
    fit_values(values, shown, true);
    return chart;
}

std::vector<std::pair<const char*, QChart*>> charts_of(const DeviceStats& stats)
{
    std::vector<std::pair<const char*, QChart*>> charts;
    const auto add_line = [&](const std::vector<StatsSeries>& kind, const LineLook& look) {
        if (!kind.empty())
            charts.emplace_back(look.object_name, line_chart(look, kind.front()));
    };
    add_line(stats.temperature,
             {"temperature_chart",
              QStringLiteral("Temperatur der letzten 24 Stunden"),
              QStringLiteral("Temperatur in °C"),
              QColor(0xd9, 0x48, 0x0f),
              false,
              3 * 3600});
    add_line(stats.power,
             {"power_chart",
              QStringLiteral("Leistung der letzten Stunde"),
              QStringLiteral("Leistung in W"),
              QColor(0x19, 0x71, 0xc2),
              true,
              10 * 60});
    if (const StatsSeries* days = series_with_grid(stats.energy, grid_day_seconds))
        charts.emplace_back("energy_days_chart",
                            energy_chart(QStringLiteral("Energie pro Tag im letzten Monat"),
                                         QStringLiteral("Tag"),
                                         day_labels(*days),
                                         *days));
    if (const StatsSeries* months = series_with_grid(stats.energy, grid_month_seconds))
        charts.emplace_back("energy_months_chart",
                            energy_chart(QStringLiteral("Energie pro Monat im letzten Jahr"),
                                         QStringLiteral("Monat"),
                                         month_labels(*months),
                                         *months));
    add_line(stats.humidity,
             {"humidity_chart",
              QStringLiteral("Luftfeuchtigkeit der letzten 24 Stunden"),
              QStringLiteral("Luftfeuchtigkeit in %"),
              QColor(0x0c, 0x85, 0x99),
              false,
              3 * 3600});
    return charts;
}

// Characters no file system takes in a name become underscores.
QString picture_file_name(const QString& name)
{
    QString file = name;
    for (QChar& character : file) {
        if (QStringLiteral("\\/:*?\"<>|").contains(character))
            character = u'_';
    }
    return file + QStringLiteral(" Verlauf.png");
}

} // namespace

HistoryWindow::HistoryWindow(const QString& name,
                             const QString& ain,
                             const DeviceStats& stats,
                             QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_name(name)
    , m_ain(ain)
{
    install_accessibility_once();
    setObjectName(QStringLiteral("history_window"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(name + QStringLiteral(" – Verlauf"));

    m_charts = new QWidget(this);
    m_grid = new QGridLayout(m_charts);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("history_status"));
    m_status->setTextFormat(Qt::PlainText);
    auto* save = new QPushButton(QStringLiteral("Als Bild speichern"), this);
    save->setObjectName(QStringLiteral("save_picture_button"));
    connect(save, &QPushButton::clicked, this, &HistoryWindow::choose_picture_file);

    auto* footer = new QHBoxLayout;
    footer->addWidget(m_status, 1);
    footer->addWidget(save);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_charts, 1);
    layout->addLayout(footer);

    show_stats(stats);
    resize(1280, 760);
}

void HistoryWindow::remove_charts()
{
    while (QLayoutItem* item = m_grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

void HistoryWindow::show_stats(const DeviceStats& stats)
{
    remove_charts();
    m_status->clear();
    const auto charts = charts_of(stats);
    if (charts.empty()) {
        auto* none = new QLabel(QStringLiteral("Der Router hat für dieses Gerät keinen Verlauf."));
        none->setObjectName(QStringLiteral("no_history_label"));
        none->setAlignment(Qt::AlignCenter);
        m_grid->addWidget(none, 0, 0);
        return;
    }
    constexpr int columns = 2;
    for (size_t index = 0; index < charts.size(); ++index) {
        auto* view = new QChartView(charts[index].second);
        view->setObjectName(QString::fromLatin1(charts[index].first));
        view->setRenderHint(QPainter::Antialiasing);
        view->setMinimumSize(600, 300);
        m_grid->addWidget(view, int(index) / columns, int(index) % columns);
    }
}

bool HistoryWindow::save_picture(const QString& path)
{
    const QImage picture = m_charts->grab().toImage();
    QImageWriter writer(path, "png");
    if (!writer.write(picture)) {
        m_status->setText(QStringLiteral("Das Bild wurde nicht gespeichert: ") +
                          writer.errorString());
        return false;
    }
    m_status->setText(QStringLiteral("Als Bild gespeichert: ") + QDir::toNativeSeparators(path));
    return true;
}

void HistoryWindow::choose_picture_file()
{
    const QDir pictures(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    QString path = QFileDialog::getSaveFileName(this,
                                                QStringLiteral("Verlauf als Bild speichern"),
                                                pictures.filePath(picture_file_name(m_name)),
                                                QStringLiteral("PNG-Bild (*.png)"));
    if (path.isEmpty())
        return;
    if (!path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive))
        path += QStringLiteral(".png");
    save_picture(path);
}

HistoryWindow* show_history_window(const QString& name,
                                   const QString& ain,
                                   const DeviceStats& stats,
                                   QWidget* parent)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* open = qobject_cast<HistoryWindow*>(widget);
        // A closed window is hidden until it is deleted.
        if (open && open->ain() == ain && open->isVisible()) {
            open->show_stats(stats);
            open->raise();
            open->activateWindow();
            return open;
        }
    }
    auto* window = new HistoryWindow(name, ain, stats, parent);
    window->show();
    return window;
}
