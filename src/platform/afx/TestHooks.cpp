#include "platform/afx/TestHooks.h"

#include <deque>
#include <utility>

namespace afx::hooks {

namespace {

std::deque<int> g_messageBoxAnswers;
std::deque<std::optional<std::wstring>> g_pickerAnswers;
std::vector<ShownMessage> g_shownMessages;

} // namespace

void QueueMessageBoxAnswer(int answer) {
    g_messageBoxAnswers.push_back(answer);
}

void ClearMessageBoxes() {
    g_messageBoxAnswers.clear();
    g_shownMessages.clear();
}

std::vector<ShownMessage>& ShownMessages() {
    return g_shownMessages;
}

void QueuePickerAnswer(std::optional<std::wstring> windowsPath) {
    g_pickerAnswers.push_back(std::move(windowsPath));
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
    return answer;
}

} // namespace afx::hooks
