/*
 * Builds a dialog window from a template, runs it modally or modelessly, and translates between
 * Qt's events and the window messages its handlers expect. DoModal and Create both go through
 * CreateWindowFromTemplate, call OnInitDialog, show the window if it is still hidden and fit its
 * frame to the screen; DestroyWindow undoes it all. Sizes come from base units measured from the
 * dialog font, so the font must be set before a control is placed. The scroll bar only reports
 * wishes as WM_VSCROLL, and the dialog's handler does the scrolling. Most methods test the window
 * pointer, which is null outside the window's life.
 */
#include "platform/afx/Dialog.h"

#include "platform/afx/Brush.h"
#include "platform/afx/Button.h"
#include "platform/afx/Edit.h"
#include "platform/afx/EditBrowseCtrl.h"
#include "platform/afx/ProgressCtrl.h"
#include "platform/afx/ResourceTables.h"
#include "platform/afx/Static.h"
#include "platform/afx/TestHooks.h"
#include "platform/afx/UserApi.h"
#include "platform/afx/qt/Contrast.h"
#include "platform/afx/qt/ControlWatch.h"
#include "platform/afx/qt/DialogImpl.h"
#include "platform/afx/qt/DialogWindow.h"
#include "platform/afx/qt/FontImpl.h"
#include "platform/afx/qt/InputWatch.h"
#include "platform/afx/qt/MessageQueue.h"
#include "platform/afx/qt/QtBridge.h"
#include "platform/afx/qt/StaticLabel.h"
#include "platform/afx/qt/WndImpl.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace afx {

namespace {

// The dialog font: a metric match of Arial; on Windows the system's own (DialogFontFamily).
constexpr const char* kDialogFontFamily = "Liberation Sans";

QString DialogFontFamily() {
#if defined(Q_OS_WIN)
    // The system's message font, as Qt's Windows theme reads it (Segoe UI, Tahoma under Wine).
    return QGuiApplication::font().family();
#else
    return kDialogFontFamily;
#endif
}

} // namespace

// Construction makes no window. The template is looked up only when DoModal or Create runs, so an
// unknown id shows up there as a failure.
CDialogEx::CDialogEx(UINT templateId, CWnd* parent)
    : m_nTemplateId(templateId), m_pParent(parent), m_pImpl(std::make_unique<Impl>(*this)) {}

// The input watch is installed on the application and the window is held by a raw pointer, so both
// must be taken down here if the caller has not done it.
CDialogEx::~CDialogEx() {
    DestroyWindow();
}

