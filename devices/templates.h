#pragma once

#include <QString>

struct AppState;

// Fills "Vorlage" from the router's template list.
void templatelist(AppState& state);

// Applies one template on the router.
void givenametemplate(AppState& state, const QString& name, const QString& ain);
