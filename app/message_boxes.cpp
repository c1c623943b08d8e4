#include "app/message_boxes.h"

#include "app/app_state.h"

#include <QMainWindow>

namespace {

QMessageBox::StandardButton run_box(AppState& state,
                                    QMessageBox::Icon icon,
                                    const QString& title,
                                    const QString& text,
                                    QMessageBox::StandardButtons buttons)
{
    // The button texts come from Qt's German catalogue, installed at start-up.
    QMessageBox box(icon, title, text, buttons, state.app);
    // Texts carry addresses and router data: never read them as markup.
    box.setTextFormat(Qt::PlainText);
    if (state.answer_box)
        return state.answer_box(box);
    return QMessageBox::StandardButton(box.exec());
}

} // namespace

void show_info(AppState& state, const QString& title, const QString& text)
{
    run_box(state, QMessageBox::Information, title, text, QMessageBox::Ok);
}

bool ask_yes_no(AppState& state, const QString& title, const QString& text)
{
    const QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    return run_box(state, QMessageBox::Question, title, text, buttons) == QMessageBox::Yes;
}
