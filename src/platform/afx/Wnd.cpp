#include "platform/afx/Wnd.h"

#include "platform/afx/Dialog.h"
#include "platform/afx/Internal.h"
#include "platform/afx/QtBridge.h"
#include "platform/win/Paths.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace afx {

namespace {

// A static text control. A status line can be set far more often than a screen shows frames
// (once for every file of a run). Within a frame of its last paint the label holds its paints
// and keeps a new text as it came, unconverted; the widget takes the text of that moment when
// the frame comes, and before anything can look at it: before the event loop delivers any
// event (a timer, input, a query of an assistive technology) and when the program reads it. A
// text replaced before the next frame is neither converted, laid out, drawn nor announced.
class StaticLabel : public QLabel {
public:
    using QLabel::QLabel;
    ~StaticLabel() override { std::erase(Waiting(), this); }
    StaticLabel(const StaticLabel&) = delete;
    StaticLabel& operator=(const StaticLabel&) = delete;

    // A static control has the size its dialog gives it, never one of its own: with its size
    // fixed, a new text does not ask the dialog to lay it out again.
    void Place(const QRect& rect) {
        setFixedSize(rect.size());
        setGeometry(rect);
    }

    void SetText(const std::wstring& text) {
        using Clock = std::chrono::steady_clock;
        if (!m_bHeld && !m_bPaintDue) {
            Clock::time_point now = Clock::now();
            if (now - m_lastPaint < m_frame) {
                // Painted less than a frame ago: the next paint waits for the next frame.
                m_bHeld = true;
                setUpdatesEnabled(false);
                if (m_release == nullptr) {
                    m_release = new QTimer(this);
                    m_release->setSingleShot(true);
                    m_release->setTimerType(Qt::PreciseTimer);
                    connect(m_release, &QTimer::timeout, this, [this] { Release(); });
                }
                m_release->start(
                    std::chrono::ceil<std::chrono::milliseconds>(m_frame - (now - m_lastPaint)));
            } else {
                // The screen shows the text before the caller goes on: the next file may take
                // long, and no event is handled while it is packed.
                setText(ToQString(text));
                repaint();
                return;
            }
        }
        if (!m_bHeld) {
            setText(ToQString(text)); // no text waits: one waits only while the paint is held
            return;
        }
        m_waitingText.assign(text);
        if (!m_bTextWaits) {
            m_bTextWaits = true;
            Waiting().push_back(this);
            WatchEvents();
        }
    }

    // Lets a held paint happen: at the next frame, or at once for a repaint that must not wait.
    void Release() {
        TakeWaitingText();
        if (m_bHeld) {
            m_release->stop();
            m_bHeld = false;
            m_bPaintDue = true;
            setUpdatesEnabled(true); // paints the text of this moment
        }
    }

    // Paints a held text once its frame has come; for a caller that handles no events
    // meanwhile (a large file being packed).
    void PaintIfDue() {
        if (m_bHeld && std::chrono::steady_clock::now() - m_lastPaint >= m_frame) {
            Release();
            repaint();
        }
    }

    // Shortens each line wider than the label in the middle, as a path is shortened: the
    // drive and the file name stay whole (SS_PATHELLIPSIS). The text itself stays whole, for
    // the program and for assistive technologies.
    void SetPathEllipsis(bool on) { m_bPathEllipsis = on; }

    // Gives the widget the text that waits for it, if there is one.
    void TakeWaitingText() {
        if (m_bTextWaits) {
            m_bTextWaits = false;
            std::erase(Waiting(), this);
            setText(ToQString(m_waitingText));
        }
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        m_bPaintDue = false;
        m_lastPaint = std::chrono::steady_clock::now();
        m_frame = FrameInterval();
        if (!m_bPathEllipsis) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        QRect area = contentsRect();
        QFontMetrics metrics(font());
        Qt::Alignment across = alignment() & Qt::AlignHorizontal_Mask;
        int top = area.top();
        for (const QString& line : text().split('\n')) {
            style()->drawItemText(&painter, QRect(area.left(), top, area.width(), metrics.height()),
                                  static_cast<int>(across | Qt::AlignTop), palette(), isEnabled(),
                                  CompactPath(line, metrics, area.width()), foregroundRole());
            top += metrics.lineSpacing();
        }
    }

private:
    // The labels whose text waits for them.
    static std::vector<StaticLabel*>& Waiting() {
        static std::vector<StaticLabel*> labels;
        return labels;
    }

