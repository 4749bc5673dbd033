#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>

namespace vmr::testing {

// Runs answer on the next modal window of class W once it is showing.
template <class W>
void WhenShown(std::function<void(W&)> answer)
{
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
        if (auto* window = qobject_cast<W*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            answer(*window);
        }
    });
    timer->start();
}

} // namespace vmr::testing
