#pragma once
// The "Clip Detection" page (template 180): while the user has switched it
// on, a poller thread asks the target for its clip status once a second (and
// sleeps without a wake-up while it is off), and
// the page lights a red or green indicator for every stage and channel and
// for each of the two amplifiers. The page holds no set data.
#include "comm/BlockProtocol.h"
#include "comm/TargetOperations.h"
#include "ui/TabDialog.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class CLink;

namespace ClipId {
inline constexpr int OnOff = 1369;
inline constexpr int StateText = 1379;
inline constexpr int Amplifier1Green = 1377;
inline constexpr int Amplifier1Red = 1376;
inline constexpr int Amplifier2Green = 1378;
inline constexpr int Amplifier2Red = 1375;
} // namespace ClipId

// The page's layout (template 180).
const PageTemplate& ClipDetectLayout();

inline constexpr const char* kClipOnText = "Clip Detection is ON";
inline constexpr const char* kClipOffText = "Clip Detection is OFF";

// One indicator: a green and a red bitmap static at the same place.
struct ClipIndicator {
    int greenId;
    int redId;
};

// The stage columns in the order of the status answer: caption, and the green and red
// static of row 1 (the rows below count on by one). Layout and page both take them from here.
struct ClipStageColumn {
    const char* caption;
    ClipIndicator first;
};
inline constexpr ClipStageColumn kClipStages[] = {
    {"ADC", {1392, 1386}},
    {"Input EQ", {1398, 1380}},
    {"Signal Processing", {1412, 1404}},
    {"Output EQ", {1428, 1420}},
};
// Row labels of the two input stages and of the two channel stages.
inline constexpr const char* kClipInputRows[] = {"Vorne Links",   "Vorne Rechts",  "Hinten Links",
                                                 "Hinten Rechts", "Line-In Links", "Line-In Rechts"};
inline constexpr const char* kClipChannelRows[] = {"Kanal 1", "Kanal 2", "Kanal 3", "Kanal 4",
                                                   "Kanal 5", "Kanal 6", "Kanal 7", "Kanal 8"};

class CClipDetectDlg : public CTabDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 180;

    // Stages in the order of the status answer.
    enum Stage { Adc = 0, InputEq = 1, SignalProcessing = 2, OutputEq = 3 };
    static constexpr int kStageCount = 4;
    static constexpr int kInputRows = 6;   // "Vorne Links" ... "Line-In Rechts"
    static constexpr int kChannelRows = 8; // "Kanal 1" ... "Kanal 8"

    // The poller starts at once and asks nothing until detection is switched
    // on and an endpoint is known. `services` (may be null) hands in the
    // program's link once the pages exist.
    explicit CClipDetectDlg(QWidget* parent = nullptr, const PageServices* services = nullptr);
    ~CClipDetectDlg() override;

    // Every indicator green; the program's link becomes the endpoint.
    void OnInitDialog() override;

    // The exchanges' endpoint (the program's link). Any thread may poll through it.
    void SetEndpoint(sonalis::ITransferEndpoint* endpoint) { endpoint_ = endpoint; }
    // Pause between polls; the target is asked once a second.
    void SetPollInterval(std::chrono::milliseconds interval);

    // "On/Off".
    void OnOnOff();

    // Shows the 34 status bytes (GUI thread).
    void ShowClipStatus(const sonalis::ClipStatus& status);

    // The indicator of row `row` (0-based, in page order) of a stage column.
    static ClipIndicator StageIndicator(Stage stage, int row);
    static ClipIndicator AmplifierIndicator(int amplifier); // 0 or 1
    // The "Kanal" row (0-based) in which output record `record` is shown.
    static int RowOfRecord(int record);
    // True when the indicator shows red.
    bool IsClipping(const ClipIndicator& indicator) const;

signals:
    // A status answer has been shown.
    void statusShown();

private:
    void SetIndicator(const ClipIndicator& indicator, bool clipping);
    void PollLoop();

    const PageServices* services_;
    std::shared_ptr<CLink> link_; // kept while the poller may use it
    std::atomic<bool> clipDetectionOn_{false};
    std::atomic<sonalis::ITransferEndpoint*> endpoint_{nullptr};

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::chrono::milliseconds interval_{1000};
    std::thread poller_;
};
