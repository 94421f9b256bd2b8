#include "pages/output/OutputPages.h"

#include "pages/output/AudioRouter.h"
#include "pages/output/OutputEQ.h"
#include "pages/output/OutputGroup.h"
#include "pages/output/OutputLayouts.h"

// Layout only until each page is built on it.
PageEntry AudioRouterPageEntry() {
    return {"Channel Config", &AudioRouterLayout, [](const PageContext& context) -> CTabDialog* {
                return new CAudioRouter(context.app, context.services, context.parent);
            }};
}

PageEntry OutputEQPageEntry() {
    return {"Equalizing Output", &OutputEQLayout, [](const PageContext& context) -> CTabDialog* {
                auto* page = new COutputEQ(context.app, context.parent);
                // The routing page names each channel's source in the page's rows.
                context.services.routingLabels = page;
                return page;
            }};
}

PageEntry OutputGroupPageEntry() {
    return {"Output Group", &OutputGroupLayout, [](const PageContext& context) -> CTabDialog* {
                auto* page = new COutputGroup(context.app, context.parent);
                // The time alignment keeps its distances per settings file.
                page->SetFileNameSource([&services = context.services] {
                    return services.host != nullptr ? services.host->CurrentFileName() : QString();
                });
                return page;
            }};
}
