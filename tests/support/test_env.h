#pragma once

#include "app/app_state.h"
#include "router_sim.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sstream>
#include <string>

// Data tables of several tests hold router faults.
Q_DECLARE_METATYPE(routersim::Fault)

// A fresh temporary working directory (where "Kivaro.db" lives) and
// QStandardPaths test mode, for the life of the object. The home folder
// under it is the test program's own, made when the program starts.
class ScopedWorkDir
{
public:
    ScopedWorkDir();
    ~ScopedWorkDir();
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// Points the state at a router and captures both output streams; time limits
// are short so that tests of a silent router end quickly.
void use_test_router(AppState& state,
                     const std::string& base_url,
                     std::ostringstream& out,
                     std::ostringstream& err);

// Where every router command goes; the rest of a request's target follows.
inline const QString command_page = QStringLiteral("/webservices/homeautoswitch.lua?switchcmd=");

// Logs the state in with the simulator's default account, then forgets the
// requests that took so that a test sees only its own.
void log_in(AppState& state, routersim::Simulator& sim);

// The target of each request the simulator got, in order.
QStringList request_targets(const routersim::Simulator& sim);

QString text_of(const std::ostringstream& stream);
int line_count(const std::ostringstream& stream);

// Wine is not a faithful Windows; tests of what only Windows itself does
// skip there, naming what Wine lacks.
bool running_under_wine();

QString fixture_path(const QString& relative);
QByteArray read_fixture(const QString& relative);
QString scenario_path(const QString& name);
