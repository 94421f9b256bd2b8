#pragma once
// "Equalizing Output" (template 103): the channel list, the eight parametric
// filters, both crossovers, volume and phase, the (hidden) channel delay and
// the limiter of the selected output channels. Every value control is a row
// of the page's binding table; what is left here is the page's own: channel
// selection and the multi-channel mode, the limiter's level coupling,
// "Disable All Filters", "Reset Channel", the import and export of filter
// text files and the routing-source labels.
//
// Loading a channel only shows it; every stored value comes from the user's
// edits or from a rebuild of the block that writes the set as it is.
#include "app/SonalisApp.h"
#include "pages/output/AutoEqDialog.h"
#include "pages/output/MeasureDialog.h"
#include "pages/output/OutputEQIds.h"
#include "ui/BindingPage.h"

#include <QPointer>

#include <cstdint>

class COutputEQ : public CBindingPage, public IRoutingLabels {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 103;

    explicit COutputEQ(sonalis::CSonalisApp& app, QWidget* parent = nullptr);

    void OnInitDialog() override;
    // Rebuilds every output record of the block from the current set, then shows the picked channel.
    void RefreshFromSet() override;
    // Makes `set` the current set and does the same.
    void ShowSet(int set) override;

    // The selection from the row buttons; in single-channel mode the picked channel is loaded.
    void UpdateSelection();
    // Shows record `record` of the current set in every control; stores nothing.
    void RefreshChannel(int record);
    // Every channel value of `record` (the rows marked per channel: the limiter stays) stored,
    // exactly as the set holds it, to all selected channels.
    void ApplyPageToSelection(int record);

    void SetRoutingLabel(int record, const QString& source) override;

    // Where filter `filter` of the shown channel plays, as the tooltip of its frequency controls
    // says: empty where it plays as stored (the bilinear equaliser), "plays at 1122 Hz" for the
    // matched-z and mixed designs of service mode, which are worked out for 44.1 kHz.
    QString FilterPlayedText(int filter) const;

    bool multiChannel() const;
    // The record the controls show.
    int shownRecord() const { return shownRecord_; }
    // "Auto EQ..." while it is open (for the tests).
    CAutoEqDialog* autoEqDialog() const { return autoEq_; }
    CMeasureDialog* measureDialog() const { return measure_; }

    // List entry of the channel last picked with a radio button.
    std::uint8_t currentChannel = 0;
    // "Disable All Filters" toggled on.
    bool allFiltersOff = false;

private:
    void OnRadio(int entry);
    void OnCheck(int entry);
    void OnAssignMultiple();
    void OnDisableAll();
    void OnReset();
    // "Import Filters...": a measurement program's filter file into every selected channel, as one step.
    void OnImportFilters();
    // "Export Filters...": the shown channel's eight filters to a filter file.
    void OnExportFilters();
    // "Auto EQ...": the shown channel's measurement and the fit of its filters to it (one step).
    void OnAutoEq();
    void OnMeasure();
    // Limiter levels: deactivate at or below activate.
    void WriteActivate(std::int32_t tenths);
    void WriteDeactivate(std::int32_t tenths);
    void WriteCrossover(int crossover);
    void ShowDelayCentimetres();
    int ListEntryOf(int record) const;

    // The view the page sits in (none for a page built alone).
    IPageHost* Host() const { return services() != nullptr ? services()->host : nullptr; }
    int shownRecord_ = 7; // record of list entry 0
    QPointer<CAutoEqDialog> autoEq_;
    QPointer<CMeasureDialog> measure_;
};
