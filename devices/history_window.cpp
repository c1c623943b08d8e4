/*
 * Turns a device's statistics into charts, lays them out in a window and exports them as PNG or
 * CSV. history_charts decides which series become charts and builds them through line_chart or
 * energy_chart; show_stats puts the views into the grid, keeps the data in m_shown and the newest
 * time in m_newest. The picture is grabbed from the widgets inside m_charts while the CSV is
 * written from m_shown, so the two have to change together. show_history_window is the way in: it
 * refreshes a visible window with the same ain or creates one.
 */
#include "devices/history_window.h"

#include "charts/chart_csv.h"
#include "charts/chart_scale.h"
#include "charts/chart_view.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QStandardPaths>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A plain widget counts as a client area for assistive technology, which
// lists it as a filler inside the program; the history is a window of its own.
QAccessibleInterface* accessible_for_history_window(const QString& class_name, QObject* object)
{
    // Qt asks with an object's class names from the most derived one upwards, and a null answer
    // lets it go on to other factories and base classes. The widget check is what makes the
    // static_cast valid.
    if (class_name == QLatin1String(HistoryWindow::staticMetaObject.className()) &&
        object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    return nullptr;
}

void install_accessibility_once()
{
    // The initialiser of a function-local static runs on the first call only, so opening more
    // windows does not register the factory again. The value itself is never read.
    [[maybe_unused]] static const bool installed = [] {
        QAccessible::installFactory(accessible_for_history_window);
        return true;
    }();
}

struct LineLook
{
    const char* object_name;
    QString title;
    QString quantity;
    QString unit;
    QColor color;
    bool from_zero; // power never goes below zero
};

// The router sends the newest value first; charts go from the oldest.
std::vector<std::optional<double>> oldest_first(const StatsSeries& series)
{
    // No value is dropped, so an index here matches the same index in the list of times the
    // callers build.
    return {series.values.rbegin(), series.values.rend()};
}

ChartData line_chart(const LineLook& look, const StatsSeries& series)
{
    ChartData chart;
    chart.title = look.title;
    chart.axis_title = QStringLiteral("Uhrzeit");
    chart.quantity = look.quantity;
    chart.unit = look.unit;
    chart.color = look.color;
    chart.from_zero = look.from_zero;
    chart.values = oldest_first(series);
    // time_of takes the router's index, where 0 is the newest, so three values ask for 2, 1, 0 and
    // the last time is the newest. The signed index lets an empty series start at -1 and skip the
    // loop.
    for (qsizetype index = qsizetype(series.values.size()) - 1; index >= 0; --index)
        chart.times.push_back(series.time_of(index));
    return chart;
}

// Unlike line_chart, this works out the times from the calendar, counting back from the newest
// value, instead of asking the series for them.
ChartData energy_chart(const QString& title, const StatsSeries& series, bool by_month)
{
    ChartData chart;
    chart.kind = ChartData::Kind::bars;
    chart.title = title;
    chart.axis_title = by_month ? QStringLiteral("Monat") : QStringLiteral("Tag");
    chart.quantity = QStringLiteral("Energie");
    chart.unit = QStringLiteral("kWh");
    chart.color = QColor(0x2f, 0x9e, 0x44);
    chart.from_zero = true;
    chart.values = oldest_first(series);
    const int count = int(series.values.size());
    // Converted before the date is taken, because late evening in UTC may already be the next day
    // locally.
    const QDate newest = series.newest.toLocalTime().date();
    // The router's month grid is 31 days; its values belong to calendar months.
    const QDate this_month(newest.year(), newest.month(), 1);
    chart.labels = by_month ? month_labels(newest, count) : day_labels(newest, count);
    chart.time_format = by_month ? QStringLiteral("MM.yyyy") : QStringLiteral("dd.MM.yyyy");
    // Same order as the reversed values: twelve months with the newest in March 2025 run from back
    // = 11, April 2024, to back = 0, March 2025.
    for (int back = count - 1; back >= 0; --back)
        chart.times.push_back(
            QDateTime(by_month ? this_month.addMonths(-back) : newest.addDays(-back), QTime(0, 0)));
    return chart;
}

// Characters no file system takes in a name become underscores.
QString file_name(const QString& name, const QString& suffix)
{
    // For example "Bad: links/rechts" with the suffix "png" becomes "Bad_ links_rechts
    // Verlauf.png"; the suffix is passed without its dot.
    QString file = name;
    for (QChar& character : file) {
        if (QStringLiteral("\\/:*?\"<>|").contains(character))
            character = u'_';
    }
    return file + QStringLiteral(" Verlauf.") + suffix;
}

// Returns an empty path when the dialog is cancelled, which both callers test before saving.
QString chosen_file(QWidget* parent,
                    const QString& title,
                    const QString& name,
                    const QString& filter,
                    const QString& suffix)
{
    const QDir folder(QStandardPaths::writableLocation(
        suffix == u"png" ? QStandardPaths::PicturesLocation : QStandardPaths::DocumentsLocation));
    QString path = QFileDialog::getSaveFileName(
        parent, title, folder.filePath(file_name(name, suffix)), filter);
    // The case-insensitive test leaves "bad.PNG" alone, while "bad" becomes "bad.png". The empty
    // path of a cancelled dialog must stay empty, or it would turn into ".png".
    if (!path.isEmpty() && !path.endsWith(u'.' + suffix, Qt::CaseInsensitive))
        path += u'.' + suffix;
    return path;
}

} // namespace

