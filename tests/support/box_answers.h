#pragma once

#include "app/app_state.h"

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QStringList>

// Answers the program's message boxes in place of the user, through
// AppState's answer_box, and keeps what each box showed; no modal loop runs.
// A box without a queued answer, or without the queued button, is still
// answered ("Nein" when it has one, otherwise its first button) and noted
// in problems(). So is a box that reaches the screen past the seam: it is
// closed at once rather than left waiting for a user.
class BoxAnswers : public QObject
{
    Q_OBJECT

public:
    struct SeenBox
    {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList button_texts;
        Qt::TextFormat text_format = Qt::AutoText;
    };

    // Answers the boxes of `state` from now on. The boxes seen so far are
    // forgotten; the problems stay, and an answer still queued becomes one.
    void install(AppState& state);
    // Forgets everything, problems included.
    void reset();

    // The answer to the next box, after those queued before.
    void answer_next(QMessageBox::StandardButton answer);

    const QList<SeenBox>& seen() const { return m_seen; }
    // Boxes nobody expected, and answers queued for boxes that never came.
    QStringList problems() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMessageBox::StandardButton answer(QMessageBox& box);

    QList<QMessageBox::StandardButton> m_answers;
    QList<SeenBox> m_seen;
    QStringList m_problems;
    bool m_watching = false;
};
