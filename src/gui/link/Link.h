#pragma once
// The serial link of the program, owned by the view and handed to the pages
// through their services (widgets never own the device): the selected port
// and the list it is chosen from, the port the exchanges run on, their
// timings, the log fan-out, the notices and the live-update worker. The
// "Communication" page shows and drives it; the clip page polls through it.
//
// The selection is the user's: a device that leaves stays selected and is
// shown as gone, nothing is sent to any other port meanwhile, and the device
// is in use again as soon as it is back.
#include "comm/BlockProtocol.h"
#include "comm/LiveWorker.h"
#include "link/InterruptibleSerial.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sonalis {
class CSonalisApp;
}
class QFileSystemWatcher;
class QTimer;

// Lines the communication log keeps: a whole 512 KiB flash (about 1600) and what led to it;
// each line costs the list about 1 KB.
inline constexpr int kMaxLogLines = 2000;

class CLink : public QObject, public sonalis::ITransferEndpoint {
    Q_OBJECT

public:
    // Serial devices of the machine, by device path.
    using PortLister = std::function<std::vector<std::string>()>;

    enum class NoticeLevel { Warning, Error };
    // Shows a notice and returns once the user has read it (GUI thread).
    using NoticeSink = std::function<void(NoticeLevel level, const QString& text)>;

    // One row of the port list.
    struct PortChoice {
        QString path;  // the device used
        QString label; // as the list shows it: "/dev/pts/3 (emulated amplifier)", "/dev/ttyUSB1 (gone)"
        bool present = true;
    };

    // `extraPorts` (named on the command line, the emulated amplifier's) join the
    // detected ones, and the first of them is selected; without any, the first
    // port of the list. `lister` defaults to the machine's ports, which are then
    // followed as devices come and go.
    explicit CLink(sonalis::CSonalisApp& app, QStringList extraPorts = {}, PortLister lister = {},
                   QObject* parent = nullptr);
    ~CLink() override;

    // ---- transfer endpoint (any thread) ------------------------------------------
    std::string PortName() const override;
    sonalis::CSerial& Port() override { return port_; }
    void AddLogLine(sonalis::LogKind kind, const std::string& text) override;
    void ShowCannotOpenPort() override;
    void LogCannotOpenPort() override;
    sonalis::TransferTimings Timings() const override;

    // Pauses of the exchanges; tests shorten the protocol's fixed sleeps.
    void SetTimings(const sonalis::TransferTimings& timings);
    // Ends every exchange under way and refuses new ones (the program is closing).
    void AbortTransfers();

    // ---- log and notices ----------------------------------------------------------
    // Lines of a hidden kind reach the log as empty lines.
    void SetLogShown(sonalis::LogKind kind, bool shown);
    // The lines written while no page showed the log (the newest kMaxLogLines), oldest first:
    // the page built to show the log takes them, and from then on the link keeps none.
    QStringList TakeUnshownLines();
    void SetNoticeSink(NoticeSink sink) { noticeSink_ = std::move(sink); }
    // Notices answer a button the user pressed (a port that cannot be opened) or
    // the start (no worker thread); background trouble is state, not a notice.
    enum class NoticeKind { Port, Worker };
    // Logs `text` as an ERR line and shows it, unless a notice of its kind is
    // already queued or open; never two boxes at once. Any thread.
    void PostNotice(NoticeKind kind, NoticeLevel level, std::string_view text);

    // ---- live mode ------------------------------------------------------------------
    // False while a set sent in live mode is not confirmed by the amplifier.
    bool LiveConfirmed() const { return liveConfirmed_; }
    // What keeps it from being confirmed ("Amplifier not reachable on /dev/ttyUSB0: the
    // adapter is unplugged", "Target received wrong set"); empty while nothing does (GUI thread).
    const QString& liveTrouble() const { return liveTrouble_; }
    // The view switched live mode; the pages enable their buttons by it (GUI thread).
    void TellLiveMode(bool on) { emit liveModeChanged(on); }
    // A new worker with other pauses (tests shorten the retry pauses); GUI thread, live mode off.
    void StartLiveWorker(const sonalis::CLiveWorker::Options& options);

    // ---- port list (GUI thread) --------------------------------------------------------
    const std::vector<PortChoice>& ports() const { return ports_; }
    // Index of the selected port in ports(); -1 when none is selected.
    int selectedIndex() const;
    // The user's choice; a path not in the list is ignored.
    void SelectPort(const QString& path);
    // Reads the devices again; the selection stays (a first port is selected when there was none).
    void RefreshPorts();
    // Takes in a device change; an unchanged list is left alone.
    void FollowPorts();
    void SetExtraPorts(const QStringList& ports);
    void SetPortLister(PortLister lister);
    // Text shown after a port's path, e.g. "emulated amplifier".
    void SetPortDescriptions(QHash<QString, QString> descriptions);
    // Directories whose entries change when a serial device comes or goes. The list
    // follows them within about a second and costs nothing while they stay unchanged.
    void WatchPortDirectories(const QStringList& directories);

signals:
    // A log line, in the order written (GUI thread).
    void lineAdded(const QString& line);
    void portsChanged();
    void liveConfirmedChanged(bool confirmed);
    // Link trouble of live mode is state, shown where live mode is shown, never a box.
    void liveTroubleChanged(const QString& trouble);
    void liveModeChanged(bool on);

private:
    // A line out to the log (GUI thread).
    void Deliver(const QString& line);
    QStringList DetectedPorts() const;
    // Rebuilds the rows from `present` and the selection; true when they changed.
    bool SetPorts(const QStringList& present);
    void OnPortDirectoryChanged();
    // Shows the notices that wait, one box after the other (GUI thread).
    void ShowWaitingNotices();
    // The notice for an Open that failed on the selected port.
    std::string OpenFailure() const;

    sonalis::CSonalisApp& app_;
    CInterruptibleSerial port_;
    mutable std::mutex mutex_; // port name, its state and timings, read by exchange threads
    std::string portName_;
    bool portGone_ = false; // the selected device was there and has left
    sonalis::TransferTimings timings_{};

    QStringList extraPorts_;
    PortLister lister_;
    QHash<QString, QString> descriptions_;
    QStringList present_;
    QSet<QString> seen_;              // devices present at some time: those that leave are "gone"
    mutable QSet<QString> namedSeen_; // ports named on the command line whose device existed
    QString selected_;
    std::vector<PortChoice> ports_;
    QFileSystemWatcher* watcher_ = nullptr;
    QTimer* rescan_ = nullptr;
    bool recheck_ = false; // a change came in since the last look: look once more

    std::array<std::atomic<bool>, 4> shown_{}; // by log kind (TX, RX, ST, ERR)
    std::atomic<int> pendingLines_{0};         // posted, not yet out; a GUI-thread line queues behind them
    std::deque<QString> unshownLines_;         // GUI thread; until a page takes them
    bool linesTaken_ = false;
    std::array<std::atomic<bool>, 2> noticeOpen_{}; // by kind: queued or open
    struct WaitingNotice {
        NoticeKind kind;
        NoticeLevel level;
        QString text;
    };
    std::deque<WaitingNotice> waitingNotices_; // GUI thread
    bool noticeBoxOpen_ = false;
    NoticeSink noticeSink_;
    std::atomic<bool> liveConfirmed_{true};
    QString liveTrouble_; // GUI thread
    void SetLiveTrouble(const QString& trouble);

    std::unique_ptr<sonalis::CLiveWorker> liveWorker_;
};