    // Before the application delivers any event, every waiting text is given to its label.
    class EventWatch : public QObject {
    protected:
        bool eventFilter(QObject* /*receiver*/, QEvent* /*event*/) override {
            for (StaticLabel* label : std::exchange(Waiting(), {})) {
                label->TakeWaitingText();
            }
            return false;
        }
    };

    static void WatchEvents() {
        static QPointer<QObject> watch;
        if (watch == nullptr && QCoreApplication::instance() != nullptr) {
            watch = new EventWatch;
            watch->setParent(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(watch);
        }
    }

    std::chrono::nanoseconds FrameInterval() const {
        QScreen* display = screen();
        double hertz = display != nullptr ? display->refreshRate() : 60.0;
        hertz = std::clamp(std::isfinite(hertz) ? hertz : 60.0, 20.0, 240.0);
        return std::chrono::nanoseconds(static_cast<long long>(1e9 / hertz));
    }

    std::chrono::steady_clock::time_point m_lastPaint;
    std::chrono::nanoseconds m_frame{0}; // of the screen the label was last painted on
    bool m_bHeld = false;                // paints wait for the next frame
    bool m_bPaintDue = false;            // a paint was asked for and has not happened yet
    QTimer* m_release = nullptr;         // lets a held paint happen at the next frame
    std::wstring m_waitingText;          // the newest text, while the widget has not taken it
    bool m_bTextWaits = false;
    bool m_bPathEllipsis = false;
};

} // namespace

CFont::CFont() = default;
CFont::~CFont() = default;

struct HBRUSH__ {
    COLORREF color;
};

namespace {

constexpr const char* kWndProperty = "afxWnd";

QWidget* NewEdit(QWidget* parent, DWORD exStyle, DWORD style) {
    auto* edit = new QLineEdit(parent);
    edit->setFrame((exStyle & WS_EX_CLIENTEDGE) != 0 || (style & WS_BORDER) != 0);
    edit->setReadOnly((style & ES_READONLY) != 0);
    edit->setAlignment(((style & ES_RIGHT) != 0 ? Qt::AlignRight : Qt::AlignLeft) |
                       Qt::AlignVCenter);
    return edit;
}

// Applies the style bits that every control shares and places it.
void Place(QWidget* widget, DWORD style, const CRect& rect) {
    widget->setGeometry(ToQRect(rect));
    widget->setEnabled((style & WS_DISABLED) == 0);
    widget->setHidden((style & WS_VISIBLE) == 0);
}

CDialogEx* DialogOf(CWnd* parent) {
    return dynamic_cast<CDialogEx*>(parent);
}

QWidget* ClientOf(CWnd* parent) {
    CDialogEx* dialog = DialogOf(parent);
    if (dialog == nullptr || dialog->GetWidget() == nullptr) {
        return nullptr;
    }
    return dialog->GetWidget()->findChild<QWidget*>("afxClient", Qt::FindDirectChildrenOnly);
}

// F4 and Alt+Down in an edit with a browse button open its picker, the keys that open a combo
// box's list.
class BrowseKeys : public QObject {
public:
    BrowseKeys(QObject* parent, std::function<void()> browse)
        : QObject(parent), m_browse(std::move(browse)) {}

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        auto* key = static_cast<QKeyEvent*>(event);
        bool opens = (key->key() == Qt::Key_F4 && key->modifiers() == Qt::NoModifier) ||
                     (key->key() == Qt::Key_Down && key->modifiers() == Qt::AltModifier);
        if (opens) {
            m_browse();
        }
        return opens;
    }

private:
    std::function<void()> m_browse;
};

QIcon BrowseIcon() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setBrush(Qt::black);
    painter.setPen(Qt::NoPen);
    for (int x : {3, 7, 11}) {
        painter.drawEllipse(QRectF(x - 1.2, 10, 2.4, 2.4));
    }
    return QIcon(pixmap);
}

} // namespace

