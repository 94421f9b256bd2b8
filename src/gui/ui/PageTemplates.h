#pragma once
// The layouts of the shell itself: the main form and the plot window. Each
// page's layout lives with its page.
#include "ui/PageTemplate.h"

namespace templates {

const PageTemplate& Template101(); // main form view
const PageTemplate& Template178(); // plot window

} // namespace templates
