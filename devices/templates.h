#pragma once

#include <QString>

struct AppState;

// Fills "Vorlage" from the router's template list; skipped once start-up
// has spent its time for router requests, which has been reported then.
void templatelist(AppState& state);

// Applies one template on the router.
void givenametemplate(AppState& state, const QString& name, const QString& ain);