QString CompactPath(const QString& line, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(line) <= width) {
        return line;
    }
    const QStringList parts = line.split('\\');
    const auto n = static_cast<int>(parts.size());
    // The first `lead` parts, an ellipsis, the parts from `trail` on.
    auto joined = [&parts](int lead, int trail) {
        return (parts.mid(0, lead) + QStringList{QStringLiteral("\u2026")} + parts.mid(trail))
            .join('\\');
    };
    auto fits = [&](int lead, int trail) {
        return metrics.horizontalAdvance(joined(lead, trail)) <= width;
    };
    if (n < 3 || !fits(1, n - 1)) {
        return metrics.elidedText(line, Qt::ElideMiddle, width);
    }
    int lead = 1;
    int trail = n - 1;
    if (trail > 2 && fits(2, trail)) {
        lead = 2; // the drive's first folder, as in "D:\Daten\..."
    }
    while (trail - 1 > lead && fits(lead, trail - 1)) {
        --trail;
    }
    return joined(lead, trail);
}

namespace {

// A control without a text of its own is labelled by the static text that comes right before
// it among its dialog's controls: that static names it and is its label for assistive
// technologies (Qt's buddy), as Windows names a control by the static before it.
void LabelByPrecedingStatic(QWidget* widget) {
    bool ownText = qobject_cast<QLabel*>(widget) != nullptr ||
                   qobject_cast<QPushButton*>(widget) != nullptr ||
                   (qobject_cast<QAbstractButton*>(widget) != nullptr &&
                    !static_cast<QAbstractButton*>(widget)->text().isEmpty());
    QWidget* parent = widget->parentWidget();
    if (ownText || parent == nullptr || widget->isWindow()) {
        return;
    }
    const QObjectList& siblings = parent->children();
    auto at = siblings.indexOf(widget);
    for (auto i = at - 1; i >= 0; --i) {
        if (auto* previous = qobject_cast<QWidget*>(siblings[i])) {
            if (auto* label = dynamic_cast<StaticLabel*>(previous)) {
                label->setBuddy(widget);
            }
            return;
        }
    }
}

} // namespace

CWnd* WindowOf(const QObject* object) {
    for (; object != nullptr; object = object->parent()) {
        QVariant value = object->property(kWndProperty);
        if (value.isValid()) {
            return reinterpret_cast<CWnd*>(value.value<quintptr>());
        }
    }
    return nullptr;
}

struct CWnd::WidgetRef {
    QPointer<QWidget> widget;
};

CWnd::CWnd() = default;

CWnd::~CWnd() {
    if (m_pDialog != nullptr && m_pDialog != this && m_pDialog->FindControl(m_nID) == this) {
        m_pDialog->UnregisterControl(m_nID);
    }
    if (QWidget* widget = GetWidget()) {
        widget->setProperty(kWndProperty, QVariant());
        QObject::disconnect(widget, nullptr, widget, nullptr);
        if (m_bOwnsWidget) {
            delete widget;
        }
    }
}

QWidget* CWnd::GetWidget() const {
    return m_pRef ? m_pRef->widget.data() : nullptr;
}

void CWnd::Attach(QWidget* widget, UINT id, CDialogEx* dialog, bool ownsWidget) {
    m_pRef = std::make_unique<WidgetRef>();
    m_pRef->widget = widget;
    m_nID = id;
    m_pDialog = dialog;
    m_bOwnsWidget = ownsWidget;
    widget->setProperty(kWndProperty, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        QObject::connect(edit, &QLineEdit::textEdited, edit, [this] {
            NotifyParent(EN_UPDATE);
            NotifyParent(EN_CHANGE);
        });
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        QObject::connect(button, &QAbstractButton::clicked, button,
                         [this] { NotifyParent(BN_CLICKED); });
    }
    if (dialog != nullptr && dialog != this) {
        dialog->RegisterControl(this);
    }
    LabelByPrecedingStatic(widget);
}

void CWnd::NotifyParent(UINT code) {
    if (m_pDialog != nullptr && m_pDialog != this) {
        m_pDialog->SendCommand(m_nID, code);
    }
}

CWnd* CWnd::GetDlgItem(UINT id) const {
    const auto* dialog = dynamic_cast<const CDialogEx*>(this);
    return dialog != nullptr ? dialog->FindControl(id) : nullptr;
}

