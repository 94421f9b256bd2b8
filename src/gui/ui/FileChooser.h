#pragma once
// Every file dialog of the program goes through these two, so each starts in the folder
// the user picked a file in last (kept in the profile beside the recent-file list) and
// the next one starts where this one ended.
#include "ui/Prompt.h"

#include <QString>

// The folder of the file chosen last in a file dialog (empty: none yet).
QString LastFileFolder();
void RememberFileFolder(const QString& file);
// Where a file dialog starts: the last folder, else the user's documents folder (else home).
QString StartFolder();

// A chooser for an existing file: starts in `dialog.directory` when given, else in the
// last folder; the folder of the chosen file is remembered. Empty when cancelled.
QString ChooseOpenFile(IPrompt::FileDialog dialog);
// A chooser for a file to write, offering `suggestedName` in the last folder unless
// `dialog.directory` names a place of its own.
QString ChooseSaveFile(IPrompt::FileDialog dialog, const QString& suggestedName = QString());

// `text` as a file name every file system takes: separators and control characters become
// spaces, runs of spaces one, no leading dot; `fallback` when nothing is left.
QString FileNameFrom(const QString& text, const QString& fallback);
