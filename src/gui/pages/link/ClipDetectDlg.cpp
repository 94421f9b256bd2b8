#include "pages/link/ClipDetectDlg.h"

#include "comm/Endpoint.h"

#include "app/ParameterSet.h"
#include "link/GuiThread.h"
#include "link/Link.h"

#include <QAbstractButton>
#include <QLabel>
#include <iterator>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

static_assert(std::size(kClipStages) == CClipDetectDlg::kStageCount);
static_assert(std::size(kClipInputRows) == CClipDetectDlg::kInputRows);
static_assert(std::size(kClipChannelRows) == CClipDetectDlg::kChannelRows);
constexpr std::size_t kStageBytes = 8; // flags per stage in the answer
constexpr std::size_t kAmplifierByte = 32;

// The poller only waits on the line; it yields to everything else.
void LowerThreadPriority() {
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 19);
}

} // namespace

CClipDetectDlg::CClipDetectDlg(QWidget* parent, const PageServices* services)
    : CTabDialog(ClipDetectLayout(), parent, DialogKeys::Default), services_(services) {
    connect(control<QAbstractButton>(ClipId::OnOff), &QAbstractButton::clicked, this, [this] { OnOnOff(); });
    poller_ = std::thread([this] { PollLoop(); });
}

CClipDetectDlg::~CClipDetectDlg() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    poller_.join();
}

void CClipDetectDlg::OnInitDialog() {
    for (int stage = 0; stage < kStageCount; ++stage) {
        const int rows = stage < SignalProcessing ? kInputRows : kChannelRows;
        for (int row = 0; row < rows; ++row)
            SetIndicator(StageIndicator(static_cast<Stage>(stage), row), false);
    }
    SetIndicator(AmplifierIndicator(0), false);
    SetIndicator(AmplifierIndicator(1), false);
    if (services_ != nullptr && services_->link) {
        link_ = services_->link;
        SetEndpoint(link_.get());
    }
}

void CClipDetectDlg::SetPollInterval(std::chrono::milliseconds interval) {
    std::lock_guard<std::mutex> lock(mutex_);
    interval_ = interval;
}

void CClipDetectDlg::OnOnOff() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        clipDetectionOn_ = !clipDetectionOn_;
    }
    wake_.notify_all();
    // Switching off leaves every indicator as it was last set.
    control<QLabel>(ClipId::StateText)
        ->setText(QString::fromUtf8(clipDetectionOn_ ? kClipOnText : kClipOffText));
    update();
}

ClipIndicator CClipDetectDlg::StageIndicator(Stage stage, int row) {
    const ClipIndicator& first = kClipStages[stage].first;
    return {first.greenId + row, first.redId + row};
}

ClipIndicator CClipDetectDlg::AmplifierIndicator(int amplifier) {
    return amplifier == 0 ? ClipIndicator{ClipId::Amplifier1Green, ClipId::Amplifier1Red}
                          : ClipIndicator{ClipId::Amplifier2Green, ClipId::Amplifier2Red};
}

int CClipDetectDlg::RowOfRecord(int record) {
    // Row "Kanal n" shows the output channel labelled n, which is record channelToRecord[n - 1].
    for (int row = 0; row < kChannelRows; ++row)
        if (sonalis::channelToRecord[row] == record)
            return row;
    return -1;
}

void CClipDetectDlg::SetIndicator(const ClipIndicator& indicator, bool clipping) {
    control(indicator.redId)->setVisible(clipping);
    control(indicator.greenId)->setVisible(!clipping);
}

bool CClipDetectDlg::IsClipping(const ClipIndicator& indicator) const {
    return !control(indicator.redId)->isHidden() && control(indicator.greenId)->isHidden();
}

void CClipDetectDlg::ShowClipStatus(const sonalis::ClipStatus& status) {
    for (int stage = 0; stage < kStageCount; ++stage) {
        const bool channels = stage >= SignalProcessing;
        // The input columns have six rows; their flags 6 and 7 are not shown.
        const int count = channels ? kChannelRows : kInputRows;
        for (int c = 0; c < count; ++c) {
            const bool clipping =
                status[static_cast<std::size_t>(stage) * kStageBytes + static_cast<std::size_t>(c)] != 0;
            const int row = channels ? RowOfRecord(c) : c;
            SetIndicator(StageIndicator(static_cast<Stage>(stage), row), clipping);
        }
    }
    SetIndicator(AmplifierIndicator(0), status[kAmplifierByte] != 0);
    SetIndicator(AmplifierIndicator(1), status[kAmplifierByte + 1] != 0);
    emit statusShown();
}

void CClipDetectDlg::PollLoop() {
    LowerThreadPriority();
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
        sonalis::ITransferEndpoint* endpoint = endpoint_;
        if (clipDetectionOn_ && endpoint != nullptr) {
            lock.unlock();
            // A failed request changes nothing on the page; the log tells why. A
            // port that went away is no question for a user editing meanwhile.
            sonalis::CBackgroundEndpoint background(*endpoint, true);
            if (const std::optional<sonalis::ClipStatus> status = sonalis::RequestClipStatus(background))
                PostToGui(this, [this, flags = *status] {
                    // An answer that arrives after detection was switched off leaves the lights as they were.
                    if (clipDetectionOn_)
                        ShowClipStatus(flags);
                });
            lock.lock();
            if (stop_)
                break;
        }
        // Off, the poller sleeps until switched on; on, it asks once per interval.
        if (clipDetectionOn_)
            wake_.wait_for(lock, interval_, [this] { return stop_ || !clipDetectionOn_; });
        else
            wake_.wait(lock, [this] { return stop_ || clipDetectionOn_; });
    }
}
