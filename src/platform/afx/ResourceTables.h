#pragma once

// The program's window resources: dialog templates in dialog units and icons. The program
// defines the tables and hands them to the layer at start-up; the layer looks them up by
// number.

#include "platform/afx/AfxTypes.h"

#include <span>

namespace afx {

enum class ControlKind { Static, Edit, EditBrowse, PushButton, CheckBox, Progress };
enum class BrowseMode { None, File, Folder };

struct DialogItem {
    UINT id;
    ControlKind kind;
    int x, y, cx, cy; // dialog units
    DWORD style;      // WS_VISIBLE for a shown control, as the resource compiler sets it
    BrowseMode browse = BrowseMode::None;
};

struct DialogTemplate {
    UINT id;
    int cx, cy; // client size in dialog units
    DWORD style;
    DWORD exStyle;
    const wchar_t* caption;
    int pointSize;
    std::span<const DialogItem> items;
};

// One picture of an icon, in PNG form. An icon holds one picture for each size it is drawn at,
// so that every window system and scale picks a sharp one.
using IconImage = std::span<const unsigned char>;

struct IconResource {
    UINT id;
    std::span<const IconImage> images;
};

// The tables must outlive their use.
void RegisterResources(std::span<const DialogTemplate> dialogs,
                       std::span<const IconResource> icons);
std::span<const IconResource> RegisteredIcons();

// The program's template, or one a test added under that number.
const DialogTemplate* FindDialogTemplate(UINT id);

namespace hooks {
// Makes a template of a test's own findable; it must outlive its use.
void AddDialogTemplate(const DialogTemplate* dialogTemplate);
} // namespace hooks

} // namespace afx
