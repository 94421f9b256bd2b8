#pragma once
// A test installs a state the way the program does: the set or block is copied,
// changed and handed back through the model's whole-set and received-block
// operations (undo, files and a load from the amplifier use the same ones).
// The coefficient stores follow from these: the output stores from the block
// (InstallBlock, RebuildBlockFromSet), the input stores from the current set
// (ShowInputCurve); the model has no other way to write them.
#include "app/SonalisApp.h"

template <typename F> void ChangeSet(sonalis::CSonalisApp& app, int set, F&& change) {
    sonalis::ParameterSet copy = app.set(set);
    change(copy);
    app.ReplaceSet(set, copy);
}

template <typename F> void ChangeCurrentSet(sonalis::CSonalisApp& app, F&& change) {
    ChangeSet(app, app.currentSet(), std::forward<F>(change));
}

// The block as if the amplifier had sent it (the coefficient stores follow it).
template <typename F> void ChangeBlock(sonalis::CSonalisApp& app, F&& change) {
    sonalis::TargetBlock copy = app.block();
    change(copy);
    app.InstallBlock(copy);
}
