#pragma once

// The application object, the start of the program, message boxes, cursors, icons, message
// pumping and the taskbar state.

#include "platform/afx/AfxTypes.h"

#include <optional>
#include <string>
#include <vector>

namespace afx {

class CWnd;

class CWinApp {
public:
    explicit CWinApp(const wchar_t* appName = nullptr);
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // Returning false ends the program without entering the message loop.
    virtual BOOL InitInstance();
    virtual int ExitInstance();

    DWORD m_dwRestartManagerSupportFlags = 0;
    // What the desktop knows the program by: its name is the class of its windows, the
    // desktop entry's id is a Wayland window's app id, and the icon is every window's icon.
    // Unset, Qt's defaults stand (the program file's name, no entry, no icon).
    const wchar_t* m_pszAppName;
    const char* m_pszDesktopId = nullptr;
    UINT m_nWindowIconId = 0;
};

CWinApp* AfxGetApp();
// The program's entry: runs InitInstance of the application object on a Qt application.
int AfxWinMain(int argc, char** argv, CWinApp& app);
// Control containment of the framework; nothing is needed for it on this host.
void AfxEnableControlContainer();
// The program file's name without its extension, the caption of message boxes.
std::wstring AfxGetAppName();

struct INITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
};
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);

class CShellManager {};
class CMFCVisualManager {
public:
    static void SetDefaultManager(const void* runtimeClass);
};
class CMFCVisualManagerWindows {
public:
    static const void* RuntimeClass();
};

int AfxMessageBox(const std::wstring& text, UINT type = MB_OK);

// Cursors: IDC_WAIT shows the wait cursor over the whole program until IDC_ARROW.
inline const wchar_t* const IDC_ARROW = L"IDC_ARROW";
inline const wchar_t* const IDC_WAIT = L"IDC_WAIT";
HCURSOR LoadCursorW(void* instance, const wchar_t* name);
HCURSOR SetCursor(HCURSOR cursor);

HICON LoadIconW(UINT id);
int GetSystemMetrics(int index);

// Handles every pending event of the thread; always reports an empty queue afterwards.
BOOL PeekMessageW(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageW(const MSG* msg);
inline constexpr UINT PM_REMOVE = 0x0001;

// The taskbar button's progress display of a window.
enum TBPFLAG { TBPF_NOPROGRESS = 0, TBPF_INDETERMINATE = 0x1, TBPF_NORMAL = 0x2 };
class ITaskbarList3 {
public:
    win::HRESULT SetProgressState(HWND hwnd, TBPFLAG state);
    TBPFLAG GetProgressState(HWND hwnd) const;

private:
    std::vector<std::pair<HWND, TBPFLAG>> m_states;
};
// Creates the taskbar object; fails (nullptr) where the desktop has no such display.
ITaskbarList3* CreateTaskbarList();

// Hooks for tests: answers given in advance instead of showing a modal box or a picker.
namespace hooks {
struct ShownMessage {
    std::wstring text;
    std::wstring caption;
    UINT type;
};
// Boxes answered from the queue are written down in ShownMessages; a box shown to a user is not.
void QueueMessageBoxAnswer(int answer);
// Forgets the answers not used yet and the boxes written down.
void ClearMessageBoxes();
std::vector<ShownMessage>& ShownMessages();
// A Windows path, or nothing for a cancelled picker.
void QueuePickerAnswer(std::optional<std::wstring> windowsPath);
void SetTaskbarAvailable(bool available);
} // namespace hooks

} // namespace afx
