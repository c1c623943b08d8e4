#pragma once

#include "app/app_state.h"
#include "router_sim.h"
#include "router_support.h"

#include <QString>
#include <QTemporaryDir>

#include <sstream>
#include <string>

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

// Points the state at a router, as its compiled-in address, and captures both output streams; time
// limits are short so that tests of a silent router end quickly.
void use_test_router(AppState& state,
                     const std::string& base_url,
                     std::ostringstream& out,
                     std::ostringstream& err);

// Logs the state in with the simulator's default account, then forgets the
// requests that took so that a test sees only its own.
void log_in(AppState& state, routersim::Simulator& sim);
