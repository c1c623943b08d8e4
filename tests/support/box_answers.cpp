/*
 * Feeds queued answers to message boxes through the state's answer_box callback and records what
 * each box showed. An event filter on the application catches boxes that are shown without the
 * callback. Both paths note trouble in m_problems, to which problems() adds the answers still
 * queued.
 */
#include "box_answers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QTimer>

void BoxAnswers::install(AppState& state)
{
    // Must run before m_answers is cleared, as problems() turns the leftover answers into entries.
    m_problems = problems();
    m_answers.clear();
    m_seen.clear();
    state.answer_box = [this](QMessageBox& box) { return answer(box); };
    if (!m_watching) {
        qApp->installEventFilter(this);
        m_watching = true;
    }
}

void BoxAnswers::reset()
{
    m_answers.clear();
    m_seen.clear();
    m_problems.clear();
}

void BoxAnswers::answer_next(QMessageBox::StandardButton answer)
{
    m_answers.append(answer);
}

QStringList BoxAnswers::problems() const
{
    QStringList problems = m_problems;
    for (const QMessageBox::StandardButton unused : m_answers)
        problems.append(QStringLiteral("queued answer %1 found no box").arg(int(unused)));
    return problems;
}

QMessageBox::StandardButton BoxAnswers::answer(QMessageBox& box)
{
    SeenBox seen{box.windowTitle(), box.text(), box.icon(), {}, box.textFormat()};
    for (QAbstractButton* button : box.buttons())
        seen.button_texts.append(button->text());
    m_seen.append(seen);

    // An answer leaves the queue only when the box has its button: with Yes queued, a box with
    // just Ok gets Ok, and Yes stays for the next box.
    if (!m_answers.isEmpty() && box.button(m_answers.constFirst()))
        return m_answers.takeFirst();
    m_problems.append(
        QStringLiteral("box \"%1\" (%2) came without a fitting answer").arg(seen.title, seen.text));
    if (box.button(QMessageBox::No))
        return QMessageBox::No;
    return box.standardButton(box.buttons().constFirst());
}

bool BoxAnswers::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QMessageBox*>(watched);
    if (box && event->type() == QEvent::Show) {
        m_problems.append(QStringLiteral("box \"%1\" (%2) went on screen past the test seam")
                              .arg(box->windowTitle(), box->text()));
        // Deferred to the event loop, so the show event is finished first; the call is dropped if
        // the box is destroyed before.
        QTimer::singleShot(0, box, &QMessageBox::reject);
    }
    return QObject::eventFilter(watched, event);
}