void CWnd::SetWindowTextW(const std::wstring& text) {
    QWidget* widget = GetWidget();
    if (widget == nullptr) {
        return;
    }
    if (auto* label = dynamic_cast<StaticLabel*>(widget)) {
        label->SetText(text);
        return;
    }
    QString value = ToQString(text);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(value);
        edit->setCursorPosition(0);
        NotifyParent(EN_UPDATE);
        NotifyParent(EN_CHANGE);
    } else if (auto* other = qobject_cast<QLabel*>(widget)) {
        other->setText(value);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(value);
    } else if (widget->isWindow()) {
        widget->setWindowTitle(value);
    }
}

std::wstring CWnd::GetWindowTextW() const {
    QWidget* widget = GetWidget();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        return FromQString(edit->text());
    }
    if (auto* label = dynamic_cast<StaticLabel*>(widget)) {
        label->TakeWaitingText();
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        return FromQString(label->text());
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        return FromQString(button->text());
    }
    return widget != nullptr && widget->isWindow() ? FromQString(widget->windowTitle())
                                                   : std::wstring();
}

BOOL CWnd::EnableWindow(BOOL enable) {
    QWidget* widget = GetWidget();
    if (widget == nullptr) {
        return 0;
    }
    BOOL wasDisabled = !widget->isEnabled();
    widget->setEnabled(enable != 0);
    return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const {
    return GetWidget() != nullptr && GetWidget()->isEnabled();
}

BOOL CWnd::ShowWindow(int command) {
    QWidget* widget = GetWidget();
    if (widget == nullptr) {
        return 0;
    }
    BOOL wasVisible = widget->isVisible();
    if (command == SW_HIDE) {
        widget->hide();
    } else if (widget->isWindow()) {
        ShowTopLevel(widget);
    } else {
        widget->show();
    }
    return wasVisible;
}

BOOL CWnd::IsWindowVisible() const {
    return GetWidget() != nullptr && GetWidget()->isVisible();
}

BOOL CWnd::IsIconic() const {
    return GetWidget() != nullptr && GetWidget()->window()->isMinimized();
}

void CWnd::GetWindowRect(CRect* rect) const {
    QWidget* widget = GetWidget();
    if (widget == nullptr || rect == nullptr) {
        return;
    }
    if (widget->isWindow()) {
        *rect = FromQRect(widget->frameGeometry());
    } else {
        *rect = FromQRect(QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()));
    }
}

void CWnd::ScreenToClient(CRect* rect) const {
    QWidget* client = ClientWidget();
    if (client == nullptr || rect == nullptr) {
        return;
    }
    QPoint origin = client->mapFromGlobal(QPoint(rect->left, rect->top));
    rect->OffsetRect(origin.x() - rect->left, origin.y() - rect->top);
}

void CWnd::MoveWindow(const CRect& rect, BOOL repaint) {
    QWidget* widget = GetWidget();
    if (widget == nullptr) {
        return;
    }
    if (widget->isWindow()) {
        widget->move(rect.left, rect.top);
        widget->resize(rect.Width(), rect.Height());
    } else if (auto* label = dynamic_cast<StaticLabel*>(widget)) {
        label->Place(ToQRect(rect));
    } else {
        widget->setGeometry(ToQRect(rect));
    }
    if (repaint) {
        widget->update();
    }
}

BOOL CWnd::RedrawWindow(const CRect* /*update*/, void* /*region*/, UINT flags) {
    QWidget* widget = GetWidget();
    if (widget == nullptr) {
        return 0;
    }
    if ((flags & RDW_UPDATENOW) != 0) {
        // Painted now means with every text it holds, also one a static holds for its frame.
        if (auto* label = dynamic_cast<StaticLabel*>(widget)) {
            label->Release();
        }
        for (StaticLabel* label : widget->findChildren<StaticLabel*>()) {
            label->Release();
        }
        widget->repaint();
    } else {
        widget->update();
    }
    return 1;
}

void CWnd::SetAccessibleName(const std::wstring& name) {
    if (QWidget* widget = GetWidget()) {
        widget->setAccessibleName(ToQString(name));
    }
}

