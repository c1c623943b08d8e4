#include "app/status_line.h"

#include <QPainter>
#include <QStyle>

StatusLine::StatusLine(QWidget* parent)
    : QLabel(parent)
{}

void StatusLine::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    const QRect area = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
    style()->drawItemText(
        &painter, area, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
}
