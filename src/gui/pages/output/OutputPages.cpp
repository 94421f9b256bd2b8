#include "pages/output/OutputPages.h"

#include "pages/output/AudioRouter.h"
#include "pages/output/OutputGroup.h"
#include "pages/output/OutputLayouts.h"

// Layout only until each page is built on it.
PageEntry AudioRouterPageEntry() {
    return {"Channel Config", &AudioRouterLayout, [](const PageContext& context) -> CTabDialog* {
                return new CAudioRouter(context.app, context.services, context.parent);
            }};
}

PageEntry OutputEQPageEntry() {
    return {"Equalizing Output", &OutputEQLayout, {}};
}

PageEntry OutputGroupPageEntry() {
    return {"Output Group", &OutputGroupLayout, [](const PageContext& context) -> CTabDialog* {
                return new COutputGroup(context.app, context.parent);
            }};
}
