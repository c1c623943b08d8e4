#pragma once

#include "devices/overview_model.h"

#include <QSortFilterProxyModel>
#include <QTableView>
#include <QWidget>

class QLineEdit;
struct AppState;

// The table of the overview: Space switches the current row, the context
// menu (also by the menu key) offers the row's entries.
class OverviewTable : public QTableView
{
    Q_OBJECT

public:
    using QTableView::QTableView;

signals:
    void switch_requested(const QModelIndex& index);
    void entries_requested(const QModelIndex& index, const QPoint& global_position);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

// "Kivaro – Übersicht": every device of the last list in a table that a
// search field filters by name. It follows each refresh and keeps the
// selected devices selected.
class OverviewWindow : public QWidget
{
    Q_OBJECT

public:
    OverviewWindow(AppState& state, QWidget* parent);
    // Its size and place are kept for the next start.
    ~OverviewWindow() override;

    // The rows anew from the last device list.
    void show_devices();
    OverviewTable* table() const { return m_table; }
    QLineEdit* search() const { return m_search; }
    const OverviewModel& model() const { return m_model; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void restore_place();
    void keep_place();
    void switch_row(const QModelIndex& index);
    void show_entries(const QModelIndex& index, const QPoint& global_position);
    const DeviceSnapshot* device_of(const QModelIndex& index) const;
    QStringList selected_devices() const;
    void select_devices(const QStringList& ains, const QString& current);

    AppState& m_state;
    OverviewModel m_model;
    QSortFilterProxyModel m_proxy;
    QLineEdit* m_search;
    OverviewTable* m_table;
};

// "Gerät" > "Übersicht" and Ctrl+U: shows the overview, made at its first
// opening, and has the list read again when it is older than 10 s.
void open_overview(AppState& state);

// Adds "Übersicht" to "Gerät"; kind submenus go in above it.
void add_overview_entry(AppState& state);
