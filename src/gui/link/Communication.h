#pragma once
// The "Communication" page (template 106): the COM port, the communication
// log and the buttons of the target operations (save and load sets in the
// target's RAM, software update, version information). It is the transfer
// endpoint of every exchange in the program: its own buttons, the live-update
// worker it owns and the clip-detection poller all run through its port, port
// name and log.
//
// Exchanges never run on the GUI thread. A button starts its operation on a
// worker thread and disables the target-operation buttons until it ends; the
// result (version fields, the loaded set, message boxes) is applied on the
// GUI thread afterwards. Log lines and notices from any thread reach the
// widgets as queued calls, in order, and never make the exchange wait.
#include "comm/LiveWorker.h"
#include "comm/BlockProtocol.h"
#include "link/InterruptibleSerial.h"
#include "comm/TargetOperations.h"
#include "link/TargetTask.h"
#include "ui/Prompt.h"
#include "ui/TabDialog.h"

#include <QHash>
#include <QStringList>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CReadOnlyEdit;
class CxSkinButton;
class QComboBox;
class QFileSystemWatcher;
class QTimer;
class QListWidget;
class QProgressBar;

namespace CommId {
inline constexpr int SaveSet1 = 1089; // to 1093 "Set 5"
inline constexpr int SaveDefault = 1094;
inline constexpr int LoadSet1 = 1095; // to 1099 "Set 5"
inline constexpr int LoadDefault = 1100;
inline constexpr int FlashFile = 1088;
inline constexpr int SelectImage = 1238;
inline constexpr int ImagePath = 1239;
inline constexpr int FlashProgress = 1240;
inline constexpr int Log = 1246;
inline constexpr int ClearLog = 1248;
inline constexpr int ShowStatus = 1249;
inline constexpr int ShowError = 1250;
inline constexpr int ShowTx = 1251;
inline constexpr int ShowRx = 1252;
inline constexpr int PortList = 1253;
inline constexpr int Refresh = 1258;
inline constexpr int Update = 1259;
inline constexpr int HardwareVersion = 1079;
inline constexpr int SoftwareVersion = 1046;
} // namespace CommId

// The page's layout (template 106).
const PageTemplate& CommunicationLayout();
// Lines the communication log keeps: a whole 512 KiB flash (about 1600) and what led to it;
// each line costs the list about 1 KB.
inline constexpr int kMaxLogLines = 2000;
inline constexpr const char* kImageFileFilter = "Aurivox Software Image File (*.bin)|*.bin||";

class CCommunication : public CTabDialog, public sonalis::ITransferEndpoint {
    Q_OBJECT

public:
    // Serial devices of the machine, by device path.
    using PortLister = std::function<std::vector<std::string>()>;

    // `extraPorts` (named on the command line, the emulated amplifier's) join the
    // detected ones; a view hands in its own. `lister` defaults to the machine's ports.
    CCommunication(sonalis::CSonalisApp& app, QWidget* parent = nullptr, QStringList extraPorts = {},
                   PortLister lister = {});
    ~CCommunication() override;

    void OnInitDialog() override;

    // ---- transfer endpoint (any thread) ------------------------------------------
    std::string PortName() const override;
    sonalis::CSerial& Port() override { return port_; }
    void AddLogLine(sonalis::LogKind kind, const std::string& text) override;
    void ShowCannotOpenPort() override;
    sonalis::TransferTimings Timings() const override;

    // Pauses of the exchanges; tests shorten the protocol's fixed sleeps.
    void SetTimings(const sonalis::TransferTimings& timings);
    // Ends every exchange under way and refuses new ones (the program is closing).
    void AbortTransfers();

    // ---- button handlers (GUI thread) ----------------------------------------------
    void OnSaveSet(std::uint8_t slot);
    void OnLoadSet(std::uint8_t slot);
    void OnSelectImageFile();
    void OnFlashFile();
    void OnUpdateVersion();
    void OnClearLog();
    void OnRefreshPorts();
    void OnPortSelected(int index);

