#include "platform/afx/win32/DialogTemplateEx.h"

#include "platform/afx/win32/Native.h"

#include <cstring>
#include <string_view>

namespace afx {

namespace {

// Appends WORDs to a buffer that is handed over as DWORDs.
class TemplateWriter {
public:
    void Word(WORD value) { m_words.push_back(value); }
    void Dword(DWORD value) {
        Word(static_cast<WORD>(value & 0xFFFF));
        Word(static_cast<WORD>(value >> 16));
    }
    void Short(int value) { Word(static_cast<WORD>(static_cast<short>(value))); }
    void Text(std::wstring_view text) {
        for (wchar_t c : text) {
            Word(static_cast<WORD>(c));
        }
        Word(0);
    }
    void AlignDword() {
        if (m_words.size() % 2 != 0) {
            Word(0);
        }
    }
    std::vector<DWORD> Take() {
        AlignDword();
        std::vector<DWORD> dwords(m_words.size() / 2);
        std::memcpy(dwords.data(), m_words.data(), m_words.size() * sizeof(WORD));
        return dwords;
    }

private:
    std::vector<WORD> m_words;
};

} // namespace

const wchar_t* ControlClassOf(ControlKind kind) {
    switch (kind) {
    case ControlKind::Static:
        return WC_STATICW;
    case ControlKind::Edit:
    case ControlKind::EditBrowse:
        return WC_EDITW;
    case ControlKind::PushButton:
    case ControlKind::CheckBox:
        return WC_BUTTONW;
    case ControlKind::Progress:
        return PROGRESS_CLASSW;
    }
    return WC_STATICW;
}

DWORD ControlStyleOf(ControlKind kind, DWORD style) {
    switch (kind) {
    case ControlKind::Static:
        // A static that reports clicks, so that a tooltip and a click reach it.
        return style | SS_NOTIFY;
    case ControlKind::Edit:
    case ControlKind::EditBrowse:
        // The sunken client edge is the edit's frame; WS_BORDER would draw a second one.
        return (style & ~static_cast<DWORD>(WS_BORDER)) | ES_AUTOHSCROLL;
    case ControlKind::PushButton:
    case ControlKind::CheckBox:
    case ControlKind::Progress:
        return style;
    }
    return style;
}

DWORD ControlExStyleOf(ControlKind kind) {
    return kind == ControlKind::Edit || kind == ControlKind::EditBrowse ? WS_EX_CLIENTEDGE : 0;
}

std::vector<DWORD> BuildDialogTemplateEx(const DialogTemplate& dialog) {
    TemplateWriter out;
    out.Word(1);      // dlgVer
    out.Word(0xFFFF); // signature: DLGTEMPLATEEX
    out.Dword(0);     // helpID
    out.Dword(dialog.exStyle | WS_EX_CONTROLPARENT);
    // Shown once OnInitDialog has run.
    out.Dword((dialog.style & ~static_cast<DWORD>(WS_VISIBLE)) | WS_POPUP | WS_CLIPCHILDREN |
              DS_SHELLFONT);
    out.Word(static_cast<WORD>(dialog.items.size()));
    out.Short(0);
    out.Short(0);
    out.Short(dialog.cx);
    out.Short(dialog.cy);
    out.Word(0); // no menu
    out.Word(0); // the dialog class
    out.Text(dialog.caption != nullptr ? dialog.caption : L"");
    out.Word(static_cast<WORD>(dialog.pointSize));
    out.Word(FW_NORMAL);
    out.Word(MAKEWORD(FALSE, DEFAULT_CHARSET)); // italic, charset
    out.Text(L"MS Shell Dlg");
    for (const DialogItem& item : dialog.items) {
        out.AlignDword();
        out.Dword(0); // helpID
        out.Dword(ControlExStyleOf(item.kind));
        out.Dword(ControlStyleOf(item.kind, item.style) | WS_CHILD);
        out.Short(item.x);
        out.Short(item.y);
        out.Short(item.cx);
        out.Short(item.cy);
        out.Dword(item.id);
        out.Text(ControlClassOf(item.kind));
        out.Text(L""); // texts come from OnInitDialog
        out.Word(0);   // no creation data
    }
    return out.Take();
}

} // namespace afx
