#include "test_env.h"

#include "app/router_io.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

// Every test program gets a home and data folders of its own, set before
// anything asks QStandardPaths, so that runs at the same time never share
// the password key or other per-user files. They go when the program ends.
void use_private_home()
{
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/kivaro-test-home-XXXXXX"));
    if (!home.isValid())
        qFatal("cannot create a temporary home folder: %s", qPrintable(home.errorString()));
    const QByteArray path = QFile::encodeName(home.path());
    qputenv("HOME", path);
    qputenv("XDG_CONFIG_HOME", path + "/.config");
    qputenv("XDG_DATA_HOME", path + "/.local/share");
    qputenv("XDG_CACHE_HOME", path + "/.cache");
    qputenv("XDG_STATE_HOME", path + "/.local/state");
    qputenv("XDG_RUNTIME_DIR", path);
}

} // namespace

Q_CONSTRUCTOR_FUNCTION(use_private_home)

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
    use_test_router(state.router, base_url);
    // As if compiled in: a login row without an address of its own uses it.
    state.config.default_router_address = state.router.base_url;
    state.config.inactivity_timeout_seconds = 2;
    state.config.connect_timeout_seconds = 2;
    state.out = &out;
    state.err = &err;
}

void log_in(AppState& state, routersim::Simulator& sim)
{
    log_in(state.router, router_io(state), sim);
}
