#pragma once
// Drives a page as a user does, on the offscreen platform: drags a slider's
// thumb with the mouse, types into an edit and leaves it (or presses Return),
// clicks buttons, picks combo items, and compares the block with
// BuildTargetBlock of the current set. Every page test builds on it.
#include "BlockDiff.h"

#include "app/BlockBuilder.h"
#include "app/SonalisApp.h"
#include "controls/BitmapSlider.h"
#include "ui/TabDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

#include <cstring>
#include <memory>

class PageDriver {
public:
    PageDriver(sonalis::CSonalisApp& app, CTabDialog* page) : app_(app), page_(page) {}

    // A window holding `page` and an edit outside it that takes the focus away.
    // The page is initialised, shown and active, with no edit of it focused.
    // False when the window did not become active.
    bool host(CTabDialog* page) {
        page_ = page;
        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        page->setParent(window_.get());
        page->setMinimumSize(page->size());
        layout->addWidget(page);
        focusSink_ = new QLineEdit(window_.get());
        layout->addWidget(focusSink_);
        page->OnInitDialog();
        window_->show();
        QApplication::setActiveWindow(window_.get());
        const bool active = QTest::qWaitForWindowActive(window_.get());
        focusSink_->setFocus(Qt::OtherFocusReason);
        deliver();
        return active;
    }
    QWidget* window() const { return window_.get(); }
    // Where leave() moves the focus when the page lives in a window of its own (the whole program).
    void setFocusSink(QWidget* sink) { focusSink_ = sink; }
    CTabDialog* page() const { return page_; }

    template <typename T> T* get(int id) const { return page_->control<T>(id); }
    CBitmapSlider* slider(int id) const { return get<CBitmapSlider>(id); }
    QLineEdit* edit(int id) const { return get<QLineEdit>(id); }
    QString text(int editId) const { return edit(editId) ? edit(editId)->text() : QString(); }

    // Runs what the page's controls have posted or queued (the slider notifications).
    void deliver() { QCoreApplication::sendPostedEvents(page_); }

    // ---- sliders --------------------------------------------------------------------
    QPoint thumbCentre(CBitmapSlider* s) const {
        const int along = s->PositionToPixel(s->GetPos());
        return s->IsVertical() ? QPoint(s->width() / 2, along) : QPoint(along, s->height() / 2);
    }
    QPoint trackPoint(CBitmapSlider* s, int pixel) const {
        return s->IsVertical() ? QPoint(s->width() / 2, pixel) : QPoint(pixel, s->height() / 2);
    }
    void mouse(CBitmapSlider* s, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), QPointF(s->mapTo(s->window(), at)), QPointF(s->mapToGlobal(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(s, &event);
    }
    // Grabs the thumb and drags its centre to `pixel` along the track; the button stays down.
    void dragTo(int sliderId, int pixel) {
        CBitmapSlider* s = slider(sliderId);
        mouse(s, QEvent::MouseButtonPress, thumbCentre(s), Qt::LeftButton);
        mouse(s, QEvent::MouseMove, trackPoint(s, pixel), Qt::LeftButton);
        deliver();
    }
    void moveTo(int sliderId, int pixel) {
        CBitmapSlider* s = slider(sliderId);
        mouse(s, QEvent::MouseMove, trackPoint(s, pixel), Qt::LeftButton);
        deliver();
    }
    void releaseAt(int sliderId, int pixel) {
        CBitmapSlider* s = slider(sliderId);
        mouse(s, QEvent::MouseButtonRelease, trackPoint(s, pixel), Qt::NoButton);
        deliver();
    }
    // A whole drag to the pixel of `position`: press, move, release. Returns where the slider ended.
    int drag(int sliderId, int position) {
        CBitmapSlider* s = slider(sliderId);
        const int pixel = s->PositionToPixel(position);
        dragTo(sliderId, pixel);
        releaseAt(sliderId, pixel);
        return s->GetPos();
    }
    void key(int sliderId, Qt::Key k) {
        QTest::keyClick(slider(sliderId), k);
        deliver();
    }

    // ---- edits ------------------------------------------------------------------------
    // Types into an edit as a user does: focus it, replace its text key by key.
    void type(int editId, const QString& text) {
        QLineEdit* e = edit(editId);
        e->setFocus(Qt::MouseFocusReason);
        e->selectAll();
        if (text.isEmpty())
            QTest::keyClick(e, Qt::Key_Backspace);
        else
            QTest::keyClicks(e, text);
    }
    // Moves the focus out of the page's edits.
    // Moves the focus out of the page's edits (to the host's own edit; in a whole
    // program, the focused widget simply loses it).
    void leave() {
        if (focusSink_ != nullptr)
            focusSink_->setFocus(Qt::TabFocusReason);
        else if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
        deliver();
    }
    void typeAndLeave(int editId, const QString& text) {
        type(editId, text);
        leave();
    }
    void typeAndReturn(int editId, const QString& text) {
        type(editId, text);
        QTest::keyClick(edit(editId), Qt::Key_Return);
        deliver();
    }

    // ---- buttons and lists ----------------------------------------------------------------
    void click(int id) {
        QTest::mouseClick(get<QAbstractButton>(id), Qt::LeftButton);
        deliver();
    }
    // Picks item `index` as a user does (the combo's `activated` signal follows).
    void choose(int comboId, int index) {
        QComboBox* combo = get<QComboBox>(comboId);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        deliver();
    }

    // ---- the model ----------------------------------------------------------------------
    sonalis::TargetBlock expectedBlock() const {
        return sonalis::BuildTargetBlock(app_.current(), app_.generator());
    }
    // Empty when the running block is BuildTargetBlock of the current set.
    QString blockDifferences() const {
        sonalis::TargetBlock running;
        {
            auto lock = app_.LockBlock();
            std::memcpy(&running, &app_.block(), sizeof running);
        }
        return QString::fromStdString(block_diff::BlockDifferences(expectedBlock(), running));
    }

private:
    sonalis::CSonalisApp& app_;
    CTabDialog* page_;
    std::unique_ptr<QWidget> window_;
    QWidget* focusSink_ = nullptr;
};
