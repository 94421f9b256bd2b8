#pragma once
// One function per dialog template; each lives in its own source file so the
// engineer who owns a page owns its layout.
#include "ui/PageTemplate.h"

namespace templates {

const PageTemplate& Template101(); // main form view
const PageTemplate& Template103(); // "Equalizing Output"
const PageTemplate& Template105(); // "Equalizing Input"
const PageTemplate& Template106(); // "Communication"
const PageTemplate& Template108(); // "Channel Config"
const PageTemplate& Template178(); // plot window
const PageTemplate& Template179(); // "Output Group"
const PageTemplate& Template180(); // "Clip Detection"

} // namespace templates
