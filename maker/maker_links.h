#pragma once

#include <QString>

struct AppState;

// "Info", "Update": fetches the maker's update feed and, when it offers a
// newer version, offers to open the download page.
void update_check(AppState& state);
// "Info", "Version": shows the program's version.
void info_version(AppState& state);
// "Info", "Homepage": offers to open the maker's homepage.
void info_homepage(AppState& state);
// The support button: offers to open the shop page that supports the maker.
void amazon(AppState& state);