bool CDialogEx::Impl::CreateWindowFromTemplate(bool modal) {
    const DialogTemplate* dialogTemplate = FindDialogTemplate(m_self.m_nTemplateId);
    // A dialog that already has a window is refused as well, since a second one would overwrite
    // the pointers to the first.
    if (dialogTemplate == nullptr || WidgetOf(&m_self) != nullptr) {
        return false;
    }
    // Qt ties a dialog to a top-level window, so a parent that is itself a control or a child is
    // replaced by the window it sits in.
    QWidget* owner = m_self.m_pParent != nullptr ? WidgetOf(m_self.m_pParent) : nullptr;
    auto* window = new DialogWindow(&m_self, owner != nullptr ? owner->window() : nullptr);
    m_pWindow = window;
    AttachWidget(m_self, window, 0, nullptr, true);
    MessageQueue::Open(m_self.GetSafeHwnd(), window);
    window->setWindowTitle(QString::fromWCharArray(dialogTemplate->caption));
    if (modal) {
        window->setWindowModality(Qt::ApplicationModal);
    }
    // CustomizeWindowHint switches off Qt's default title bar buttons, so close, minimize and
    // maximize appear only where the template's style bits add them.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if ((dialogTemplate->style & WS_SYSMENU) != 0) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    }
    if ((dialogTemplate->style & WS_MINIMIZEBOX) != 0) {
        flags |= Qt::WindowMinimizeButtonHint;
    }
    if ((dialogTemplate->style & WS_MAXIMIZEBOX) != 0) {
        flags |= Qt::WindowMaximizeButtonHint;
    }
    window->setWindowFlags(flags);

    // The order matters from here on: MeasureBaseUnits reads this font, and MapDialogRect, which
    // places every template control below, reads the measured units. `m_laidOut` records the units
    // the children are placed with, for ScaledLayout to compare against later.
    m_self.m_fntDialog.m_pImpl->font = std::make_unique<QFont>(DialogFontFamily());
    m_self.m_fntDialog.m_pImpl->font->setPointSize(dialogTemplate->pointSize);
    window->setFont(*m_self.m_fntDialog.m_pImpl->font);
    m_units = MeasureBaseUnits();
    m_laidOut = m_units;

    // The client widget and the control watch have to exist before the controls are made: the
    // client is their parent, and RegisterControl installs the watch only if it is already there.
    m_pClient = new QWidget(window);
    m_pClient->setObjectName("afxClient");
    CWnd::Impl::SetClient(m_self, m_pClient);
    m_pControlWatch = new ControlWatch(&m_self);
    m_pControlWatch->setParent(window);
    m_pInputWatch = new InputWatch(&m_self);
    m_pInputWatch->setParent(window);
    if ((dialogTemplate->style & WS_VSCROLL) != 0) {
        m_pScrollBar = new QScrollBar(Qt::Vertical, window);
        // The bar stays disabled until SetScrollInfo is given a range that can scroll;
        // ScrollIntoView relies on this to do nothing in the meantime.
        m_pScrollBar->setEnabled(false);
        QObject::connect(m_pScrollBar, &QAbstractSlider::actionTriggered, window,
                         [this](int action) { OnScrollAction(action); });
        // Letting go of the thumb is reported in two messages, the final position in the high word
        // and then the end of scrolling. After that the thumb returns to the value the handler has
        // set, which is where it already stands if the handler accepted the position.
        QObject::connect(m_pScrollBar, &QAbstractSlider::sliderReleased, window, [this] {
            m_self.SendMessageW(WM_VSCROLL,
                                MAKEWPARAM(static_cast<WORD>(SB_THUMBPOSITION),
                                           static_cast<WORD>(m_pScrollBar->sliderPosition())));
            m_self.SendMessageW(WM_VSCROLL, MAKEWPARAM(static_cast<WORD>(SB_ENDSCROLL), 0));
            m_pScrollBar->setSliderPosition(m_pScrollBar->value());
        });
    }

    for (const DialogItem& item : dialogTemplate->items) {
        // A control is kept only if its creation gave it a widget; otherwise the object is
        // destroyed here and the dialog opens without it.
        if (std::unique_ptr<CWnd> control = CreateControl(item);
            control != nullptr && WidgetOf(control.get()) != nullptr) {
            m_self.m_lstTemplateControls.push_back(std::move(control));
        }
    }

    CRect client = m_self.MapDialogRect({0, 0, dialogTemplate->cx, dialogTemplate->cy});
    int scrollBarWidth = m_pScrollBar != nullptr ? m_pScrollBar->sizeHint().width() : 0;
    // The scroll bar's width is added to the template's width, so the client keeps the full width
    // its controls were laid out for.
    window->resize(client.Width() + scrollBarWidth, client.Height());
    if ((dialogTemplate->style & WS_THICKFRAME) == 0) {
        // Equal minimum and maximum sizes are the mark of a dialog that cannot be resized;
        // FitFrameOnScreen and OnDpiChanged test for exactly that.
        window->setFixedSize(window->size());
    }
    PlaceOnScreen((dialogTemplate->style & WS_THICKFRAME) != 0,
                  (dialogTemplate->style & DS_CENTER) != 0);
    LayoutFrame();
    // The watch sees the events of the whole application, not just this window's, so DestroyWindow
    // has to remove it again. It is installed last, when the window is complete.
    qApp->installEventFilter(m_pInputWatch);
    return true;
}

// A template item's control, with its browse button where the item asks for one.
std::unique_ptr<CWnd> CDialogEx::Impl::CreateControl(const DialogItem& item) {
    CRect rect = m_self.MapDialogRect({item.x, item.y, item.x + item.cx, item.y + item.cy});
    std::unique_ptr<CWnd> control = m_self.MakeControl(item.kind, item.id, item.style, rect, L"");
    if (auto* browse = dynamic_cast<CMFCEditBrowseCtrl*>(control.get())) {
        if (item.browse == BrowseMode::File) {
            browse->EnableFileBrowseButton();
        } else if (item.browse == BrowseMode::Folder) {
            browse->EnableFolderBrowseButton();
        }
    }
    return control;
}

