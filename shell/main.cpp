#include "app/app_state.h"
#include "settings/data_folder.h"
#include "shell/startup.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    set_application_identity();
    choose_data_folder(QCoreApplication::arguments());
    install_german_translations(application);
    AppState state;
    return run_kivaro(state);
}
