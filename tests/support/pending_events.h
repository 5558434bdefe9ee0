#pragma once

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>

namespace testsupport {

// Runs what the event loop has been given to do by now: posted events, timers already
// due (those of 0 ms that a window shown or closed starts among them) and deferred
// deletions, round after round until a round finds nothing left. It waits for no
// time: what has not been asked for by the end of the last round is not waited for.
inline void runPendingEvents()
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    for (int round = 0; round < 1000; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents();
        if (!dispatcher || !dispatcher->processEvents(QEventLoop::AllEvents))
            break;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}
