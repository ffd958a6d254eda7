#pragma once

// The queues of posted messages: a window that takes them opens its queue when it is made and
// closes it before it goes; PostMessageW (UserApi.h) finds the queue by the window's handle from
// any thread, and the window's thread takes the messages out when Qt wakes it.

#include "platform/afx/AfxTypes.h"

#include <vector>

class QObject;

namespace afx {

class MessageQueue {
public:
    // Opens the queue of `window`; `receiver` (on the user-interface thread) is woken with
    // WakeEventType() whenever a message arrives.
    static void Open(HWND window, QObject* receiver);
    // Closes the queue: the messages in it are dropped, later posts fail.
    static void Close(HWND window);
    // Queues a message for its window and wakes the receiver; false when the window has no queue.
    static bool Post(const MSG& msg);
    // The messages queued for `window`, oldest first, taken out of the queue.
    static std::vector<MSG> Take(HWND window);
    // The type of the event that wakes a receiver.
    static int WakeEventType();
};

} // namespace afx