// The control factory: the one place that knows which class makes which kind of control.
std::unique_ptr<CWnd> CDialogEx::MakeControl(ControlKind kind, UINT id, DWORD style,
                                             const CRect& rect, const wchar_t* text) {
    // The results of the Create calls are not passed on: a control that could not be created still
    // comes back as an object, only without a widget, and callers have to test WidgetOf. A kind
    // with no case gives null.
    switch (kind) {
    case ControlKind::Static: {
        auto control = std::make_unique<CStatic>();
        control->Create(text, style, rect, this, id);
        return control;
    }
    case ControlKind::Edit: {
        auto control = std::make_unique<CEdit>();
        control->CreateEx(WS_EX_CLIENTEDGE, L"EDIT", text, style, rect, this, id);
        return control;
    }
    case ControlKind::EditBrowse: {
        auto control = std::make_unique<CMFCEditBrowseCtrl>();
        control->CreateEx(WS_EX_CLIENTEDGE, L"EDIT", text, style, rect, this, id);
        return control;
    }
    case ControlKind::PushButton:
    case ControlKind::CheckBox: {
        auto control = std::make_unique<CButton>();
        control->Create(text, style, rect, this, id);
        return control;
    }
    case ControlKind::Progress: {
        auto control = std::make_unique<CProgressCtrl>();
        control->Create(style, rect, this, id);
        return control;
    }
    }
    return nullptr;
}

// A dialog opens on the screen's available area with its title bar on it: one that is higher
// than the area opens as high as fits, if it can be resized (its content scrolls), never lower
// than the least size its WM_GETMINMAXINFO handler allows; one that is wider opens as wide as
// the area, if it can be resized, else it keeps its left edge, and so its title, on the
// screen, from where it can be moved. Until the window manager has framed the window, its
// frame is taken as two lines above the client and a quarter of a line on each other side;
// FitFrameOnScreen corrects that by the real frame once the window is shown.
void CDialogEx::Impl::PlaceOnScreen(bool resizable, bool centred) {
    QDialog* window = m_pWindow;
    if (resizable) {
        // The least size must be known before the resizing below, which uses it as the lower
        // bound.
        ApplyMinimumSize();
    }
    QScreen* screen = window->screen();
    if (screen == nullptr) {
        return;
    }
    QRect area = screen->availableGeometry();
    // Heights in dialog units are eighths of a line, so 16 units are two lines and 2 units a
    // quarter. With a line of 16 pixels at scale 1 that is 32 and 4, and an area 1040 high leaves
    // 1004 for the client.
    const int titleBar = m_self.MapDialogRect({0, 0, 0, 16}).Height();
    const int border = m_self.MapDialogRect({0, 0, 0, 2}).Height();
    const int height = area.height() - titleBar - border;
    const int width = area.width() - 2 * border;
    if (resizable && window->height() > height) {
        window->resize(window->width(), std::max(height, window->minimumHeight()));
    }
    if (resizable && window->width() > width) {
        window->resize(std::max(width, window->minimumWidth()), window->height());
    }
    if (centred) {
        // A window larger than the area gets an offset of 0 instead of a negative one, which would
        // push its title bar or left edge off the screen.
        window->move(area.left() + std::max(0, (area.width() - window->width()) / 2),
                     area.top() + std::max(0, (height - window->height()) / 2));
    }
}

// Once the window manager has framed a resizable dialog, the frame is known: a window whose
// frame is wider or higher than the available area is made smaller by the difference (never
// below its least size), and one whose frame reaches past the area is moved onto it, its
// title bar first.
void CDialogEx::Impl::FitFrameOnScreen() {
    QDialog* window = m_pWindow;
    QScreen* screen = window != nullptr ? window->screen() : nullptr;
    if (screen == nullptr || window->minimumSize() == window->maximumSize()) {
        return;
    }
    const QRect area = screen->availableGeometry();
    QRect frame = window->frameGeometry();
    // Only the excess is taken off: a frame 1100 high in an area of 1040 makes the window 60
    // lower, whatever the frame itself adds. A dimension that already fits gives 0 and stays as it
    // is.
    const QSize over(std::max(0, frame.width() - area.width()),
                     std::max(0, frame.height() - area.height()));
    if (!over.isNull()) {
        window->resize(std::max(window->width() - over.width(), window->minimumWidth()),
                       std::max(window->height() - over.height(), window->minimumHeight()));
        frame.setSize(frame.size() - over);
    }
    QPoint corner = frame.topLeft();
    // The far edge is applied first and the near edge last, so the top left corner wins when both
    // cannot be met. The + 1 is there because QRect's right() is the last pixel inside: in an area
    // 1920 wide, a frame 800 wide at x = 1500 moves to 1120.
    corner.setX(std::max(area.left(), std::min(corner.x(), area.right() + 1 - frame.width())));
    corner.setY(std::max(area.top(), std::min(corner.y(), area.bottom() + 1 - frame.height())));
    if (corner != frame.topLeft()) {
        window->move(corner);
    }
}

