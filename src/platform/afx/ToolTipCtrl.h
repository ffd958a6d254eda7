#pragma once

// One tooltip control for a dialog: a text per control, shown only once activated. A control
// shows the text most recently registered for it.

#include "platform/afx/Wnd.h"

#include <map>
#include <string>

namespace afx {

class CToolTipCtrl {
public:
    BOOL Create(CWnd* parent, DWORD style = 0);
    BOOL AddTool(CWnd* control, const std::wstring& text);
    void Activate(BOOL activate);
    void RelayEvent(MSG* msg);
    // The text registered for a control, empty when none.
    std::wstring GetText(CWnd* control) const;

private:
    void Apply(CWnd* control) const;

    CWnd* m_pParent = nullptr;
    bool m_bActive = false;
    std::map<CWnd*, std::wstring> m_mapTexts;
};

} // namespace afx
