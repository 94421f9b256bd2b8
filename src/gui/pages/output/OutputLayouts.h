#pragma once
// Layouts of the three output pages ("Channel Config", "Equalizing Output",
// "Output Group"), owned by the output page library.
#include "ui/PageTemplate.h"

const PageTemplate& AudioRouterLayout(); // template 108
const PageTemplate& OutputEQLayout();    // template 103
const PageTemplate& OutputGroupLayout(); // template 179