void CDialogEx::Impl::ApplyMinimumSize() {
    // The structure starts out zeroed, so when no handler writes a least size the window gets a
    // minimum of 0, which is no limit. The message is handled before SendMessageW returns, so a
    // pointer to a local is enough.
    MINMAXINFO limits{};
    m_self.SendMessageW(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    m_pWindow->setMinimumSize(limits.ptMinTrackSize.x, limits.ptMinTrackSize.y);
}

// The base units as Windows measures them: the average width of the alphabet and the height of
// the dialog font at its size in device pixels, hinted in full as GDI draws it (Qt's own
// metrics at a fractional scale are those of its scaled outline, rounded in the window's
// pixels: a line too low for its text).
CDialogEx::Impl::BaseUnits CDialogEx::Impl::MeasureBaseUnits() const {
    BaseUnits units;
    units.scale = m_pWindow->devicePixelRatioF();
    QFont device(*m_self.m_fntDialog.m_pImpl->font);
    // Points become device pixels here, rounded to whole ones: 8 points at 96 dpi and scale 1.25
    // are 8 * 96 * 1.25 / 72 = 13.3, so 13.
    device.setPixelSize(static_cast<int>(
        std::lround(device.pointSizeF() * m_pWindow->logicalDpiY() * units.scale / 72.0)));
    device.setHintingPreference(QFont::PreferFullHinting);
    // Metrics for a plain image count in its own pixels, which carry no scale factor; the window's
    // would count in logical pixels.
    const QImage canvas(1, 1, QImage::Format_ARGB32_Premultiplied);
    QFontMetrics metrics(device, &canvas);
    int average = metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The string has 52 letters. Dividing by 26, adding 1 and halving rounds the average to the
    // nearest whole pixel: a width of 390 gives 15, then 16 / 2 = 8, for an average of 7.5.
    units.x = (average / 26 + 1) / 2;
    units.y = metrics.height();
    return units;
}

// Measures again and, if the units differ, tells the dialog through WM_DPICHANGED, as Windows
// does, with a suggested rectangle. The new units are stored before the message goes out because
// ScaledLayout works from the difference between `m_units` and `m_laidOut`; `m_laidOut` changes
// only in OnDpiChanged, once the children have moved.
void CDialogEx::Impl::FollowScale() {
    if (m_pWindow == nullptr || m_pClient == nullptr) {
        return;
    }
    BaseUnits units = MeasureBaseUnits();
    if (units == m_units) {
        return;
    }
    m_units = units;
    // The window keeps its place and grows or shrinks with its content; the scroll bar keeps
    // its width.
    const QRect window = m_pWindow->geometry();
    const int scrollBarWidth = m_pScrollBar != nullptr ? m_pScrollBar->sizeHint().width() : 0;
    const CRect client = ScaledLayout({0, 0, window.width() - scrollBarWidth, window.height()});
    const CRect suggested{window.left(), window.top(),
                          window.left() + client.Width() + scrollBarWidth,
                          window.top() + client.Height()};
    // The DPI sent is that of the device, so 96 at scale 1.25 is reported as 120, in both halves
    // of wParam.
    const auto dpi = static_cast<WORD>(std::lround(m_pWindow->logicalDpiY() * units.scale));
    m_self.SendMessageW(WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

// A rectangle placed with the base units of the layout, placed with the current ones.
CRect CDialogEx::Impl::ScaledLayout(const CRect& placed) const {
    // Base units are in device pixels but Qt geometry is in logical ones, so each is divided by
    // its scale before they are compared. Going from 7 at scale 1 to 9 at scale 1.25 gives 7.2 /
    // 7, and an x of 100 becomes 103.
    const double fx = (m_units.x / m_units.scale) / (m_laidOut.x / m_laidOut.scale);
    const double fy = (m_units.y / m_units.scale) / (m_laidOut.y / m_laidOut.scale);
    auto x = [fx](LONG v) { return static_cast<LONG>(std::lround(v * fx)); };
    auto y = [fy](LONG v) { return static_cast<LONG>(std::lround(v * fy)); };
    return CRect{x(placed.left), y(placed.top), x(placed.right), y(placed.bottom)};
}

void CDialogEx::OnDpiChanged(UINT /*dpi*/, const CRect* suggested) {
    if (m_pImpl->m_pWindow == nullptr || m_pImpl->m_pClient == nullptr) {
        return;
    }
    for (QObject* child : m_pImpl->m_pClient->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget == nullptr) {
            continue;
        }
        const CRect placed = m_pImpl->ScaledLayout(FromQRect(widget->geometry()));
        if (CWnd* control = WndOfObject(widget); WidgetOf(control) == widget) {
            // A widget that belongs to a control object is moved through that object, so that a
            // class with its own MoveWindow can take part; other children are placed directly.
            control->MoveWindow(placed, 0);
        } else {
            widget->setGeometry(ToQRect(placed));
        }
    }
    // This may only follow the loop, since ScaledLayout reads the old units for each child. Left
    // out, the next change of scale would be applied on top of this one.
    m_pImpl->m_laidOut = m_pImpl->m_units;
    if (suggested != nullptr) {
        const bool fixed = m_pImpl->m_pWindow->minimumSize() == m_pImpl->m_pWindow->maximumSize();
        m_pImpl->m_pWindow->move(suggested->left, suggested->top);
        if (fixed) {
            m_pImpl->m_pWindow->setFixedSize(suggested->Width(), suggested->Height());
        } else {
            // The old minimum is dropped first, or it would stop the window from shrinking to the
            // suggested size. ApplyMinimumSize then asks the dialog for one that suits the new
            // units.
            m_pImpl->m_pWindow->setMinimumSize(0, 0);
            m_pImpl->m_pWindow->resize(suggested->Width(), suggested->Height());
            m_pImpl->ApplyMinimumSize();
        }
    }
    m_pImpl->LayoutFrame();
}

void CDialogEx::Impl::LayoutFrame() {
    if (m_pWindow == nullptr || m_pClient == nullptr) {
        return;
    }
    int scrollBarWidth = m_pScrollBar != nullptr ? m_pScrollBar->sizeHint().width() : 0;
    m_pClient->setGeometry(0, 0, m_pWindow->width() - scrollBarWidth, m_pWindow->height());
    if (m_pScrollBar != nullptr) {
        m_pScrollBar->setGeometry(m_pWindow->width() - scrollBarWidth, 0, scrollBarWidth,
                                  m_pWindow->height());
    }
}

void CDialogEx::RegisterControl(CWnd* control) {
    // A control registered under an id already in use takes its place, so GetDlgItem finds the
    // latest one. The map does not own the controls.
    m_mapControls[control->GetDlgCtrlID()] = control;
    if (QWidget* widget = WidgetOf(control);
        widget != nullptr && m_pImpl->m_pControlWatch != nullptr) {
        widget->installEventFilter(m_pImpl->m_pControlWatch);
    }
}

CWnd* CDialogEx::GetDlgItem(UINT id) const {
    auto it = m_mapControls.find(id);
    // An entry whose widget is gone counts as not found, so callers never receive a control
    // without a widget.
    return it != m_mapControls.end() && WidgetOf(it->second) != nullptr ? it->second : nullptr;
}

void CDialogEx::SetWindowTextW(const std::wstring& text) {
    if (m_pImpl->m_pWindow != nullptr) {
        m_pImpl->m_pWindow->setWindowTitle(ToQString(text));
    }
}

std::wstring CDialogEx::GetWindowTextW() const {
    return m_pImpl->m_pWindow != nullptr ? FromQString(m_pImpl->m_pWindow->windowTitle())
                                         : std::wstring();
}

BOOL CDialogEx::ShowWindow(int command) {
    if (m_pImpl->m_pWindow == nullptr) {
        return 0;
    }
    BOOL wasVisible = m_pImpl->m_pWindow->isVisible();
    if (command == SW_HIDE) {
        m_pImpl->m_pWindow->hide();
    } else {
        ShowTopLevel(m_pImpl->m_pWindow);
        // The frame is fitted only on the change from hidden to visible; showing a visible dialog
        // again leaves its size and place alone. The return value is the visibility before the
        // call.
        if (!wasVisible) {
            m_pImpl->FitFrameOnScreen();
        }
    }
    return wasVisible;
}

void CDialogEx::GetWindowRect(CRect* rect) const {
    if (m_pImpl->m_pWindow != nullptr && rect != nullptr) {
        *rect = FromQRect(m_pImpl->m_pWindow->frameGeometry());
    }
}

void CDialogEx::MoveWindow(const CRect& rect, BOOL repaint) {
    if (m_pImpl->m_pWindow != nullptr) {
        m_pImpl->m_pWindow->move(rect.left, rect.top);
        m_pImpl->m_pWindow->resize(rect.Width(), rect.Height());
        if (repaint) {
            m_pImpl->m_pWindow->update();
        }
    }
}

BOOL CDialogEx::RedrawWindow(const CRect* update, void* region, UINT flags) {
    if ((flags & RDW_UPDATENOW) != 0) {
        // The controls' held painting is released before the base class redraws, since the caller
        // asks for the result at once.
        for (const auto& [id, control] : m_mapControls) {
            ReleaseHeldPaint(control);
        }
    }
    return CWnd::RedrawWindow(update, region, flags);
}

CRect CDialogEx::MapDialogRect(const CRect& units) const {
    // The position is cut to whole device pixels first and then rounded to logical ones. With a
    // base unit of 7, 50 units are 350 / 4 = 87 device pixels, and at scale 1.25 that is 69.6, so
    // 70. Edges are mapped rather than sizes, so rectangles that share an edge in the template
    // still share it on screen.
    auto pixels = [this](LONG device) {
        return static_cast<LONG>(std::lround(device / m_pImpl->m_units.scale));
    };
    auto x = [this, pixels](LONG v) { return pixels(v * m_pImpl->m_units.x / 4); };
    auto y = [this, pixels](LONG v) { return pixels(v * m_pImpl->m_units.y / 8); };
    return CRect{x(units.left), y(units.top), x(units.right), y(units.bottom)};
}

INT_PTR CDialogEx::DoModal() {
    if (!m_pImpl->CreateWindowFromTemplate(true)) {
        return -1;
    }
    // Both are reset before OnInitDialog, which may already call EndDialog. IDCANCEL remains the
    // result if the loop ends without EndDialog, because the value returned by exec() is not used.
    m_bEnded = false;
    m_nResult = IDCANCEL;
    // The focus goes to the first tab stop, as Qt does when the window is shown.
    OnInitDialog();
    // OnInitDialog may have ended the dialog, destroyed its window or shown it, so each is tested
    // again. An action registered for this template runs once the window is visible and before the
    // loop starts; it may end the dialog too, hence the second test below.
    if (!m_bEnded && m_pImpl->m_pWindow != nullptr) {
        if (!m_pImpl->m_pWindow->isVisible()) {
            ShowTopLevel(m_pImpl->m_pWindow);
            m_pImpl->FitFrameOnScreen();
        }
        if (hooks::DialogAction action = hooks::TakeDialogAction(m_nTemplateId)) {
            action(*this);
        }
    }
    if (!m_bEnded && m_pImpl->m_pWindow != nullptr) {
        m_bInLoop = true;
        m_pImpl->m_pWindow->exec();
        m_bInLoop = false;
    }
    INT_PTR result = m_nResult;
    DestroyWindow();
    return result;
}

BOOL CDialogEx::Create(UINT templateId, CWnd* parent) {
    // A zero id or a null parent keeps what the constructor was given.
    if (templateId != 0) {
        m_nTemplateId = templateId;
    }
    if (parent != nullptr) {
        m_pParent = parent;
    }
    if (!m_pImpl->CreateWindowFromTemplate(false)) {
        return 0;
    }
    m_bEnded = false;
    OnInitDialog();
    if (!m_bEnded && m_pImpl->m_pWindow != nullptr && !m_pImpl->m_pWindow->isVisible()) {
        ShowTopLevel(m_pImpl->m_pWindow);
        m_pImpl->FitFrameOnScreen();
    }
    return 1;
}

BOOL CDialogEx::DestroyWindow() {
    if (m_pImpl->m_pWindow == nullptr) {
        return 0;
    }
    // The queue is closed and the application's filter removed while the handle and the watch
    // still exist.
    MessageQueue::Close(GetSafeHwnd());
    if (m_pImpl->m_pInputWatch != nullptr) {
        qApp->removeEventFilter(m_pImpl->m_pInputWatch);
    }
    m_lstTemplateControls.clear();
    m_mapControls.clear();
    m_pImpl->m_mapTimers.clear();
    // The members are cleared before the window is hidden and deleted, because both can cause
    // events that lead back into this object. With the pointer already null, those calls find no
    // window, and a nested DestroyWindow returns 0.
    QDialog* window = m_pImpl->m_pWindow;
    m_pImpl->m_pWindow = nullptr;
    m_pImpl->m_pClient = nullptr;
    m_pImpl->m_pScrollBar = nullptr;
    m_pImpl->m_pControlWatch = nullptr;
    m_pImpl->m_pInputWatch = nullptr;
    window->hide();
    // The client widget, the scroll bar, the two watches and every control widget are the
    // window's children and go with it.
    delete window;
    m_fntDialog.m_pImpl->font.reset();
    return 1;
}

// Within the modal loop done() makes exec() return. Before the loop `m_bEnded` is what counts:
// DoModal sees it and never enters the loop. A modeless dialog is only hidden and keeps its window
// until DestroyWindow.
void CDialogEx::EndDialog(int result) {
    m_nResult = result;
    m_bEnded = true;
    if (m_bInLoop && m_pImpl->m_pWindow != nullptr) {
        m_pImpl->m_pWindow->done(result);
    } else if (m_pImpl->m_pWindow != nullptr) {
        m_pImpl->m_pWindow->hide();
    }
}

void CDialogEx::Impl::DeliverPostedMessages() {
    for (const MSG& msg : MessageQueue::Take(m_self.GetSafeHwnd())) {
        // Any handler may destroy the window, so this is tested before each message, and the rest
        // of the batch is dropped once it is gone.
        if (m_pWindow == nullptr) {
            return;
        }
        m_self.SendMessageW(msg.message, msg.wParam, msg.lParam);
    }
}

UINT_PTR CDialogEx::SetTimer(UINT_PTR id, UINT elapse, void* /*timerProc*/) {
    if (m_pImpl->m_pWindow == nullptr) {
        return 0;
    }
    // An id that is already running is restarted with the new interval instead of firing twice.
    // The timer is a child of the window and ends with it, which is why DestroyWindow only needs
    // to clear the map.
    KillTimer(id);
    auto* timer = new QTimer(m_pImpl->m_pWindow);
    QObject::connect(timer, &QTimer::timeout, m_pImpl->m_pWindow,
                     [this, id] { SendMessageW(WM_TIMER, id); });
    timer->start(static_cast<int>(elapse));
    m_pImpl->m_mapTimers[id] = timer;
    return id;
}

BOOL CDialogEx::KillTimer(UINT_PTR id) {
    auto it = m_pImpl->m_mapTimers.find(id);
    if (it == m_pImpl->m_mapTimers.end()) {
        return 0;
    }
    it->second->stop();
    it->second->deleteLater(); // it may be the timer whose WM_TIMER is being handled
    m_pImpl->m_mapTimers.erase(it);
    return 1;
}

// ControlWatch asks for this on each paint of a control. The first WM_CTLCOLOR entry in the
// message map decides, even if it returns null; without an entry the virtual OnCtlColor is asked.
HBRUSH CDialogEx::CtlColor(CWnd* control, UINT kind) {
    for (const MessageMapEntry& entry : GetMessageMap()) {
        if (entry.message == WM_CTLCOLOR) {
            return reinterpret_cast<HBRUSH>(
                entry.handler(*this, kind, reinterpret_cast<LPARAM>(control)));
        }
    }
    CDC dc;
    return OnCtlColor(&dc, control, kind);
}

// Qt emits actionTriggered after the slider position has moved but before the value follows, so
// sliderPosition() is the wanted place and value() the current one. Resetting the position at the
// end keeps Qt from taking over a move the dialog did not make.
void CDialogEx::Impl::OnScrollAction(int action) {
    UINT code = SB_ENDSCROLL;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        code = SB_LINEDOWN;
        break;
    case QAbstractSlider::SliderSingleStepSub:
        code = SB_LINEUP;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = SB_PAGEDOWN;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = SB_PAGEUP;
        break;
    case QAbstractSlider::SliderToMinimum:
        code = SB_TOP;
        break;
    case QAbstractSlider::SliderToMaximum:
        code = SB_BOTTOM;
        break;
    case QAbstractSlider::SliderMove:
        code = SB_THUMBTRACK;
        break;
    default:
        return;
    }
    m_self.SendMessageW(WM_VSCROLL, MAKEWPARAM(static_cast<WORD>(code),
                                               static_cast<WORD>(m_pScrollBar->sliderPosition())));
    // The dialog places the bar itself through SetScrollPos; where it did not, the thumb goes back.
    m_pScrollBar->setSliderPosition(m_pScrollBar->value());
}

// Works out how far the control sticks out and asks the dialog to scroll there by message, so that
// its handler moves the bar and the content together. It covers direct children of the client
// only, whose geometry is in client coordinates.
void CDialogEx::Impl::ScrollIntoView(QWidget* control) {
    if (m_pScrollBar == nullptr || !m_pScrollBar->isEnabled() || m_pClient == nullptr ||
        control->parentWidget() != m_pClient) {
        return;
    }
    // A little room around the control, so that its frame and its neighbour's edge show.
    const int margin = m_self.MapDialogRect({0, 0, 0, 4}).Height();
    QRect placed = control->geometry();
    int d = 0;
    if (placed.top() < margin) {
        d = placed.top() - margin;
    } else if (placed.bottom() + margin >= m_pClient->height()) {
        // With a client 300 high, a margin of 6 and a bottom at 310 this is 310 + 6 - 300 + 1 =
        // 17, which puts the bottom at 293, just inside the margin.
        d = placed.bottom() + margin - m_pClient->height() + 1;
    }
    if (d != 0) {
        int target =
            std::clamp(m_pScrollBar->value() + d, m_pScrollBar->minimum(), m_pScrollBar->maximum());
        m_self.SendMessageW(
            WM_VSCROLL, MAKEWPARAM(static_cast<WORD>(SB_THUMBPOSITION), static_cast<WORD>(target)));
    }
}

int CDialogEx::SetScrollInfo(int bar, SCROLLINFO* info, BOOL /*redraw*/) {
    if (bar != SB_VERT || m_pImpl->m_pScrollBar == nullptr || info == nullptr) {
        return 0;
    }
    QSignalBlocker block(m_pImpl->m_pScrollBar);
    int page = static_cast<int>(info->nPage);
    // Windows counts the page as part of the range, Qt does not, so the last position is a page
    // short of the end: 0 to 599 with a page of 200 ends at 400. A page larger than the range ends
    // at the minimum.
    int limit = std::max(info->nMax - std::max(page - 1, 0), info->nMin);
    if ((info->fMask & (SIF_RANGE | SIF_PAGE)) != 0) {
        m_pImpl->m_pScrollBar->setRange(info->nMin, limit);
        m_pImpl->m_pScrollBar->setPageStep(std::max(page, 1));
        m_pImpl->m_pScrollBar->setSingleStep(std::max(page / 20, 1));
    }
    if ((info->fMask & SIF_POS) != 0) {
        m_pImpl->m_pScrollBar->setValue(info->nPos);
    }
    bool scrollable = limit > info->nMin && info->nMax >= info->nMin;
    m_pImpl->m_pScrollBar->setEnabled(scrollable);
    m_pImpl->m_pScrollBar->setVisible(scrollable || (info->fMask & SIF_DISABLENOSCROLL) != 0);
    return m_pImpl->m_pScrollBar->value();
}

int CDialogEx::SetScrollPos(int bar, int pos, BOOL /*redraw*/) {
    if (bar != SB_VERT || m_pImpl->m_pScrollBar == nullptr) {
        return 0;
    }
    int previous = m_pImpl->m_pScrollBar->value();
    // The handlers set the position themselves, so the bar's signals are held back while it moves.
    // Qt keeps the value within the range.
    QSignalBlocker block(m_pImpl->m_pScrollBar);
    m_pImpl->m_pScrollBar->setValue(pos);
    return previous;
}

int CDialogEx::GetScrollPos(int bar) const {
    return bar == SB_VERT && m_pImpl->m_pScrollBar != nullptr ? m_pImpl->m_pScrollBar->value() : 0;
}

int CDialogEx::ScrollWindowEx(int dx, int dy, const CRect* /*scroll*/, const CRect* /*clip*/,
                              void* /*update*/, CRect* /*updateRect*/, UINT flags) {
    if (m_pImpl->m_pClient == nullptr) {
        return 0;
    }
    // Children move only if the caller asks for it. The offset is added to where they stand now,
    // so a caller passes the change in position, negative dy for content moving up.
    if ((flags & SW_SCROLLCHILDREN) != 0) {
        for (QObject* child : m_pImpl->m_pClient->children()) {
            if (auto* widget = qobject_cast<QWidget*>(child)) {
                widget->move(widget->pos() + QPoint(dx, dy));
            }
        }
    }
    m_pImpl->m_pClient->update();
    return 1;
}

HICON CDialogEx::SetIcon(HICON icon, BOOL /*big*/) {
    if (m_pImpl->m_pWindow != nullptr && icon != nullptr) {
        // The handle is a pointer to a QIcon here. Qt takes a copy of the icon, so the window does
        // not depend on the handle afterwards.
        m_pImpl->m_pWindow->setWindowIcon(*reinterpret_cast<QIcon*>(icon));
    }
    return icon;
}

} // namespace afx