// The order of the calls below is the order of the charts in the window and in the CSV data.
std::vector<std::pair<QString, ChartData>> history_charts(const DeviceStats& stats)
{
    std::vector<std::pair<QString, ChartData>> charts;
    // Only the first series of a kind is drawn, and an empty list adds no chart.
    const auto add_line = [&](const std::vector<StatsSeries>& kind, const LineLook& look) {
        if (!kind.empty())
            charts.emplace_back(QString::fromLatin1(look.object_name),
                                line_chart(look, kind.front()));
    };
    add_line(stats.temperature,
             {"temperature_chart",
              QStringLiteral("Temperatur der letzten 24 Stunden"),
              QStringLiteral("Temperatur"),
              QStringLiteral("°C"),
              QColor(0xd9, 0x48, 0x0f),
              false});
    add_line(stats.power,
             {"power_chart",
              QStringLiteral("Leistung der letzten Stunde"),
              QStringLiteral("Leistung"),
              QStringLiteral("W"),
              QColor(0x19, 0x71, 0xc2),
              true});
    // Energy can come in several grids, so the series is picked by the seconds between its values;
    // a null pointer means there is none with that grid.
    if (const StatsSeries* days = series_with_grid(stats.energy, grid_day_seconds))
        charts.emplace_back(
            QStringLiteral("energy_days_chart"),
            energy_chart(QStringLiteral("Energie pro Tag im letzten Monat"), *days, false));
    if (const StatsSeries* months = series_with_grid(stats.energy, grid_month_seconds))
        charts.emplace_back(
            QStringLiteral("energy_months_chart"),
            energy_chart(QStringLiteral("Energie pro Monat im letzten Jahr"), *months, true));
    add_line(stats.humidity,
             {"humidity_chart",
              QStringLiteral("Luftfeuchtigkeit der letzten 24 Stunden"),
              QStringLiteral("Luftfeuchtigkeit"),
              QStringLiteral("%"),
              QColor(0x0c, 0x85, 0x99),
              false});
    return charts;
}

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
    // Closing destroys the object, so a pointer to this window must not be kept and used after
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(name + QStringLiteral(" – Verlauf"));

    // On a small screen the charts scroll; the buttons stay in sight.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_charts = new QWidget;
    m_grid = new QGridLayout(m_charts);
    // The scroll area takes ownership of m_charts here. The layout is set before this call, as
    // QScrollArea requires for the content to be laid out.
    scroll->setWidget(m_charts);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("history_status"));
    // Device names and paths may contain characters such as "<" or "&", which must appear as they
    // are and not be read as markup.
    m_status->setTextFormat(Qt::PlainText);
    // A long path must not widen the window beyond the screen.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* save_csv = new QPushButton(QStringLiteral("Als CSV speichern"), this);
    save_csv->setObjectName(QStringLiteral("save_csv_button"));
    connect(save_csv, &QPushButton::clicked, this, &HistoryWindow::choose_csv_file);
    auto* save_picture = new QPushButton(QStringLiteral("Als Bild speichern"), this);
    save_picture->setObjectName(QStringLiteral("save_picture_button"));
    connect(save_picture, &QPushButton::clicked, this, &HistoryWindow::choose_picture_file);

    auto* footer = new QHBoxLayout;
    footer->addWidget(m_status, 1);
    footer->addWidget(save_csv);
    footer->addWidget(save_picture);
    auto* layout = new QVBoxLayout(this);
    // The footer has to stay the second item of this layout: fit_to_screen reads its height
    // through itemAt(1).
    layout->addWidget(scroll, 1);
    layout->addLayout(footer);

    for (const QKeySequence& keys :
         {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }

    // The charts must be in the grid before the window is sized, because fit_to_screen starts from
    // the size hint of m_charts.
    show_stats(stats);
    fit_to_screen();
}

