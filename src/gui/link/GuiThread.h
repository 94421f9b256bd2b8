#pragma once
// Hands work from a worker thread to the GUI thread. The call is queued
// behind everything posted before it to the same object, so lines and
// indicator changes arrive in the order they were made, and the worker never
// waits for the GUI. A call whose object is gone by then is dropped.
#include <QMetaObject>
#include <QObject>

#include <utility>

template <typename F> void PostToGui(QObject* context, F&& call) {
    QMetaObject::invokeMethod(context, std::forward<F>(call), Qt::QueuedConnection);
}