    // Rebuilds the port list: detected and extra ports, sorted as text, first selected.
    void BuildPortList();
    void SetExtraPorts(const QStringList& ports) { extraPorts_ = ports; }
    // Text shown after a port's path in the list, e.g. "emulated amplifier" for
    // "/dev/pts/3 (emulated amplifier)"; the port used is still the bare path.
    void SetPortDescriptions(QHash<QString, QString> descriptions) { portDescriptions_ = std::move(descriptions); }

    // Directories whose entries change when a serial device comes or goes. The list
    // follows them (see FollowPorts) within about a second and costs nothing while
    // they stay unchanged. A page with the machine's lister watches /dev and
    // /sys/class/tty; one given its own lister watches what its owner names here.
    void WatchPortDirectories(const QStringList& directories);
    // Takes in a device change: the list shows the ports present now and keeps the
    // selected port while it is among them; an unchanged list is left alone.
    void FollowPorts();

    // True while a target operation started from a button runs.
    bool OperationRunning() const { return task_.Busy(); }

signals:
    // A target operation started from a button has ended and its result is shown.
    void operationFinished();

private:
    // Starts `work` off the GUI thread with the operation buttons disabled;
    // `done` runs on the GUI thread once it has ended.
    bool RunOperation(std::function<void()> work, std::function<void()> done);
    void SetOperationButtonsEnabled(bool enabled);
    // Shows a target operation's message, if it has one.
    void ShowResult(const sonalis::TargetResult& result);
    void AppendLine(const QString& line);
    void ShowFlashProgress(std::size_t framesSent, std::size_t framesTotal);
    // "Flash done" or "Flash failed ..." in the log and the main window's status bar.
    void ReportFlashEnd(const sonalis::TargetResult& result, int bytes);
    // Logs `text` as an ERR line and shows it, unless a box of its kind is already queued or open.
    void PostNotice(std::atomic<bool>& shown, IPrompt::Icon icon, std::string_view text);
    void SkinButton(int id, int drawMode);
    // Detected and extra ports by path, sorted as the combo box shows them.
    QStringList CurrentPorts() const;
    // Fills the combo box with `ports` and selects `keep` when listed, else the first.
    void FillPortList(const QStringList& ports, const QString& keep);
    void OnPortDirectoryChanged();

    sonalis::CSonalisApp& app_;
    CInterruptibleSerial port_;
    mutable std::mutex mutex_; // port name and timings, read by exchange threads
    std::string portName_;
    sonalis::TransferTimings timings_{};
    QStringList extraPorts_;
    PortLister lister_;
    QHash<QString, QString> portDescriptions_;
    QFileSystemWatcher* portWatcher_ = nullptr;
    QTimer* portRescan_ = nullptr;
    bool portRecheck_ = false; // a change came in since the last look: look once more

    // Filter state as the worker threads read it, indexed by log kind (TX, RX, ST, ERR).
    std::array<std::atomic<bool>, 4> filters_{};
    // Lines posted but not yet in the list; a GUI-thread line queues behind them.
    std::atomic<int> pendingLines_{0};
    // Set while a box of that kind is queued or open.
    std::atomic<bool> portNoticeShown_{false};
    std::atomic<bool> wrongSetNoticeShown_{false};
    std::atomic<bool> workerNoticeShown_{false};

    QListWidget* log_ = nullptr;
    QComboBox* portList_ = nullptr;
    CReadOnlyEdit* pathEdit_ = nullptr;
    CReadOnlyEdit* hardwareEdit_ = nullptr;
    CReadOnlyEdit* softwareEdit_ = nullptr;
    QProgressBar* progress_ = nullptr;
    std::vector<QWidget*> operationButtons_;

    CTargetTask task_;
    std::unique_ptr<sonalis::CLiveWorker> liveWorker_;
};

// The rows of the program's page table: "Clip Detection" and "Communication"; the
// communication page shows `portDescriptions` after the ports' paths.
PageEntry ClipDetectPageEntry();
PageEntry CommunicationPageEntry(const QHash<QString, QString>& portDescriptions = {});
