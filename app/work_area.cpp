#include "app/work_area.h"

#include "app/status_line.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

QWidget* create_client_area(WorkArea& work, QWidget* window)
{
    auto* client = new QWidget(window);
    client->setObjectName(QStringLiteral("client_area"));
    client->setFixedSize(window_width, window_height);
    auto* grid = new QGridLayout(client);
    grid->setObjectName(QStringLiteral("work_area"));
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    work.client = client;
    return client;
}

void create_status_line(WorkArea& work)
{
    auto* label = new StatusLine(client_area(work));
    label->setObjectName(QStringLiteral("status_info_label"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(false);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setFixedHeight(2 * label->fontMetrics().lineSpacing());
    label->move(5, 80);
    label->resize(0, label->height());
    work.status_info_label = label;
}

QWidget* client_area(const WorkArea& work)
{
    return work.client;
}

QGridLayout* work_grid(const WorkArea& work)
{
    // The cast holds only while the client area's layout is the grid that create_client_area
    // installs.
    return static_cast<QGridLayout*>(client_area(work)->layout());
}

namespace {

// A focused widget that leaves hands the focus on along the chain, to the
// support button, where the next Return would open the shop: the window
// keeps it instead.
void keep_focus_in_window(const WorkArea& work, const QList<QWidget*>& leaving)
{
    QWidget* client = client_area(work);
    const QWidget* focus = client->window()->focusWidget();
    if (!focus)
        return;
    QList<QWidget*> all = leaving;
    if (work.wbutton)
        all.append(work.wbutton);
    for (const QWidget* widget : all) {
        if (widget == focus || widget->isAncestorOf(focus)) {
            client->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

} // namespace

void cleanscreen(WorkArea& work)
{
    QGridLayout* grid = work_grid(work);
    QList<QWidget*> shown;
    for (int i = 0; i < grid->count(); ++i) {
        if (QWidget* widget = grid->itemAt(i)->widget())
            shown.append(widget);
    }
    if (!shown.isEmpty())
        keep_focus_in_window(work, shown);
    for (QWidget* widget : shown) {
        grid->removeWidget(widget);
        widget->hide();
        widget->deleteLater();
        // Deferred: the button may be the one whose click runs this.
        if (work.wbutton) {
            work.wbutton->hide();
            work.wbutton->deleteLater();
        }
    }
}

void set_status_text(WorkArea& work, const QString& text)
{
    QLabel* label = work.status_info_label;
    label->setText(text);
    // The line is as wide as its text; what passes the window's edge ends in
    // "…", and the whole text is in the tooltip and the log.
    const int available = window_width - label->x();
    const bool cut = label->sizeHint().width() > available;
    label->resize(qMin(label->sizeHint().width(), available), label->height());
    label->setToolTip(cut ? text : QString());
    if (cut && work.log_cut_text)
        work.log_cut_text(text);
}

int width_in_chars(const QWidget* widget, int chars)
{
    // Like classic toolkits, the width of the digit zero stands for an average character.
    return chars * widget->fontMetrics().horizontalAdvance(u'0');
}

void place_centre(QWidget* widget, double relative_x, double relative_y)
{
    const QWidget* parent = widget->parentWidget();
    // Keeps the width set by the caller and takes the height from the size hint. In a parent 375
    // wide, a widget 100 wide at 0.5 gets x = 187.5 - 50 = 137.5, rounded to 138.
    const QSize size(widget->width(), widget->sizeHint().height());
    widget->resize(size);
    const int x = qRound(parent->width() * relative_x - size.width() / 2.0);
    const int y = qRound(parent->height() * relative_y - size.height() / 2.0);
    widget->move(x, y);
}

void press_on_return(QAbstractButton* button, const QList<QWidget*>& fields)
{
    QList<QWidget*> targets = fields;
    targets.append(button);
    for (QWidget* target : targets) {
        auto* shortcut = new QShortcut(target);
        shortcut->setKeys({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
        // Fires only while its own target has the focus, so the same keys on several fields do not
        // become ambiguous. Return and the keypad's Enter are separate keys in Qt.
        shortcut->setContext(Qt::WidgetShortcut);
        QObject::connect(shortcut, &QShortcut::activated, button, &QAbstractButton::click);
    }
}
