// Measured impulse responses on the "Equalizing Output" page: loaded in the
// auto EQ dialog (time zero stated or taken from the file), held as the
// channel's measurement, and shown in the real plot window as each ticked
// channel's acoustic response and their complex sum, which follow the
// channel's polarity at once.
#include "SyntheticImpulse.h"

#include "ScriptedPrompt.h"
#include "app/BlockBuilder.h"
#include "app/SonalisApp.h"
#include "pages/output/AutoEqDialog.h"
#include "pages/output/OutputEQ.h"
#include "pages/output/OutputEQIds.h"
#include "pages/table/ProgramPages.h"
#include "ui/MeasurementCurves.h"
#include "ui/PlotDlg.h"
#include "ui/Prompt.h"

#include "HostedPage.h"
#include "QtTestCase.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace sonalis;
using namespace sonalis::synthetic;
namespace id = OutputEQId;

namespace {

struct CommitRecorder : IEditHistory {
    std::vector<int> controls;
    void Committed(int controlId, const QString&) override { controls.push_back(controlId); }
};

double At(const PlotCurve& curve, double hz) {
    std::size_t best = 0;
    for (std::size_t k = 0; k < curve.hz.size(); ++k)
        if (std::fabs(std::log(curve.hz[k] / hz)) < std::fabs(std::log(curve.hz[best] / hz)))
            best = k;
    return curve.magnitudeDb[best];
}

int ChannelOf(int record) {
    for (int n = 1; n <= kOutputCount; ++n)
        if (channelToRecord[n - 1] == record)
            return n;
    return 0;
}

} // namespace

class ImpulsePageTest : public QObject, HostedPage<COutputEQ> {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<CPlotDlg> plot;
    std::unique_ptr<CMeasurementCurves> measurements;
    PageServices services;
    CommitRecorder history;
    int record = 0;

    const PlotCurve* curve(const QString& key) const { return plot->curves().Find(key); }

    QString write(const QString& name, const std::string& text) {
        const QString path = dir->filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(text.data(), static_cast<qint64>(text.size()));
        return path;
    }

    CAutoEqDialog* openDialog() {
        driver->click(id::AutoEq);
        return page->autoEqDialog();
    }

private slots:
    void init() {
        QVERIFY(startPage(true));
        dir = std::make_unique<QTemporaryDir>();
        plot = std::make_unique<CPlotDlg>();
        plot->SetModel(app.get());
        plot->SetPages(PlotsOf(ProgramPages()));
        measurements = std::make_unique<CMeasurementCurves>(*app, *plot);
        app->SetCurveSink(measurements.get());
        services.measurements = measurements.get();
        services.history = &history;
        page->SetServices(&services);
        plot->ShowPlot();
        plot->ShowForTab(2);
        record = page->shownRecord();
        history.controls.clear();
    }
    void cleanup() {
        if (page != nullptr)
            page->SetServices(nullptr);
        app->SetCurveSink(nullptr);
        measurements.reset();
        plot.reset();
        stopPage();
    }

