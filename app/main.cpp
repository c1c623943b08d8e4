/*
 * Sets up the Qt application, its names and German translations, then runs Kivaro on a fresh
 * AppState.
 */
#include "app/app_state.h"
#include "app/startup.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // Both names go into the folder that log_file_path() gets from Qt, so they are set before
    // anything is logged.
    QApplication::setApplicationName(QStringLiteral("Kivaro"));
    QApplication::setOrganizationName(QStringLiteral("Kivaro"));
    install_german_translations(application);
    AppState state;
    return run_kivaro(state);
}
