/*
 * Shows the shell's open dialog to pick a folder, or its save dialog to name a file, and returns
 * the file-system path picked. Both pickers create the COM dialog, add their options to its
 * defaults, set the starting place and end in Run, which shows the dialog modally and reads the
 * result. COM has to be initialised on the calling thread first. A failed creation and a cancelled
 * dialog both come back as nullopt.
 */
#include "platform/afx/win32/Pickers.h"

#include <shobjidl.h>
#include <vector>

namespace afx::native {

namespace {

// Releases a COM object when it goes.
template <typename T>
struct Released {
    T* p = nullptr;
    ~Released() {
        if (p != nullptr) {
            p->Release();
        }
    }
    // Hands out the raw slot for a COM call to fill, without releasing what it held, so take the
    // address only while p is null.
    T** operator&() { return &p; }
    T* operator->() const { return p; }
};

::IShellItem* ItemOf(const std::wstring& path) {
    ::IShellItem* item = nullptr;
    if (path.empty() ||
        FAILED(::SHCreateItemFromParsingName(path.c_str(), nullptr, IID_PPV_ARGS(&item)))) {
        return nullptr;
    }
    return item;
}

std::wstring FolderOf(const std::wstring& path) {
    auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// Shows the dialog and gives the file-system path of what was picked.
std::optional<std::wstring> Run(::IFileDialog* dialog, ::HWND owner) {
    // Show reports a cancel as a failure HRESULT, so cancelling and a real error take the same way
    // out.
    if (FAILED(dialog->Show(owner))) {
        return std::nullopt;
    }
    Released<::IShellItem> result;
    wchar_t* path = nullptr;
    if (FAILED(dialog->GetResult(&result)) ||
        FAILED(result->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
        return std::nullopt;
    }
    // The shell allocated the path: it is copied before CoTaskMemFree gives it back.
    std::wstring picked = path;
    ::CoTaskMemFree(path);
    return picked;
}

} // namespace

std::optional<std::wstring> PickFolder(::HWND owner, const std::wstring& start) {
    Released<::IFileOpenDialog> dialog;
    if (FAILED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_PPV_ARGS(&dialog)))) {
        return std::nullopt;
    }
    ::FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR |
                       FOS_PATHMUSTEXIST);
    Released<::IShellItem> folder;
    // ItemOf returns an owned reference, or null for an empty or unresolvable path; the dialog
    // then chooses its own starting folder.
    folder.p = ItemOf(start);
    if (folder.p != nullptr) {
        dialog->SetFolder(folder.p);
    }
    return Run(dialog.p, owner);
}

std::optional<std::wstring> PickFileToSave(::HWND owner, const std::wstring& start,
                                           const std::wstring& filter,
                                           const std::wstring& defaultExtension) {
    Released<::IFileSaveDialog> dialog;
    if (FAILED(::CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_PPV_ARGS(&dialog)))) {
        return std::nullopt;
    }
    ::FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions((options & ~static_cast<::FILEOPENDIALOGOPTIONS>(FOS_OVERWRITEPROMPT)) |
                       FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR);
    // "ZIP files|*.zip||": pairs of a name and its patterns.
    std::vector<std::wstring> parts;
    // For "ZIP files|*.zip||" the bars found are at 9, 15 and 16: two parts are stored, the empty
    // one is skipped, and at reaches 17, the length, which ends the loop.
    for (std::size_t at = 0; at < filter.size();) {
        std::size_t bar = filter.find(L'|', at);
        bar = bar == std::wstring::npos ? filter.size() : bar;
        if (bar > at) {
            parts.push_back(filter.substr(at, bar - at));
        }
        at = bar + 1;
    }
    std::vector<::COMDLG_FILTERSPEC> specs;
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        // The specs point into the strings of parts, so parts must stay unchanged until
        // SetFileTypes has been called. A name left without patterns is dropped by the loop's
        // bound.
        specs.push_back({parts[i].c_str(), parts[i + 1].c_str()});
    }
    if (!specs.empty()) {
        dialog->SetFileTypes(static_cast<::UINT>(specs.size()), specs.data());
    }
    if (!defaultExtension.empty()) {
        dialog->SetDefaultExtension(defaultExtension.c_str());
    }
    Released<::IShellItem> folder;
    folder.p = ItemOf(FolderOf(start));
    if (folder.p != nullptr) {
        dialog->SetFolder(folder.p);
    }
    if (!start.empty()) {
        // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole of start
        // becomes the name.
        dialog->SetFileName(start.substr(start.find_last_of(L"\\/") + 1).c_str());
    }
    return Run(dialog.p, owner);
}

} // namespace afx::native