void CWnd::UpdateWindow() {
    if (auto* label = dynamic_cast<StaticLabel*>(GetWidget())) {
        label->PaintIfDue();
    }
}

CFont* CWnd::GetFont() const {
    return m_pDialog != nullptr ? m_pDialog->GetDialogFont() : nullptr;
}

void CWnd::SetFont(CFont* font, BOOL /*redraw*/) {
    if (GetWidget() != nullptr && font != nullptr && font->m_pFont != nullptr) {
        GetWidget()->setFont(*font->m_pFont);
    }
}

BOOL CWnd::SetForegroundWindow() {
    if (QWidget* widget = GetWidget()) {
        widget->window()->raise();
        widget->window()->activateWindow();
        return 1;
    }
    return 0;
}

QWidget* CWnd::ClientWidget() const {
    QWidget* widget = GetWidget();
    if (widget != nullptr && widget->isWindow()) {
        if (auto* client = widget->findChild<QWidget*>("afxClient", Qt::FindDirectChildrenOnly)) {
            return client;
        }
    }
    return widget;
}

void CWnd::ShowTopLevel(QWidget* widget) {
    widget->show();
    WaitUntilExposed(widget);
}

BOOL CStatic::Create(const std::wstring& text, DWORD style, const CRect& rect, CWnd* parent,
                     UINT id) {
    QWidget* client = ClientOf(parent);
    if (client == nullptr) {
        return 0;
    }
    auto* label = new StaticLabel(ToQString(text), client);
    label->setTextFormat(Qt::PlainText); // a static control shows its text as it is
    label->setWordWrap(true);
    label->setAlignment(((style & SS_CENTER) != 0 ? Qt::AlignHCenter : Qt::AlignLeft) |
                        Qt::AlignTop);
    label->SetPathEllipsis((style & SS_PATHELLIPSIS) != 0);
    Place(label, style, rect);
    label->Place(ToQRect(rect));
    Attach(label, id, DialogOf(parent), false);
    return 1;
}

BOOL CEdit::CreateEx(DWORD exStyle, const wchar_t* /*className*/, const std::wstring& text,
                     DWORD style, const CRect& rect, CWnd* parent, UINT id) {
    QWidget* client = ClientOf(parent);
    if (client == nullptr) {
        return 0;
    }
    QWidget* edit = NewEdit(client, exStyle, style);
    edit->setFocusPolicy((style & WS_TABSTOP) != 0 ? Qt::StrongFocus : Qt::ClickFocus);
    static_cast<QLineEdit*>(edit)->setText(ToQString(text));
    Place(edit, style, rect);
    Attach(edit, id, DialogOf(parent), false);
    return 1;
}

BOOL CButton::Create(const std::wstring& text, DWORD style, const CRect& rect, CWnd* parent,
                     UINT id) {
    QWidget* client = ClientOf(parent);
    if (client == nullptr) {
        return 0;
    }
    QAbstractButton* button = nullptr;
    if ((style & 0xF) == BS_AUTOCHECKBOX) {
        button = new QCheckBox(ToQString(text), client);
    } else {
        auto* push = new QPushButton(ToQString(text), client);
        push->setDefault((style & 0xF) == BS_DEFPUSHBUTTON);
        button = push;
    }
    button->setFocusPolicy((style & WS_TABSTOP) != 0 ? Qt::StrongFocus : Qt::ClickFocus);
    Place(button, style, rect);
    Attach(button, id, DialogOf(parent), false);
    return 1;
}

