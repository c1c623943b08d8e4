#pragma once

// Qt's own accessible menu entries give assistive technology a name but no
// description. Entries of a ColoredMenu get an interface that also reports
// the description kept on their action (entry_description_property).
void install_menu_entry_accessibility();
