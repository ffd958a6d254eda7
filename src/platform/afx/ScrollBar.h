#pragma once

#include "platform/afx/Wnd.h"

namespace afx {

// A scroll bar control, as WM_VSCROLL names one; a dialog's own bar is none.
class CScrollBar : public CWnd {};

} // namespace afx
