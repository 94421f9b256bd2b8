#pragma once
// The program's six tabs in order: one row per page, the only place that names them all.
#include "ui/TabDialog.h"

#include <QHash>
#include <QString>

// `portDescriptions` name special ports in the communication page's list (the emulated amplifier's).
PageTable ProgramPages(const QHash<QString, QString>& portDescriptions = {});
