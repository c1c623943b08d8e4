#pragma once

#include <QString>

struct AppState;

// Fills "Vorlage" from the router's template list; skipped once start-up
// has spent its time for router requests, which has been reported then.
void templatelist(AppState& state);

// Fills "Vorlage" anew once the whole list has arrived; a list that fails
// leaves the menu as it was.
void refill_templatelist(AppState& state);

// After a refresh of the device list: the templates and routines anew, unless
// an operation is waiting for the router.
void refresh_router_lists(AppState& state);

// Applies one template on the router.
void givenametemplate(AppState& state, const QString& name, const QString& ain);
