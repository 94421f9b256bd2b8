// A channel's measurement on the "Equalizing Output" page: loaded in the auto
// EQ dialog, shown in the real plot window with the target and the predicted
// result, the prediction following a drag of a filter, the fit written
// through the model as one undo step. An impulse response loaded there is the
// channel's measurement too, and each ticked channel's acoustic response and
// their complex sum follow the channel's polarity at once.
#include "SyntheticImpulse.h"
#include "SyntheticRoom.h"

#include "ScriptedPrompt.h"
#include "app/BlockBuilder.h"
#include "app/SonalisApp.h"
#include "pages/output/OutputEQ.h"
#include "pages/table/ProgramPages.h"
#include "ui/MeasurementCurves.h"
#include "ui/PlotDlg.h"
#include "ui/Prompt.h"

#include "HostedPage.h"
#include "QtTestCase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdio>

using namespace sonalis;
namespace id = OutputEQId;

namespace {

struct CommitRecorder : IEditHistory {
    std::vector<int> controls;
    void Committed(int controlId, const QString&) override { controls.push_back(controlId); }
};

// Magnitude of `curve` at the point nearest `hz`.
double At(const PlotCurve& curve, double hz) {
    std::size_t best = 0;
    for (std::size_t k = 0; k < curve.hz.size(); ++k)
        if (std::fabs(std::log(curve.hz[k] / hz)) < std::fabs(std::log(curve.hz[best] / hz)))
            best = k;
    return curve.magnitudeDb[best];
}

// RMS of `curve` around its mean over [from, to].
double Spread(const PlotCurve& curve, double from, double to) {
    double sum = 0, sq = 0;
    int n = 0;
    for (std::size_t k = 0; k < curve.hz.size(); ++k)
        if (curve.hz[k] >= from && curve.hz[k] <= to) {
            sum += curve.magnitudeDb[k];
            sq += curve.magnitudeDb[k] * curve.magnitudeDb[k];
            ++n;
        }
    const double mean = sum / n;
    return std::sqrt(std::max(0.0, sq / n - mean * mean));
}

int ChannelOf(int record) {
    for (int n = 1; n <= kOutputCount; ++n)
        if (channelToRecord[n - 1] == record)
            return n;
    return 0;
}

} // namespace

class AutoEqPageTest : public QObject, HostedPage<COutputEQ> {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<CPlotDlg> plot;
    std::unique_ptr<CMeasurementCurves> measurements;
    PageServices services;
    CommitRecorder history;
    int record = 0;

    const PlotCurve* curve(const char* key) const { return plot->curves().Find(QString::fromUtf8(key)); }

