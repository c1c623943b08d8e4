#pragma once

#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>

// Answers modal message boxes while code under test waits in them, and keeps
// what each box showed.
class ModalHelper : public QObject
{
    Q_OBJECT

public:
    struct SeenBox
    {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList button_texts;
    };

    // Every box that appears from now on is answered with `answer`, or with
    // its only button when it has no such button.
    void start(QMessageBox::StandardButton answer = QMessageBox::Ok);
    void stop();

    const QList<SeenBox>& seen() const { return m_seen; }

private:
    void check_for_box();

    QTimer m_timer;
    QMessageBox::StandardButton m_answer = QMessageBox::Ok;
    QList<SeenBox> m_seen;
};
