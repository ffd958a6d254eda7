#pragma once

// Hooks for tests: answers given in advance instead of showing a modal box or a picker, and
// actions on a modal dialog once it runs. The layer takes them where it would ask a user.

#include "platform/afx/AfxTypes.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace afx {

class CDialogEx;

namespace hooks {

struct ShownMessage {
    std::wstring text;
    std::wstring caption;
    UINT type;
};
// Boxes answered from the queue are written down in ShownMessages; a box shown to a user is not.
void QueueMessageBoxAnswer(int answer);
// Forgets the answers and dialog actions not used yet, and the boxes written down.
void ClearMessageBoxes();
std::vector<ShownMessage>& ShownMessages();
// A Windows path, or nothing for a cancelled picker.
void QueuePickerAnswer(std::optional<std::wstring> windowsPath);

// What a user does on the next modal dialog of template `templateId`: called as its loop is
// about to run, the dialog shown and initialised. Cleared with the message boxes.
using DialogAction = std::function<void(CDialogEx&)>;
void QueueDialogAction(UINT templateId, DialogAction action);

// For the layer: the next queued answer, if any (a picker's is a Windows path or a cancel), and
// the next action on a dialog of the template.
std::optional<int> TakeMessageBoxAnswer();
std::optional<std::optional<std::wstring>> TakePickerAnswer();
DialogAction TakeDialogAction(UINT templateId);

} // namespace hooks

} // namespace afx
