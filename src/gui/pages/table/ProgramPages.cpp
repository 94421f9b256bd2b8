#include "pages/table/ProgramPages.h"

#include "pages/input/InputEQ.h"
#include "pages/link/Communication.h"
#include "pages/output/OutputPages.h"

namespace {
// The row with what the plot window shows while its tab is selected.
PageEntry WithPlot(PageEntry entry, PlotKind kind, const char* title) {
    entry.plotKind = kind;
    entry.plotTitle = title;
    return entry;
}
} // namespace

PageTable ProgramPages(const QHash<QString, QString>& portDescriptions) {
    // Rows without a plot kind show no curve; the plot's title names their tab.
    return {WithPlot(InputPageEntry(), PlotKind::InputChain, "InputEQ Graph"),
            AudioRouterPageEntry(),
            WithPlot(OutputEQPageEntry(), PlotKind::OutputChannels, "OutputEQ Graph"),
            OutputGroupPageEntry(),
            ClipDetectPageEntry(),
            CommunicationPageEntry(portDescriptions)};
}