    // A speaker measured through the channel as it plays: flat 80 dB with two room modes on the page's steps.
    QString writeMeasurement() {
        const std::vector<double> hz = synthetic::MeasurementPoints();
        const FilterParams room[] = {{kPeak, 0, 80, 4.0f, 3.0f, 0, {}}, {kPeak, 0, 200, -5.0f, 5.0f, 0, {}}};
        const Measurement m = synthetic::Measure(hz, std::vector<double>(hz.size(), 80.0), room, 2);
        const QString path = dir->filePath(QStringLiteral("front left.txt"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write("* Freq(Hz) SPL(dB) Phase(degrees)\r\n");
        char line[64];
        for (std::size_t k = 0; k < hz.size(); ++k) {
            std::snprintf(line, sizeof line, "%.3f %.4f 0\r\n", hz[k], m.levelDb[k]);
            f.write(line);
        }
        return path;
    }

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

    CAutoEqDialog* openWithMeasurement() {
        CAutoEqDialog* dialog = openDialog();
        if (dialog == nullptr)
            return nullptr;
        ScriptedPrompt prompt;
        prompt.path(writeMeasurement());
        QTest::mouseClick(dialog->loadButton(), Qt::LeftButton);
        return dialog;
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
        plot->ShowForTab(2); // "Equalizing Output": the shown channel's curve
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

    void measurementTargetAndPredictionAreShown() {
        const ParameterSet before = app->current();
        CAutoEqDialog* dialog = openWithMeasurement();
        QVERIFY(dialog != nullptr);
        QCOMPARE(dialog->measurementName()->text(), QStringLiteral("front left.txt"));
        QVERIFY(measurements->measurement(record) != nullptr);
        for (const char* key : {"measurement", "target", "predicted"})
            QVERIFY2(curve(key) != nullptr, key);
        // The shown channel's own curve, as the amplifier plays it.
        int shownChannel = 0;
        for (int n = 1; n <= kOutputCount; ++n)
            if (channelToRecord[n - 1] == record)
                shownChannel = n;
        QVERIFY(plot->curves().Find(CPlotDlg::ChannelCurveKey(shownChannel)) != nullptr);
        QCOMPARE(plot->xyChart().DataCount(), 4);
        const PlotCurve& measured = *curve("measurement");
        const PlotCurve& predicted = *curve("predicted");
        const PlotCurve& target = *curve("target");
        QVERIFY(measured.label.contains(QStringLiteral("front left.txt")));
        // The room's peak and dip are there, around the level moved to 0 dB.
        QVERIFY(At(measured, 80) - At(measured, 1000) > 3.0);
        QVERIFY(At(measured, 200) - At(measured, 1000) < -4.0);
        QVERIFY(std::fabs(At(measured, 1000)) < 1.0);
        // Nothing changed yet: the prediction is the measurement; the flat target is level.
        for (std::size_t k = 0; k < measured.hz.size(); ++k)
            QVERIFY(std::fabs(predicted.magnitudeDb[k] - measured.magnitudeDb[k]) < 1e-9);
        QVERIFY(Spread(target, 20, 20000) < 1e-9);
        // Loading a measurement is no edit of the set.
        QVERIFY(std::memcmp(&before, &app->current(), sizeof before) == 0);
        QVERIFY(history.controls.empty());

        // Smoothing 1/3 octave fills in the sharp dip of the measurement curve.
        const double dip = At(measured, 200);
        dialog->smoothing()->setCurrentIndex(5);
        QVERIFY2(At(*curve("measurement"), 200) > dip + 0.5,
                 qPrintable(QStringLiteral("%1 %2 %3")
                                .arg(dip)
                                .arg(At(*curve("measurement"), 200))
                                .arg(measurements->smoothing())));
        // A house curve rises below its corner.
        dialog->targetKind()->setCurrentIndex(1);
        dialog->lowRise()->setValue(8);
        dialog->lowCorner()->setValue(80);
        dialog->highTilt()->setValue(0);
        QVERIFY(At(*curve("target"), 25) - At(*curve("target"), 1000) > 6.0);
        dialog->reject();
    }

    // The output tab hears of input edits too (its input EQ box); the curves stay there, and
    // leave for the input tab only.
    void curvesBelongToTheOutputTab() {
        CAutoEqDialog* dialog = openWithMeasurement();
        QVERIFY(dialog != nullptr);
        dialog->reject();
        auto* inputEq = plot->control<QCheckBox>(PlotId::InputEq);
        QVERIFY(inputEq != nullptr);
        inputEq->setChecked(true);
        app->UpdateInputEqGraph();
        QVERIFY(curve("measurement") != nullptr && curve("predicted") != nullptr);
        plot->ShowForTab(0);
        QVERIFY(curve("measurement") == nullptr && curve("target") == nullptr &&
                curve("predicted") == nullptr);
        plot->ShowForTab(2);
        QVERIFY(curve("measurement") != nullptr && curve("target") != nullptr &&
                curve("predicted") != nullptr);
    }

    void predictionFollowsADrag() {
        CAutoEqDialog* dialog = openWithMeasurement();
        QVERIFY(dialog != nullptr);
        dialog->reject();
        // Filter 1 on (peak at 60 Hz, Q 1), then its gain dragged up with the button held.
        driver->click(id::kFilters[0].enabled);
        const double before60 = At(*curve("predicted"), 60) - At(*curve("measurement"), 60);
        QVERIFY(std::fabs(before60) < 1e-6);
        CBitmapSlider* gain = driver->slider(id::kFilters[0].gain);
        driver->dragTo(id::kFilters[0].gain, gain->PositionToPixel(-60)); // +6.0 dB
        const float dragged = app->current().outputs[record].filters[0].gain;
        QVERIFY2(dragged > 3.0f, qPrintable(QString::number(dragged)));
        const double during = At(*curve("predicted"), 60) - At(*curve("measurement"), 60);
        // The peak's own gain at its centre, as the plot's response shows it.
        QVERIFY2(std::fabs(during - dragged) < 0.3,
                 qPrintable(QStringLiteral("%1 vs %2").arg(during).arg(dragged)));
        QVERIFY(std::fabs(At(*curve("predicted"), 5000) - At(*curve("measurement"), 5000)) < 0.1);
        driver->releaseAt(id::kFilters[0].gain, gain->PositionToPixel(-60));
        QVERIFY(driver->blockDifferences().isEmpty());
    }

    void fitIsOneStepThroughTheModelAndFlattensThePrediction() {
        CAutoEqDialog* dialog = openWithMeasurement();
        QVERIFY(dialog != nullptr);
        dialog->fromHz()->setValue(40);
        dialog->toHz()->setValue(400);
        history.controls.clear();
        QTest::mouseClick(dialog->fitButton(), Qt::LeftButton);
        QVERIFY2(dialog->result()->text().startsWith(QStringLiteral("RMS deviation")),
                 qPrintable(dialog->result()->text()));
        QVERIFY2(dialog->result()->text().contains(QStringLiteral("with 2 filters")),
                 qPrintable(dialog->result()->text()));
        QCOMPARE(history.controls, std::vector<int>{id::AutoEq});
        const FilterParams* f = app->current().outputs[record].filters;
        QCOMPARE(int{f[0].bypass}, 0);
        QCOMPARE(int{f[0].frequency}, 80);
        QCOMPARE(f[0].gain, -4.0f);
        QCOMPARE(int{f[1].frequency}, 200);
        QCOMPARE(f[1].gain, 5.0f);
        for (int i = 2; i < kFiltersPerOutput; ++i)
            QCOMPARE(int{f[i].bypass}, 1);
        QVERIFY2(driver->blockDifferences().isEmpty(), qPrintable(driver->blockDifferences()));
        QVERIFY(app->blockChanged() != 0); // live mode sends it
        // The page shows the fitted filters, and the plot predicts a flat band.
        QCOMPARE(driver->text(id::kFilters[0].frequencyEdit), QStringLiteral("80"));
        QVERIFY(Spread(*curve("predicted"), 40, 400) < 0.05);
        // Fitting again gives the same filters: nothing changes, no new step.
        const ParameterSet fitted = app->current();
        QTest::mouseClick(dialog->fitButton(), Qt::LeftButton);
        QVERIFY(std::memcmp(&fitted.outputs[record], &app->current().outputs[record],
                            sizeof fitted.outputs[record]) == 0);
        dialog->reject();
    }

    void refusalsChangeNothing() {
        CAutoEqDialog* dialog = openDialog();
        QVERIFY(dialog != nullptr);
        QVERIFY(!dialog->fitButton()->isEnabled()); // nothing to fit yet
        // An unsorted file is refused naming its line; no measurement is held.
        const QString bad = dir->filePath(QStringLiteral("bad.txt"));
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("100 70\n200 70\n150 70\n");
        f.close();
        ScriptedPrompt prompt;
        prompt.path(bad);
        QTest::mouseClick(dialog->loadButton(), Qt::LeftButton);
        QCOMPARE(prompt.messages().size(), std::size_t{1});
        QVERIFY(prompt.messages()[0].text.contains(QStringLiteral("line 3")));
        QVERIFY(measurements->measurement(record) == nullptr);
        QVERIFY(curve("measurement") == nullptr);
        dialog->reject();

        // A band outside the data is refused in the dialog; the set stays.
        dialog = openWithMeasurement();
        QVERIFY(dialog != nullptr);
        const ParameterSet before = app->current();
        dialog->fromHz()->setValue(400);
        dialog->toHz()->setValue(100);
        history.controls.clear();
        QTest::mouseClick(dialog->fitButton(), Qt::LeftButton);
        QVERIFY2(dialog->result()->text().contains(QStringLiteral("upwards")),
                 qPrintable(dialog->result()->text()));
        QVERIFY(std::memcmp(&before, &app->current(), sizeof before) == 0);
        QVERIFY(history.controls.empty());
        dialog->reject();
    }

    void loadedResponseIsTheMeasurementAndTheSumFollowsThePolarity() {
        const ParameterSet before = app->current();
        // A WAV of a full-range driver, 2 ms after the sample the user names as time zero.
        const auto x = synthetic::DelayedPulse(4800, 240.0 + 96.0, 0.5);
        const auto wav =
            synthetic::WavBytes(x, static_cast<int>(synthetic::kImpulseRate), synthetic::WavFormat::Int24);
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
        second.sampleRateHz = synthetic::kImpulseRate;
        second.samples = x;
        second.timeZero = 240.0;
        QCOMPARE(QString::fromStdString(measurements->SetImpulse(other, "right.txt", second)), QString());
        // The sum takes the ticked channels: both are ticked.
        plot->control<QCheckBox>(PlotId::Channel1 + ChannelOf(record) - 1)->setChecked(true);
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

    // Measured through the inverted channel: the acoustic curve is the measurement until the
    // channel changes; of the driver alone, the inversion is added on top.
    void impulseMeasuredThroughTheChannelHasItDividedOut() {
        driver->click(id::InvertPhase);
        QCOMPARE(int{app->current().outputs[record].invertPhase}, 1);
        const auto x = synthetic::DelayedPulse(4800, 240.0 + 96.0, 0.5);
        const QString path =
            write(QStringLiteral("ir.txt"), synthetic::ImpulseText(x, synthetic::kImpulseRate, 240.0));
        const QString key = CMeasurementCurves::AcousticKey(ChannelOf(record));
        for (bool through : {true, false}) {
            CAutoEqDialog* dialog = openDialog();
            QVERIFY(dialog != nullptr);
            dialog->throughChannel()->setChecked(through);
            ScriptedPrompt prompt;
            prompt.path(path);
            QTest::mouseClick(dialog->loadImpulseButton(), Qt::LeftButton);
            QVERIFY(prompt.messages().empty());
            dialog->reject();
            const CMeasurementCurves::HeldImpulse* held = measurements->impulse(record);
            QVERIFY(held != nullptr && curve(key) != nullptr);
            const std::size_t k = 500; // about 630 Hz
            const double turned = std::remainder(curve(key)->phaseDeg[k] - held->analysis.phaseDeg[k], 360.0);
            QVERIFY2(std::fabs(turned - (through ? 0.0 : 180.0)) < 1e-6 ||
                         std::fabs(turned + (through ? 0.0 : 180.0)) < 1e-6,
                     qPrintable(QString::number(turned)));
        }
    }

    void impulseRefusalsChangeNothing() {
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

SONALIS_QTEST(AutoEqPageTest)

#include "AutoEqTest.moc"
