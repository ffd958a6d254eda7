#pragma once

namespace afx {

// The device context handed to the colour hook; nothing is drawn through it on this host.
class CDC {};

} // namespace afx
