#pragma once
// The program's six tabs in order: one row per page, the only place that names them all.
#include "ui/TabDialog.h"

PageTable ProgramPages();
