#include "pages/table/ProgramPages.h"

#include "link/Communication.h"
#include "pages/input/InputEQ.h"
#include "pages/output/OutputPages.h"

PageTable ProgramPages(const QHash<QString, QString>& portDescriptions) {
    return {InputPageEntry(),       AudioRouterPageEntry(), OutputEQPageEntry(),
            OutputGroupPageEntry(), ClipDetectPageEntry(),  CommunicationPageEntry(portDescriptions)};
}
