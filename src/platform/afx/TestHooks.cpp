/*
 * Holds answers and dialog actions queued in advance, which the Take functions hand out once each.
 * Answers leave in the order they came, while actions are matched by template number. The queues
 * are shared by the whole process without a lock, so calls from different threads must not
 * overlap.
 */
#include "platform/afx/TestHooks.h"

#include <algorithm>
#include <deque>
#include <utility>

namespace afx::hooks {

namespace {

std::deque<int> g_messageBoxAnswers;
std::deque<std::optional<std::wstring>> g_pickerAnswers;
std::vector<ShownMessage> g_shownMessages;
std::deque<std::pair<UINT, DialogAction>> g_dialogActions;

} // namespace

void QueueMessageBoxAnswer(int answer) {
    g_messageBoxAnswers.push_back(answer);
}

void ClearMessageBoxes() {
    g_messageBoxAnswers.clear();
    g_shownMessages.clear();
    g_dialogActions.clear();
}

std::vector<ShownMessage>& ShownMessages() {
    return g_shownMessages;
}

void QueuePickerAnswer(std::optional<std::wstring> windowsPath) {
    g_pickerAnswers.push_back(std::move(windowsPath));
}

void QueueDialogAction(UINT templateId, DialogAction action) {
    g_dialogActions.emplace_back(templateId, std::move(action));
}

DialogAction TakeDialogAction(UINT templateId) {
    // Actions for other templates keep their places: with 100, 200, 100 queued, a request for 200
    // takes the second and leaves both others.
    auto queued =
        std::find_if(g_dialogActions.begin(), g_dialogActions.end(),
                     [templateId](const auto& entry) { return entry.first == templateId; });
    if (queued == g_dialogActions.end()) {
        // An empty function: the caller must test it first, as calling it throws
        // std::bad_function_call.
        return {};
    }
    DialogAction action = std::move(queued->second);
    g_dialogActions.erase(queued);
    return action;
}

std::optional<int> TakeMessageBoxAnswer() {
    if (g_messageBoxAnswers.empty()) {
        return std::nullopt;
    }
    int answer = g_messageBoxAnswers.front();
    g_messageBoxAnswers.pop_front();
    return answer;
}

std::optional<std::optional<std::wstring>> TakePickerAnswer() {
    if (g_pickerAnswers.empty()) {
        return std::nullopt;
    }
    std::optional<std::wstring> answer = std::move(g_pickerAnswers.front());
    g_pickerAnswers.pop_front();
    // The return wraps this in the outer optional, so a queued cancel arrives as a value holding
    // nothing, distinct from the empty queue above.
    return answer;
}

} // namespace afx::hooks
