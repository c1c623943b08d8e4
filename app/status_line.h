#pragma once

#include <QLabel>

// The status line: its text stays whole (for the tooltip, the log and
// assistive technology), and what does not fit the line is painted as "…".
class StatusLine : public QLabel
{
    Q_OBJECT

public:
    explicit StatusLine(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