int CButton::GetCheck() const {
    auto* box = qobject_cast<QCheckBox*>(GetWidget());
    return box != nullptr && box->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

void CButton::SetCheck(int state) {
    if (auto* box = qobject_cast<QCheckBox*>(GetWidget())) {
        box->setChecked(state == BST_CHECKED);
    }
}

void CMFCEditBrowseCtrl::EnableFileBrowseButton(const std::wstring& defaultExtension,
                                                const std::wstring& filter) {
    m_mode = Mode::File;
    m_strDefaultExtension = defaultExtension;
    m_strFilter = filter;
    UpdateButton();
}

void CMFCEditBrowseCtrl::EnableFolderBrowseButton(const std::wstring& /*title*/, UINT /*flags*/) {
    m_mode = Mode::Folder;
    UpdateButton();
}

void CMFCEditBrowseCtrl::EnableBrowseButton(BOOL enable) {
    if (!enable) {
        m_mode = Mode::None;
    }
    UpdateButton();
}

BOOL CMFCEditBrowseCtrl::HasBrowseButton() const {
    return m_pAction != nullptr;
}

void CMFCEditBrowseCtrl::UpdateButton() {
    auto* edit = qobject_cast<QLineEdit*>(GetWidget());
    if (edit == nullptr) {
        return;
    }
    QAction* action = m_pAction;
    if (m_mode == Mode::None) {
        delete action;
        m_pAction = nullptr;
        delete m_pKeys;
        m_pKeys = nullptr;
        return;
    }
    if (action == nullptr) {
        action = edit->addAction(BrowseIcon(), QLineEdit::TrailingPosition);
        action->setText(ToQString(m_strBrowseName));
        QObject::connect(action, &QAction::triggered, edit, [this] { OnBrowse(); });
        m_pAction = action;
    }
    if (m_pKeys == nullptr) {
        m_pKeys = new BrowseKeys(edit, [this] { OnBrowse(); });
        edit->installEventFilter(m_pKeys);
    }
}

void CMFCEditBrowseCtrl::SetBrowseButtonName(const std::wstring& name) {
    m_strBrowseName = name;
    if (m_pAction != nullptr) {
        m_pAction->setText(ToQString(name));
    }
}

void CMFCEditBrowseCtrl::OnBrowse() {
    QWidget* widget = GetWidget();
    if (widget == nullptr || m_mode == Mode::None) {
        return;
    }
    std::wstring current = GetWindowTextW();
    std::optional<std::wstring> chosen;
    if (std::optional<std::optional<std::wstring>> queued = TakePickerAnswer()) {
        chosen = *queued;
    } else {
        std::optional<std::string> start = win::ToHostPath(current);
        QString startPath = start ? QString::fromStdString(*start) : QString();
        QString picked;
        if (m_mode == Mode::Folder) {
            picked = QFileDialog::getExistingDirectory(widget, QString(), startPath);
        } else {
            // "zip files|*.zip||" becomes "zip files (*.zip)"
            QStringList parts = ToQString(m_strFilter).split('|', Qt::SkipEmptyParts);
            QStringList filters;
            for (int i = 0; i + 1 < parts.size(); i += 2) {
                filters << parts[i] + " (" + parts[i + 1] + ")";
            }
            picked = QFileDialog::getSaveFileName(widget, QString(), startPath, filters.join(";;"),
                                                  nullptr, QFileDialog::DontConfirmOverwrite);
            if (!picked.isEmpty() && !m_strDefaultExtension.empty() &&
                !picked.section('/', -1).contains('.')) {
                picked += "." + ToQString(m_strDefaultExtension);
            }
        }
        if (!picked.isEmpty()) {
            chosen = win::ToWindowsPath(picked.toStdString());
        }
    }
    if (chosen && *chosen != current) {
        SetWindowTextW(*chosen);
    }
}

void CProgressCtrl::SetRange(short lower, short upper) {
    if (auto* bar = qobject_cast<QProgressBar*>(GetWidget())) {
        bar->setRange(lower, upper);
    }
}

int CProgressCtrl::SetPos(int pos) {
    auto* bar = qobject_cast<QProgressBar*>(GetWidget());
    if (bar == nullptr) {
        return 0;
    }
    int previous = bar->value();
    bar->setValue(pos);
    return previous;
}

int CProgressCtrl::GetPos() const {
    auto* bar = qobject_cast<QProgressBar*>(GetWidget());
    return bar != nullptr ? bar->value() : 0;
}

CBrush::~CBrush() {
    DeleteObject();
}

BOOL CBrush::CreateSolidBrush(COLORREF color) {
    DeleteObject();
    m_hBrush = new HBRUSH__{color};
    return 1;
}

void CBrush::DeleteObject() {
    delete m_hBrush;
    m_hBrush = nullptr;
}

COLORREF CBrush::ColorOf(HBRUSH brush) {
    return brush != nullptr ? brush->color : 0;
}

} // namespace afx
