/*
 * Keeps views of the registered dialog and icon tables beside a list of single added templates.
 * Nothing is copied, so a lookup returns a pointer into the caller's own data.
 */
#include "platform/afx/ResourceTables.h"

#include <vector>

namespace afx {

namespace {

std::vector<const DialogTemplate*>& TestTemplates() {
    static std::vector<const DialogTemplate*> templates;
    return templates;
}

std::span<const DialogTemplate> g_dialogs;
std::span<const IconResource> g_icons;

} // namespace

void RegisterResources(std::span<const DialogTemplate> dialogs,
                       std::span<const IconResource> icons) {
    g_dialogs = dialogs;
    g_icons = icons;
}

std::span<const IconResource> RegisteredIcons() {
    return g_icons;
}

void hooks::AddDialogTemplate(const DialogTemplate* dialogTemplate) {
    TestTemplates().push_back(dialogTemplate);
}

const DialogTemplate* FindDialogTemplate(UINT id) {
    // Added templates are searched first, so one numbered 100 hides a registered dialog 100; of
    // two added under one number, the earlier wins.
    for (const DialogTemplate* dialogTemplate : TestTemplates()) {
        if (dialogTemplate->id == id) {
            return dialogTemplate;
        }
    }
    for (const DialogTemplate& dialogTemplate : g_dialogs) {
        if (dialogTemplate.id == id) {
            return &dialogTemplate;
        }
    }
    return nullptr;
}

} // namespace afx