    void loadedResponseIsTheMeasurementAndTheSumFollowsThePolarity() {
        const ParameterSet before = app->current();
        // A WAV of a full-range driver, 2 ms after the sample the user names as time zero.
        const auto x = DelayedPulse(4800, 240.0 + 96.0, 0.5);
        const auto wav = WavBytes(x, static_cast<int>(kImpulseRate), WavFormat::Int24);
        const QString path = write(QStringLiteral("left.wav"), std::string(wav.begin(), wav.end()));
        CAutoEqDialog* dialog = openDialog();
        QVERIFY(dialog != nullptr);
        dialog->timeZero()->setText(QStringLiteral("240"));
        {
            ScriptedPrompt prompt;
            prompt.path(path);
            QTest::mouseClick(dialog->loadImpulseButton(), Qt::LeftButton);
            QVERIFY(prompt.messages().empty());
        }
        QVERIFY2(dialog->measurementName()->text() ==
                     QStringLiteral("left.wav: arrives 2.000 ms, polarity +"),
                 qPrintable(dialog->measurementName()->text()));
        const CMeasurementCurves::HeldImpulse* held = measurements->impulse(record);
        QVERIFY(held != nullptr);
        QVERIFY(held->analysis.absoluteTime);
        QVERIFY(measurements->measurement(record) != nullptr);
        QVERIFY(curve(QStringLiteral("measurement")) != nullptr);
        // Loading is no edit of the set.
        QVERIFY(std::memcmp(&before, &app->current(), sizeof before) == 0);
        QVERIFY(history.controls.empty());
        dialog->reject();

        // A second channel with the same driver at the same time, ticked with the sum.
        const int other = channelToRecord[ChannelOf(record) == 1 ? 1 : 0];
        ImpulseResponse second;
        second.sampleRateHz = kImpulseRate;
        second.samples = x;
        second.timeZero = 240.0;
        QCOMPARE(QString::fromStdString(measurements->SetImpulse(other, "right.txt", second)), QString());
        plot->control<QCheckBox>(PlotId::Channel1 + ChannelOf(other) - 1)->setChecked(true);
        plot->control<QCheckBox>(PlotId::Sum)->setChecked(true);
        const QString mine = CMeasurementCurves::AcousticKey(ChannelOf(record));
        const QString theirs = CMeasurementCurves::AcousticKey(ChannelOf(other));
        const QString sum = QString::fromUtf8(CMeasurementCurves::kAcousticSumKey);
        for (const QString& key : {mine, theirs, sum})
            QVERIFY2(curve(key) != nullptr, qPrintable(key));
        // In phase, the two add to twice the one: 6 dB more.
        QVERIFY(std::fabs(At(*curve(sum), 1000) - At(*curve(mine), 1000) - 6.02) < 0.05);
        QVERIFY(!curve(mine)->phaseDeg.empty());

        // Inverting the shown channel on the page cancels the junction at once.
        driver->click(id::InvertPhase);
        QCOMPARE(int{app->current().outputs[record].invertPhase}, 1);
        QVERIFY2(At(*curve(sum), 1000) < At(*curve(mine), 1000) - 40.0,
                 qPrintable(QString::number(At(*curve(sum), 1000))));
        QVERIFY2(driver->blockDifferences().isEmpty(), qPrintable(driver->blockDifferences()));

        // Unticked, the other channel's acoustic curve and the sum leave.
        plot->control<QCheckBox>(PlotId::Channel1 + ChannelOf(other) - 1)->setChecked(false);
        QVERIFY(curve(theirs) == nullptr && curve(sum) == nullptr && curve(mine) != nullptr);
        // And they belong to the output tab.
        plot->ShowForTab(0);
        QVERIFY(curve(mine) == nullptr);
    }

    void refusalsChangeNothing() {
        CAutoEqDialog* dialog = openDialog();
        QVERIFY(dialog != nullptr);
        // A time zero that is no number is refused before any file is asked for.
        dialog->timeZero()->setText(QStringLiteral("12x"));
        {
            ScriptedPrompt prompt;
            QTest::mouseClick(dialog->loadImpulseButton(), Qt::LeftButton);
            QCOMPARE(prompt.messages().size(), std::size_t{1});
            QVERIFY(prompt.messages()[0].text.contains(QStringLiteral("\"12x\" is not a sample index")));
            QCOMPARE(prompt.requests().size(), std::size_t{1}); // no file chooser
        }
        // A broken export names its line; nothing is held.
        dialog->timeZero()->clear();
        const QString bad =
            write(QStringLiteral("bad.txt"), "1 // Peak value before normalisation\n* Data start\n");
        {
            ScriptedPrompt prompt;
            prompt.path(bad);
            QTest::mouseClick(dialog->loadImpulseButton(), Qt::LeftButton);
            QCOMPARE(prompt.messages().size(), std::size_t{1});
            QVERIFY2(prompt.messages()[0].text.contains(QStringLiteral("no \"Peak index\" line")),
                     qPrintable(prompt.messages()[0].text));
        }
        QVERIFY(measurements->impulse(record) == nullptr);
        QVERIFY(measurements->measurement(record) == nullptr);
        QCOMPARE(dialog->measurementName()->text(), QStringLiteral("No measurement"));
        dialog->reject();
    }
};

SONALIS_QTEST(ImpulsePageTest)

#include "tst_impulse.moc"
