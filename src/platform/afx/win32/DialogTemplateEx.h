#pragma once

// A dialog template in Windows' own form (DLGTEMPLATEEX and its items), built in memory from
// the layer's template; for the half's own sources only.

#include "platform/afx/ResourceTables.h"

#include <vector>

namespace afx {

// The template's bytes, DWORD-aligned as CreateDialogIndirectParamW reads them: the dialog in
// "MS Shell Dlg" at the template's point size (DS_SHELLFONT), its items in the template's
// order (the order of Tab and of the statics that name the controls after them), each of the
// system class for its kind.
std::vector<DWORD> BuildDialogTemplateEx(const DialogTemplate& dialog);

// The system class of a kind of control.
const wchar_t* ControlClassOf(ControlKind kind);
// The styles a control of this kind has beyond the template's (the button's kind, the edit's
// frame) and its extended styles.
DWORD ControlStyleOf(ControlKind kind, DWORD style);
DWORD ControlExStyleOf(ControlKind kind);

} // namespace afx
