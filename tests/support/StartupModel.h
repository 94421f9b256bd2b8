#pragma once
// A model as the program holds it once every page has started: the start-up
// sets (what `sonalis-cli new` writes) and the block packed from the current
// one. Tests that host a single page start from it, so the other pages' parts
// of set and block are what the program would have there.
#include "app/Defaults.h"
#include "app/SonalisApp.h"

inline void LoadStartupModel(sonalis::CSonalisApp& app) {
    app.InstallStartupSets();
    app.ClearChanged();
}
