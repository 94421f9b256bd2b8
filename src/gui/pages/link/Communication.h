#pragma once
// The "Communication" page (template 106): shows the program's serial link
// (the port list, the communication log) and runs the target operations
// (save and load sets in the target's RAM, software update, version
// information) through it. The link itself belongs to the view; the page only
// shows it and drives it.
//
// Exchanges never run on the GUI thread. A button starts its operation on a
// worker thread and disables the target-operation buttons until it ends; the
// result (version fields, the loaded set, message boxes) is applied on the
// GUI thread afterwards. Buttons whose action the present live mode refuses
// are disabled while it lasts.
#include "comm/BlockProtocol.h"
#include "comm/TargetOperations.h"
#include "link/Link.h"
#include "pages/link/TargetTask.h"
#include "ui/FileFilters.h"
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

class CCommunication : public CTabDialog {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 106;

    CCommunication(sonalis::CSonalisApp& app, std::shared_ptr<CLink> link, QWidget* parent = nullptr);
    ~CCommunication() override;

    void OnInitDialog() override;

    CLink& link() const { return *link_; }

    // ---- button handlers (GUI thread) ----------------------------------------------
    void OnSaveSet(std::uint8_t slot);
    void OnLoadSet(std::uint8_t slot);
    void OnSelectImageFile();
    void OnFlashFile();
    void OnUpdateVersion();
    void OnClearLog();
    void OnRefreshPorts();
    void OnPortSelected(int index);

    // True while a target operation started from a button runs.
    bool OperationRunning() const { return task_.Busy(); }
    // Enables the buttons as the running operation and live mode allow (`live`: live mode on).
    void ShowLiveMode(bool live);

signals:
    // A target operation started from a button has ended and its result is shown.
    void operationFinished();

private:
    // Starts `work` off the GUI thread with the operation buttons disabled;
    // `done` runs on the GUI thread once it has ended.
    bool RunOperation(std::function<void()> work, std::function<void()> done);
    void EnableButtons();
    // Shows a target operation's message, if it has one.
    void ShowResult(const sonalis::TargetResult& result);
    void AppendLine(const QString& line);
    void ShowFlashProgress(std::size_t framesSent, std::size_t framesTotal);
    // "Flash done" or "Flash failed ..." in the log and the main window's status bar.
    void ReportFlashEnd(const sonalis::TargetResult& result, int bytes);
    void SkinButton(int id, int drawMode);
    // The combo box shows the link's ports and its selection.
    void ShowPorts();

    sonalis::CSonalisApp& app_;
    std::shared_ptr<CLink> link_;
    bool live_ = false;

    QListWidget* log_ = nullptr;
    QComboBox* portList_ = nullptr;
    CReadOnlyEdit* pathEdit_ = nullptr;
    CReadOnlyEdit* hardwareEdit_ = nullptr;
    CReadOnlyEdit* softwareEdit_ = nullptr;
    QProgressBar* progress_ = nullptr;
    std::vector<QWidget*> saveButtons_;
    std::vector<QWidget*> loadButtons_;
    std::vector<QWidget*> otherButtons_; // "Update"
    QWidget* flashButton_ = nullptr;

    CTargetTask task_;
};

// The rows of the program's page table: "Clip Detection" and "Communication"; the
// communication page shows `portDescriptions` after the ports' paths.
PageEntry ClipDetectPageEntry();
PageEntry CommunicationPageEntry(const QHash<QString, QString>& portDescriptions = {});
// The flash question: file name, size and what flashing does.
QString FlashQuestion(const QString& path, qint64 size);
// The tooltip of "Flash File" while no image is chosen.
inline constexpr const char* kFlashNeedsImageTip = "Choose a software image with \"Select Image File\" first";
