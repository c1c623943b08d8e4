#include "test_env.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

ScopedWorkDir::ScopedWorkDir()
    : m_previous(QDir::currentPath())
{
    QStandardPaths::setTestModeEnabled(true);
    QDir::setCurrent(m_dir.path());
}

ScopedWorkDir::~ScopedWorkDir()
{
    QDir::setCurrent(m_previous);
}

void use_test_router(AppState& state,
                     const std::string& base_url,
                     std::ostringstream& out,
                     std::ostringstream& err)
{
    state.config.router_base_url = QString::fromStdString(base_url);
    state.config.inactivity_timeout_seconds = 2;
    state.config.connect_timeout_seconds = 2;
    state.out = &out;
    state.err = &err;
}

QString fixture_path(const QString& relative)
{
    return QStringLiteral(KIVARO_FIXTURES_DIR "/") + relative;
}

QByteArray read_fixture(const QString& relative)
{
    QFile file(fixture_path(relative));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(relative));
    return file.readAll();
}

QString scenario_path(const QString& name)
{
    return QStringLiteral(KIVARO_SCENARIOS_DIR "/") + name;
}
