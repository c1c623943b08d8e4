#pragma once

#include "app/app_state.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <sstream>
#include <string>

// A fresh temporary working directory (where "Kivaro.db" lives) and
// QStandardPaths test mode, for the life of the object.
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

QString fixture_path(const QString& relative);
QByteArray read_fixture(const QString& relative);
QString scenario_path(const QString& name);
