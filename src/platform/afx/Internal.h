#pragma once

// What the layer's sources share among themselves.

#include <optional>
#include <string>

class QWidget;

namespace afx {

// The next picker answer that a test queued, if any: a Windows path or a cancel.
std::optional<std::optional<std::wstring>> TakePickerAnswer();

// Handles pending non-input events until a shown top-level window is on the screen.
void WaitUntilExposed(QWidget* window);

} // namespace afx
