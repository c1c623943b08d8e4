#include "settings/data_folder.h"

#include "settings/settings_db.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

QString user_data_folder()
{
    // The organisation's folder, above the application's one that holds the
    // log and the password key.
    const QString application_folder =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QFileInfo(application_folder).path();
}

namespace {

bool is_writable(const QDir& folder)
{
    QTemporaryFile probe(folder.filePath(QStringLiteral("kivaro-probe-XXXXXX")));
    return probe.open();
}

bool holds_database(const QDir& folder)
{
    return QFileInfo(folder.filePath(database_file_name)).isFile();
}

QString folder_for_menu_start(const QString& data_folder)
{
    const QDir home = QDir::home();
    if (!holds_database(QDir(data_folder)) && holds_database(home))
        return home.path();
    return data_folder;
}

} // namespace

void choose_data_folder(const QStringList& arguments)
{
    const QDir current = QDir::current();
    const bool from_menu = arguments.contains(desktop_entry_argument);
    const bool program_folder = current == QDir(QCoreApplication::applicationDirPath());
    if (!from_menu && !program_folder && is_writable(current))
        return;
    const QString data_folder = user_data_folder();
    // Without the folder Kivaro stays where it is; the settings database
    // then reports what it cannot do there.
    if (!QDir().mkpath(data_folder))
        return;
    QDir::setCurrent(from_menu ? folder_for_menu_start(data_folder) : data_folder);
}
