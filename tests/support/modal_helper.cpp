/*
 * Polls every 10 ms for an active modal message box, records its contents and then clicks a button
 * or rejects it. The timer fires inside the box's own event loop, so the caller blocked there gets
 * its answer.
 */
#include "modal_helper.h"

#include <QAbstractButton>
#include <QApplication>

void ModalHelper::start(QMessageBox::StandardButton answer)
{
    m_answer = answer;
    m_seen.clear();
    m_timer.setInterval(10);
    // Unique, so that a second start() does not make check_for_box run twice per tick.
    connect(&m_timer, &QTimer::timeout, this, &ModalHelper::check_for_box, Qt::UniqueConnection);
    m_timer.start();
}

void ModalHelper::stop()
{
    m_timer.stop();
}

void ModalHelper::check_for_box()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    SeenBox seen{box->windowTitle(), box->text(), box->icon(), {}};
    for (QAbstractButton* button : box->buttons())
        seen.button_texts.append(button->text());
    m_seen.append(seen);

    QAbstractButton* wanted = box->button(m_answer);
    if (!wanted && box->buttons().size() == 1)
        wanted = box->buttons().constFirst();
    if (wanted)
        wanted->click();
    else
        box->reject();
}
