#pragma once

#include <QString>
#include <QStringList>

// The argument with which the desktop entry starts Kivaro: the menu starts
// programs in whatever folder it likes, so the user's data folder serves.
inline const QString desktop_entry_argument = QStringLiteral("--user-data");

// The user's own folder for Kivaro.db: %APPDATA%\Kivaro on Windows, as the
// installer's shortcuts use, ~/.local/share/Kivaro elsewhere.
QString user_data_folder();

// Kivaro.db lives in the working directory, which a start from a terminal or
// a shortcut keeps. A start in Kivaro's own program folder (a double click
// on kivaro.exe), in a folder Kivaro cannot write, or with
// desktop_entry_argument changes to user_data_folder() instead, making it
// when missing; a home folder that holds a Kivaro.db from before, with none
// in the data folder yet, keeps serving a start from the menu. Called once
// at start-up, after the application's name is set.
void choose_data_folder(const QStringList& arguments);
