#pragma once

namespace afx {

// The shell manager that a program creates for the shell's dialogs; nothing is needed for it on
// this host.
class CShellManager {};

} // namespace afx