void HistoryWindow::remove_charts()
{
    // takeAt hands over the layout item but leaves its widget a child of m_charts, so both are
    // deleted. It returns null once the grid is empty, which ends the loop.
    while (QLayoutItem* item = m_grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_shown.clear();
}

void HistoryWindow::show_stats(const DeviceStats& stats)
{
    // Clears the previous views, or the label shown when there were none, so that a refresh does
    // not stack new widgets on old ones.
    remove_charts();
    m_status->clear();
    const auto charts = history_charts(stats);
    // An invalid QDateTime sorts before every valid one, so the first chart with times replaces it
    // in std::max. Without such a chart it stays invalid and picture_title uses the current time.
    m_newest = QDateTime();
    for (const auto& [object_name, chart] : charts) {
        if (!chart.times.empty())
            m_newest = std::max(m_newest, chart.times.back());
    }
    if (charts.empty()) {
        auto* none = new QLabel(QStringLiteral("Der Router hat für dieses Gerät keinen Verlauf."));
        none->setObjectName(QStringLiteral("no_history_label"));
        none->setAlignment(Qt::AlignCenter);
        m_grid->addWidget(none, 0, 0);
        return;
    }
    constexpr int columns = 2;
    // The views are created without a parent; addWidget makes them children of m_charts. Index 3
    // lands in row 1, column 1, so five charts fill rows of two, two and one.
    for (size_t index = 0; index < charts.size(); ++index) {
        auto* view = new ChartView(charts[index].second);
        view->setObjectName(charts[index].first);
        m_grid->addWidget(view, int(index) / columns, int(index) % columns);
        m_shown.push_back(charts[index].second);
    }
}

// As large as the charts like to be, but never beyond the screen's free
// area with the window's frame around it.
void HistoryWindow::fit_to_screen()
{
    // The window has not been shown yet when the constructor gets here, so the parent tells which
    // screen it will open on.
    QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen();
    const QRect available = screen->availableGeometry();
    const int title_bar = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const int border = style()->pixelMetric(QStyle::PM_DefaultFrameWidth) * 4;
    // With 1920 x 1040 free, a title bar of 24 and a border of 4, the room is 1912 x 1008.
    const QSize room(available.width() - 2 * border, available.height() - title_bar - 2 * border);
    const QMargins margins = layout()->contentsMargins();
    // Width for a vertical scroll bar is included from the start, so that its appearance does not
    // force a horizontal one as well.
    const int scroll_bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QSize wanted =
        m_charts->sizeHint() + QSize(margins.left() + margins.right() + scroll_bar,
                                     margins.top() + margins.bottom() + layout()->spacing() +
                                         layout()->itemAt(1)->sizeHint().height());
    const QSize size = wanted.boundedTo(room);
    resize(size);
    // Centres the window in the room: 1200 x 800 in the example above goes 360 from the left and
    // 24 + 4 + 104 = 132 from the top.
    move(available.left() + (available.width() - size.width()) / 2,
         available.top() + title_bar + border + (room.height() - size.height()) / 2);
}

QString HistoryWindow::picture_title() const
{
    const QDateTime when = m_newest.isValid() ? m_newest : QDateTime::currentDateTime();
    return m_name + QStringLiteral(" – Verlauf, Stand ") +
           when.toLocalTime().toString(QStringLiteral("dd.MM.yyyy, HH:mm")) +
           QStringLiteral(" Uhr");
}

QImage HistoryWindow::picture() const
{
    // grab renders the whole widget, including charts currently scrolled out of sight.
    const QPixmap charts = m_charts->grab();
    const QSize size = charts.deviceIndependentSize().toSize();
    QFont font = this->font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int title_height = metrics.height() * 2;
    const int margin = metrics.height() / 2;

    // The image is sized in device pixels but painted in logical ones. At a ratio of 2, charts of
    // 800 x 600 with a title of 40 give 1600 x 1280 pixels, addressed as 800 x 640. The ratio must
    // be set before the painter starts.
    QImage image(QSize(size.width(), size.height() + title_height) * charts.devicePixelRatio(),
                 QImage::Format_RGB32);
    image.setDevicePixelRatio(charts.devicePixelRatio());
    image.fill(palette().color(QPalette::Window));
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect title(margin, 0, size.width() - 2 * margin, title_height);
    painter.drawText(title,
                     Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(picture_title(), Qt::ElideRight, title.width()));
    painter.drawPixmap(0, title_height, charts);
    return image;
}

void HistoryWindow::report_saved(const QString& path)
{
    m_status->setText(QStringLiteral("Gespeichert: ") + QDir::toNativeSeparators(path));
}

// Written to a temporary file first, so that a failure leaves no half file.
bool HistoryWindow::save_picture(const QString& path)
{
    QSaveFile file(path);
    QImageWriter writer(&file, "png");
    // The order matters: each step runs only if the one before succeeded, and commit alone puts
    // the finished file in place of the target.
    if (!file.open(QIODevice::WriteOnly) || !writer.write(picture()) || !file.commit()) {
        // UnknownError is also what the writer holds when it has not failed itself, so a failed
        // open or commit takes its reason from the file.
        const QString reason = writer.error() != QImageWriter::UnknownError ? writer.errorString()
                                                                            : file.errorString();
        m_status->setText(QStringLiteral("Das Bild wurde nicht gespeichert: ") + reason);
        return false;
    }
    report_saved(path);
    return true;
}

bool HistoryWindow::save_csv(const QString& path)
{
    QSaveFile file(path);
    // write returns -1 on an error, and commit is then never reached, so a file already at that
    // path keeps its content.
    if (!file.open(QIODevice::WriteOnly) || file.write(charts_csv(m_shown)) < 0 || !file.commit()) {
        m_status->setText(QStringLiteral("Die CSV-Datei wurde nicht gespeichert: ") +
                          file.errorString());
        return false;
    }
    report_saved(path);
    return true;
}

void HistoryWindow::choose_picture_file()
{
    const QString path = chosen_file(this,
                                     QStringLiteral("Verlauf als Bild speichern"),
                                     m_name,
                                     QStringLiteral("PNG-Bild (*.png)"),
                                     QStringLiteral("png"));
    if (!path.isEmpty())
        save_picture(path);
}

void HistoryWindow::choose_csv_file()
{
    const QString path = chosen_file(this,
                                     QStringLiteral("Verlauf als CSV speichern"),
                                     m_name,
                                     QStringLiteral("CSV-Datei (*.csv)"),
                                     QStringLiteral("csv"));
    if (!path.isEmpty())
        save_csv(path);
}

HistoryWindow* show_history_window(const QString& name,
                                   const QString& ain,
                                   const DeviceStats& stats,
                                   QWidget* parent)
{
    // Other top-level widgets give a null cast and are skipped. Devices are told apart by ain
    // alone, so two with the same name get separate windows.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* open = qobject_cast<HistoryWindow*>(widget);
        // A closed window is hidden until it is deleted.
        if (open && open->ain() == ain && open->isVisible()) {
            // Only the charts are replaced; the window keeps the size and position the user gave
            // it.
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
