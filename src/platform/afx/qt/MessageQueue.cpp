#include "platform/afx/qt/MessageQueue.h"

#include "platform/afx/UserApi.h"

#include <QCoreApplication>
#include <QEvent>

#include <map>
#include <mutex>
#include <utility>

namespace afx {

namespace {

struct Queue {
    QObject* receiver = nullptr;
    std::vector<MSG> messages;
};

// Every open queue. Never destroyed: a worker may post while the program ends, and must find
// the window gone, not the table.
struct Queues {
    std::mutex mutex;
    std::map<HWND, Queue> open;
};

Queues& TheQueues() {
    static auto* queues = new Queues;
    return *queues;
}

} // namespace

void MessageQueue::Open(HWND window, QObject* receiver) {
    Queues& queues = TheQueues();
    std::lock_guard lock(queues.mutex);
    queues.open[window] = Queue{receiver, {}};
}

void MessageQueue::Close(HWND window) {
    Queues& queues = TheQueues();
    std::lock_guard lock(queues.mutex);
    queues.open.erase(window);
}

bool MessageQueue::Post(const MSG& msg) {
    Queues& queues = TheQueues();
    std::lock_guard lock(queues.mutex);
    auto it = queues.open.find(msg.hwnd);
    if (it == queues.open.end()) {
        return false;
    }
    Queue& queue = it->second;
    queue.messages.push_back(msg);
    // One wake for the messages that arrive before the window takes them. Posted under the lock,
    // so the receiver cannot be closed and deleted in between.
    if (queue.messages.size() == 1) {
        QCoreApplication::postEvent(queue.receiver,
                                    new QEvent(static_cast<QEvent::Type>(WakeEventType())));
    }
    return true;
}

std::vector<MSG> MessageQueue::Take(HWND window) {
    Queues& queues = TheQueues();
    std::lock_guard lock(queues.mutex);
    auto it = queues.open.find(window);
    return it != queues.open.end() ? std::exchange(it->second.messages, {}) : std::vector<MSG>();
}

int MessageQueue::WakeEventType() {
    static const int type = QEvent::registerEventType();
    return type;
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return MessageQueue::Post(MSG{window, message, wParam, lParam}) ? 1 : 0;
}

} // namespace afx
