#pragma once

#include "window_fixture.h"

#include <QDateTime>
#include <QString>

class QAction;
class QMenu;
class ValueSlider;

namespace demo {

// Identifiers of the demo household, as they go into a URL.
inline const QString kaffeemaschine = QStringLiteral("11657%200240192");
inline const QString fernseher = QStringLiteral("11657%200240193");
inline const QString terrasse = QStringLiteral("11657%200377061");
inline const QString wohnzimmer = QStringLiteral("09995%200523646");
inline const QString bad = QStringLiteral("09995%200517495");
inline const QString kinderzimmer = QStringLiteral("11959%200171328");
inline const QString schlafzimmer = QStringLiteral("13979%200878454");
inline const QString taster = QStringLiteral("09995%200742150");
inline const QString stehlampe = QStringLiteral("13077%200016519-1");
inline const QString leselampe = QStringLiteral("Z44E2F8FFFE4CCB0501");
inline const QString fenster_bad = QStringLiteral("15282%200249257-1");
inline const QString fenster_bad_device = QStringLiteral("15282%200249257");
inline const QString rollladen = QStringLiteral("14276%200531287-1");
inline const QString zaehler = QStringLiteral("15282%200736104-1");
inline const QString heizungen = QStringLiteral("grp303E4F-3F7D9BE07");
inline const QString steckdosen = QStringLiteral("grp303E4F-3F7D9BE08");

// The time the program and the router both read: 7 January 2024, 12:00
// local time, so that the status line's clock reads the same everywhere.
inline const QDateTime noon(QDate(2024, 1, 7), QTime(12, 0));

} // namespace demo

// The demo household's entries, chosen as the user chooses them.
class DemoHouseholdFixture : public WindowFixture
{
    Q_OBJECT

protected:
    // The demo household on the firmware it names ("8.x") or another one,
    // both clocks at demo::noon, logged in, the window shown, the status line
    // "vorher", no request recorded yet and nothing on the error stream.
    void start_demo(const char* firmware = "8.x", const routersim::Options& options = {});
    // The same with another household, such as the demo's with changes.
    void start_household(const std::string& scenario, const routersim::Options& options = {});
    // The entry of a device in the submenu of that object name.
    QAction* device_entry(const QString& menu, const QString& device) const;
    QMenu* device_menu(const QString& menu, const QString& device) const;
    void choose(const QString& menu, const QString& device, const QString& entry);
    // The value panel's slider; none when no panel is shown.
    ValueSlider* shown_slider() const;
    void click_action_button();
    QString status_text() const;
    QString sid() const { return m_state.router.sid; }
};
