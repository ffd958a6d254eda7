#pragma once

// Hooks for tests: answers given in advance instead of showing a modal box or a picker. The layer
// takes the answers where it would ask a user.

#include "platform/afx/AfxTypes.h"

#include <optional>
#include <string>
#include <vector>

namespace afx {

namespace hooks {

struct ShownMessage {
    std::wstring text;
    std::wstring caption;
    UINT type;
};
// Boxes answered from the queue are written down in ShownMessages; a box shown to a user is not.
void QueueMessageBoxAnswer(int answer);
// Forgets the answers not used yet and the boxes written down.
void ClearMessageBoxes();
std::vector<ShownMessage>& ShownMessages();
// A Windows path, or nothing for a cancelled picker.
void QueuePickerAnswer(std::optional<std::wstring> windowsPath);

// For the layer: the next queued answer, if any (a picker's is a Windows path or a cancel).
std::optional<int> TakeMessageBoxAnswer();
std::optional<std::optional<std::wstring>> TakePickerAnswer();

} // namespace hooks

} // namespace afx
