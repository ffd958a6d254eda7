#pragma once

// What a control needs of the dialog that holds it. A control reaches its dialog through this
// interface only; CDialogEx is the one implementation.

#include "platform/afx/AfxTypes.h"

namespace afx {

class CFont;
class CWnd;

class CControlSite {
public:
    // Makes a control findable by its identifier and watched for focus and colour.
    virtual void RegisterControl(CWnd* control) = 0;
    // Forgets a control that goes, if it is the one registered under its identifier.
    virtual void UnregisterControl(CWnd* control) = 0;
    // Delivers a control's notification through the dialog's message map.
    virtual void SendCommand(UINT id, UINT code) = 0;
    virtual CFont* GetDialogFont() = 0;

protected:
    CControlSite() = default;
    ~CControlSite() = default;
    CControlSite(const CControlSite&) = default;
    CControlSite& operator=(const CControlSite&) = default;
};

} // namespace afx
