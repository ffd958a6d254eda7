// The labels of the running program's main dialog, for tests/windows/test_windows.py, which
// crops them from screenshots:
//   label_probe list  prints each label of the window titled TarvokZIP that is enabled and
//                     whole on screen, one a line:
//                     left top right bottom style text (screen pixels, style in hex, UTF-8)
//   label_probe show  reads such lines, shows each label's text in a static of the same style
//                     and width but three times as high, in a dialog of the program's font
//                     (MS Shell Dlg 8 pt), prints those statics' lines the same way, then
//                     "ready", and waits to be ended
// The probe is aware of each monitor's scale, as the program is, so that both count pixels.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>
#include <windows.h>

namespace {

struct Label {
    RECT rect{};
    DWORD style = 0;
    std::wstring text;
};

std::string Utf8(const std::wstring& text) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), size,
                          nullptr, nullptr);
    return out;
}

std::wstring Wide(const std::string& text) {
    const int size =
        ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(),
                          size);
    return out;
}

void Write(const std::string& text) {
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()),
                &written, nullptr);
}

void Print(const Label& label) {
    char head[96];
    std::snprintf(head, sizeof head, "%ld %ld %ld %ld %lx ", label.rect.left, label.rect.top,
                  label.rect.right, label.rect.bottom, static_cast<unsigned long>(label.style));
    Write(head + Utf8(label.text) + "\n");
}

// Statics that draw text: not icons, bitmaps, frames or owner-drawn ones.
bool DrawsText(DWORD style) {
    const DWORD type = style & SS_TYPEMASK;
    return type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT || type == SS_SIMPLE ||
           type == SS_LEFTNOWORDWRAP;
}

BOOL CALLBACK CollectLabel(HWND hwnd, LPARAM param) {
    auto* labels = reinterpret_cast<std::vector<Label>*>(param);
    wchar_t className[32] = {};
    ::GetClassNameW(hwnd, className, 32);
    const auto style = static_cast<DWORD>(::GetWindowLongW(hwnd, GWL_STYLE));
    if (::lstrcmpiW(className, L"Static") != 0 || !::IsWindowVisible(hwnd) || !DrawsText(style)) {
        return TRUE;
    }
    Label label;
    label.style = style;
    label.text.resize(static_cast<std::size_t>(::GetWindowTextLengthW(hwnd)) + 1);
    label.text.resize(static_cast<std::size_t>(
        ::GetWindowTextW(hwnd, label.text.data(), static_cast<int>(label.text.size()))));
    ::GetWindowRect(hwnd, &label.rect);
    // Whole on screen: inside the client area of each window it stands in.
    bool whole = (style & WS_DISABLED) == 0;
    for (HWND parent = ::GetParent(hwnd); whole && parent != nullptr;
         parent = ::GetParent(parent)) {
        RECT client{};
        ::GetClientRect(parent, &client);
        ::MapWindowPoints(parent, nullptr, reinterpret_cast<POINT*>(&client), 2);
        RECT inside{};
        whole = ::IntersectRect(&inside, &client, &label.rect) && ::EqualRect(&inside, &label.rect);
    }
    if (whole && !label.text.empty() && label.rect.bottom > label.rect.top) {
        labels->push_back(label);
    }
    return TRUE;
}

int List() {
    HWND main = ::FindWindowW(nullptr, L"TarvokZIP");
    if (main == nullptr) {
        Write("no window titled TarvokZIP\n");
        return 1;
    }
    std::vector<Label> labels;
    ::EnumChildWindows(main, CollectLabel, reinterpret_cast<LPARAM>(&labels));
    for (const Label& label : labels) {
        Print(label);
    }
    return 0;
}

std::vector<Label> ReadLabels() {
    std::string input;
    char buffer[4096];
    DWORD read = 0;
    while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &read, nullptr) &&
           read > 0) {
        input.append(buffer, read);
    }
    std::vector<Label> labels;
    std::size_t start = 0;
    while (start < input.size()) {
        std::size_t end = input.find('\n', start);
        end = end == std::string::npos ? input.size() : end;
        const std::string line = input.substr(start, end - start);
        start = end + 1;
        Label label;
        unsigned long style = 0;
        int used = 0;
        if (std::sscanf(line.c_str(), "%ld %ld %ld %ld %lx %n", &label.rect.left, &label.rect.top,
                        &label.rect.right, &label.rect.bottom, &style, &used) == 5) {
            label.style = static_cast<DWORD>(style);
            label.text = Wide(line.substr(static_cast<std::size_t>(used)));
            labels.push_back(label);
        }
    }
    return labels;
}

// An empty dialog of the program's font, made by Windows from a template in memory.
HWND MakeDialog() {
    struct alignas(4) Template {
        std::uint16_t dlgVer = 1, signature = 0xFFFF;
        std::uint32_t helpID = 0, exStyle = 0,
                      style = WS_POPUP | WS_VISIBLE | DS_SETFONT | DS_SHELLFONT;
        std::uint16_t items = 0;
        std::int16_t x = 0, y = 0, cx = 10, cy = 10;
        std::uint16_t menu = 0, windowClass = 0, title = 0;
        std::uint16_t pointsize = 8, weight = FW_NORMAL;
        std::uint8_t italic = 0, charset = DEFAULT_CHARSET;
        wchar_t face[13] = L"MS Shell Dlg";
    };
    static const Template dialog;
    return ::CreateDialogIndirectParamW(
        ::GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(&dialog), nullptr,
        [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
}

int Show() {
    const std::vector<Label> labels = ReadLabels();
    HWND dialog = MakeDialog();
    if (dialog == nullptr) {
        Write("no dialog\n");
        return 1;
    }
    const auto font = static_cast<WPARAM>(::SendMessageW(dialog, WM_GETFONT, 0, 0));
    // In columns down the screen, each as wide as the widest label before it in the column.
    const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    int x = 8;
    int y = 8;
    int columnWidth = 0;
    int width = 0;
    int height = 0;
    std::vector<HWND> made;
    for (const Label& label : labels) {
        const int w = label.rect.right - label.rect.left;
        const int h = 3 * (label.rect.bottom - label.rect.top);
        if (y > 8 && y + h > screenHeight) {
            x += columnWidth + 8;
            y = 8;
            columnWidth = 0;
        }
        HWND copy =
            ::CreateWindowExW(0, L"Static", label.text.c_str(), label.style | WS_CHILD | WS_VISIBLE,
                              x, y, w, h, dialog, nullptr, ::GetModuleHandleW(nullptr), nullptr);
        ::SendMessageW(copy, WM_SETFONT, font, FALSE);
        made.push_back(copy);
        columnWidth = w > columnWidth ? w : columnWidth;
        width = x + columnWidth + 8 > width ? x + columnWidth + 8 : width;
        y += h + 8;
        height = y > height ? y : height;
    }
    ::SetWindowPos(dialog, HWND_TOPMOST, 0, 0, width, height, SWP_SHOWWINDOW);
    ::UpdateWindow(dialog);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        Label copy = labels[i];
        ::GetWindowRect(made[i], &copy.rect);
        Print(copy);
    }
    Write("ready\n");
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    ::SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"list") {
        return List();
    }
    if (mode == L"show") {
        return Show();
    }
    Write("label_probe list | show\n");
    return 2;
}
