#include "platform/afx/Dialog.h"

#include "WindowInput.h"
#include "platform/afx/Brush.h"
#include "platform/afx/Button.h"
#include "platform/afx/CompactPath.h"
#include "platform/afx/Contrast.h"
#include "platform/afx/Edit.h"
#include "platform/afx/EditBrowseCtrl.h"
#include "platform/afx/ProgressCtrl.h"
#include "platform/afx/ResourceTables.h"
#include "platform/afx/Static.h"
#include "platform/afx/TestHooks.h"
#include "platform/afx/ToolTipCtrl.h"
#include "platform/afx/UserApi.h"
#include "platform/afx/WinApp.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using namespace afx;

namespace {

constexpr UINT kTemplateId = 900;
constexpr UINT kEdit = 10;
constexpr UINT kBrowse = 11;
constexpr UINT kCheck = 12;
constexpr UINT kButton = 13;
constexpr UINT kLabel = 14;
constexpr UINT kDisabled = 15;

const DialogItem kItems[] = {
    {kEdit, ControlKind::Edit, 10, 10, 100, 14, WS_VISIBLE | WS_TABSTOP},
    {kBrowse, ControlKind::EditBrowse, 10, 30, 100, 14, WS_VISIBLE | WS_TABSTOP | ES_READONLY,
     BrowseMode::Folder},
    {kCheck, ControlKind::CheckBox, 10, 50, 8, 10, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX},
    {kButton, ControlKind::PushButton, 10, 70, 50, 14, WS_VISIBLE | WS_TABSTOP},
    {kLabel, ControlKind::Static, 10, 90, 80, 8, WS_VISIBLE},
    {kDisabled, ControlKind::Edit, 10, 110, 100, 14, WS_VISIBLE | WS_DISABLED},
    {IDCANCEL, ControlKind::PushButton, 70, 70, 50, 14, WS_VISIBLE | WS_TABSTOP},
};
const DialogTemplate kTemplate = {kTemplateId, 200,           130, WS_CAPTION | WS_VSCROLL,
                                  0,           L"Layer test", 8,   kItems};

constexpr UINT kPosted = WM_APP + 1;

// A dialog that writes down what reaches its handlers.
class CRecordingDlg : public CDialogEx {
public:
    CRecordingDlg() : CDialogEx(kTemplateId) {}

    BOOL OnInitDialog() override {
        CDialogEx::OnInitDialog();
        m_brush.CreateSolidBrush(RGB(255, 0, 0));
        if (m_endInInit) {
            EndDialog(IDOK);
        }
        return 1;
    }

    BOOL PreTranslateMessage(MSG* msg) override {
        if ((msg->message == WM_KEYDOWN || msg->message == WM_KEYUP) && msg->wParam == VK_F8) {
            m_events.push_back((msg->message == WM_KEYDOWN ? "keydown " : "keyup ") +
                               std::to_string(msg->wParam));
        } else if (msg->message == WM_MOUSEWHEEL) {
            m_events.push_back("wheel " +
                               std::to_string(static_cast<std::int32_t>(msg->wParam) >> 16));
        }
        return CDialogEx::PreTranslateMessage(msg);
    }

    std::vector<std::string> m_events;
    bool m_endInInit = false;
    CBrush m_brush;

protected:
    const MessageMap& GetMessageMap() const override {
        using T = CRecordingDlg;
        static const MessageMap map = {
            OnEnUpdateRange<T>(kEdit, kBrowse, &T::OnUpdate),
            OnEnChange<T>(kEdit, &T::OnChangeEdit),
            OnEnKillFocusRange<T>(kEdit, kBrowse, &T::OnKillFocus),
            OnBnClicked<T>(kCheck, &T::OnCheck),
            OnWmCtlColor<T>(&T::OnCtlColor),
            OnMessage<T>(kPosted, &T::OnPosted),
            OnWmTimer<T>(&T::OnTimer),
        };
        return map;
    }
    LRESULT OnPosted(WPARAM wParam, LPARAM) {
        m_events.push_back("posted " + std::to_string(wParam));
        return 0;
    }
    void OnTimer(UINT_PTR id) { m_events.push_back("timer " + std::to_string(id)); }
    void OnUpdate(UINT id) { m_events.push_back("update " + std::to_string(id)); }
    void OnChangeEdit() { m_events.push_back("change"); }
    void OnKillFocus(UINT id) { m_events.push_back("killfocus " + std::to_string(id)); }
    void OnCheck() { m_events.push_back("clicked"); }
    HBRUSH OnCtlColor(CDC* dc, CWnd* control, UINT kind) {
        if (control != nullptr && control->GetDlgCtrlID() == kDisabled) {
            return m_brush;
        }
        return CDialogEx::OnCtlColor(dc, control, kind);
    }
};

class DialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { hooks::AddDialogTemplate(&kTemplate); }
    void SetUp() override {
        ASSERT_TRUE(m_dialog.Create());
        m_dialog.GetWidget()->activateWindow();
        QApplication::setActiveWindow(m_dialog.GetWidget());
        m_dialog.m_events.clear();
    }
    QWidget* Widget(UINT id) { return m_dialog.GetDlgItem(id)->GetWidget(); }

    CRecordingDlg m_dialog;
};

} // namespace

TEST_F(DialogTest, TextChangesNotifyAtOnceWhetherSetOrTyped) {
    m_dialog.GetDlgItem(kEdit)->SetWindowTextW(L"set");
    EXPECT_EQ(m_dialog.m_events, (std::vector<std::string>{"update 10", "change"}));
    m_dialog.m_events.clear();
    QTest::keyClicks(Widget(kEdit), "ab");
    EXPECT_EQ(m_dialog.m_events,
              (std::vector<std::string>{"update 10", "change", "update 10", "change"}));
    EXPECT_EQ(m_dialog.GetDlgItem(kEdit)->GetWindowTextW(), L"abset"); // the caret starts at 0
}

TEST_F(DialogTest, LeavingAFieldRaisesKillFocus) {
    Widget(kEdit)->setFocus();
    QApplication::processEvents();
    m_dialog.m_events.clear();
    Widget(kBrowse)->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(m_dialog.m_events, (std::vector<std::string>{"killfocus 10"}));
}

TEST_F(DialogTest, ClickedComesFromTheUserOnly) {
    auto* check = dynamic_cast<CButton*>(m_dialog.GetDlgItem(kCheck));
    check->SetCheck(BST_CHECKED);
    EXPECT_TRUE(m_dialog.m_events.empty());
    QTest::mouseClick(Widget(kCheck), Qt::LeftButton, {}, QPoint(4, Widget(kCheck)->height() / 2));
    EXPECT_EQ(std::count(m_dialog.m_events.begin(), m_dialog.m_events.end(), "clicked"), 1);
    EXPECT_EQ(check->GetCheck(), BST_UNCHECKED);
}

TEST_F(DialogTest, TheColourHookPaintsADisabledField) {
    m_dialog.GetDlgItem(kDisabled)->RedrawWindow();
    QImage image = Widget(kDisabled)->grab().toImage();
    QColor inside = image.pixelColor(image.width() / 2, image.height() / 2);
    EXPECT_EQ(inside, QColor(255, 0, 0));
    QImage other = Widget(kEdit)->grab().toImage();
    EXPECT_NE(other.pixelColor(other.width() - 4, other.height() / 2), QColor(255, 0, 0));
}

TEST_F(DialogTest, AnImmediateRepaintPaintsBeforeItReturns) {
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    Widget(kLabel)->installEventFilter(&counter);
    m_dialog.GetDlgItem(kLabel)->SetWindowTextW(L"counting");
    m_dialog.GetDlgItem(kLabel)->RedrawWindow(nullptr, nullptr,
                                              RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    EXPECT_EQ(counter.paints, 1);
    Widget(kLabel)->removeEventFilter(&counter);
}

TEST_F(DialogTest, AStaticSetWithinAFrameIsCurrentForEveryReader) {
    CWnd* label = m_dialog.GetDlgItem(kLabel);
    label->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); // painted just now
    label->SetWindowTextW(L"first");
    label->SetWindowTextW(L"second");
    EXPECT_EQ(label->GetWindowTextW(), L"second");
    label->SetWindowTextW(L"third");
    // Whatever the event loop runs next sees the newest text, on the widget and for assistive
    // technologies.
    QString shown;
    QString announced;
    bool ran = false;
    QTimer::singleShot(0, [&] {
        shown = static_cast<QLabel*>(Widget(kLabel))->text();
        announced = QAccessible::queryAccessibleInterface(Widget(kLabel))->text(QAccessible::Name);
        ran = true;
    });
    while (!ran) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    EXPECT_EQ(shown.toStdString(), "third");
    EXPECT_EQ(announced.toStdString(), "third");
}

TEST_F(DialogTest, KeysAndTheWheelPassThePreTranslateHookOnce) {
    test::SendKey(Widget(kEdit), Qt::Key_F8, true);
    test::SendKey(Widget(kEdit), Qt::Key_F8, false);
    // A key-up comes once the key is not pressed again at once, as auto-repeat would.
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_dialog.m_events.size() == 2; }));
    // Qt reuses one event object for notch after notch; each passes the hook once.
    QWheelEvent wheel = test::WheelOver(Widget(kButton), -120);
    for (int notch = 0; notch < 3; ++notch) {
        test::SendWheel(Widget(kButton), wheel);
    }
    EXPECT_EQ(m_dialog.m_events, (std::vector<std::string>{"keydown 119", "keyup 119", "wheel -120",
                                                           "wheel -120", "wheel -120"}));
}

TEST_F(DialogTest, ToolTipsShowTheLatestTextOnceActive) {
    CToolTipCtrl tips;
    tips.Create(&m_dialog);
    tips.AddTool(m_dialog.GetDlgItem(kLabel), L"first");
    tips.AddTool(m_dialog.GetDlgItem(kLabel), L"second");
    EXPECT_EQ(Widget(kLabel)->toolTip(), "");
    tips.Activate(1);
    EXPECT_EQ(Widget(kLabel)->toolTip(), "second");
    tips.AddTool(m_dialog.GetDlgItem(kLabel), L"third");
    EXPECT_EQ(Widget(kLabel)->toolTip(), "third");
}

TEST_F(DialogTest, BrowsingSetsThePickedPathWithItsNotifications) {
    auto* browse = dynamic_cast<CMFCEditBrowseCtrl*>(m_dialog.GetDlgItem(kBrowse));
    ASSERT_TRUE(browse->HasBrowseButton());
    hooks::QueuePickerAnswer(std::wstring(L"D:\\Chosen"));
    browse->OnBrowse();
    hooks::QueuePickerAnswer(std::nullopt);
    browse->OnBrowse();
    EXPECT_EQ(browse->GetWindowTextW(), L"D:\\Chosen");
    EXPECT_EQ(m_dialog.m_events, (std::vector<std::string>{"update 11"}));
    browse->EnableBrowseButton(0);
    EXPECT_FALSE(browse->HasBrowseButton());
}

TEST_F(DialogTest, EscapeSendsCancelAndEndsTheDialog) {
    QTest::keyClick(Widget(kEdit), Qt::Key_Escape);
    EXPECT_TRUE(m_dialog.HasEnded());
}

TEST_F(DialogTest, PumpingOneWindowHoldsTheTimersAndInputOfTheOthers) {
    CRecordingDlg other;
    ASSERT_TRUE(other.Create());
    std::vector<std::string> fired;
    auto timerOf = [&fired](QObject* owner, const std::string& name) {
        auto* timer = new QTimer(owner);
        QObject::connect(timer, &QTimer::timeout, [&fired, name, timer] {
            fired.push_back(name);
            timer->stop();
        });
        timer->start(0);
    };
    timerOf(m_dialog.GetWidget(), "own");
    timerOf(other.GetWidget(), "other");
    QTimer unowned; // the application's machinery belongs to no window
    unowned.setSingleShot(true);
    QObject::connect(&unowned, &QTimer::timeout, [&fired] { fired.push_back("unowned"); });
    unowned.start(0);
    for (CRecordingDlg* dialog : {&m_dialog, &other}) {
        QCoreApplication::postEvent(dialog->GetDlgItem(kEdit)->GetWidget(),
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_A, {}, "a"));
    }
    MSG msg;
    PeekMessageW(&msg, m_dialog.GetSafeHwnd(), 0, 0, PM_REMOVE);
    std::sort(fired.begin(), fired.end());
    EXPECT_EQ(fired, (std::vector<std::string>{"own", "unowned"}));
    EXPECT_EQ(m_dialog.GetDlgItem(kEdit)->GetWindowTextW(), L"a");
    EXPECT_EQ(other.GetDlgItem(kEdit)->GetWindowTextW(), L"");

    PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); // the whole queue: the held timer fires
    EXPECT_EQ(fired.back(), "other");
}

// Handles are never given twice, so a worker's post to a window that is gone reaches no
// window made since; a timer ticks until it is killed.
TEST_F(DialogTest, PostsReachTheirWindowAloneAndTimersTickUntilKilled) {
    std::vector<HWND> handles;
    for (int i = 0; i < 2; ++i) {
        CRecordingDlg gone; // the same place each time
        ASSERT_TRUE(gone.Create());
        handles.push_back(gone.GetSafeHwnd());
    }
    EXPECT_NE(handles[0], handles[1]);
    EXPECT_EQ(PostMessageW(handles[0], kPosted, 1, 0), 0);
    EXPECT_EQ(PostMessageW(m_dialog.GetSafeHwnd(), kPosted, 2, 0), 1);
    m_dialog.SetTimer(7, 10);
    auto ticks = [this](const char* timer) {
        return std::count(m_dialog.m_events.begin(), m_dialog.m_events.end(), timer);
    };
    EXPECT_TRUE(QTest::qWaitFor([&ticks] { return ticks("timer 7") >= 2; }, 30000));
    EXPECT_EQ(m_dialog.KillTimer(7), 1);
    const auto killedAt = ticks("timer 7");
    m_dialog.SetTimer(8, 10); // ticks in the time the killed one would have ticked
    EXPECT_TRUE(QTest::qWaitFor([&ticks] { return ticks("timer 8") >= 3; }, 30000));
    m_dialog.KillTimer(8);
    EXPECT_EQ(ticks("timer 7"), killedAt);
    EXPECT_EQ(std::count(m_dialog.m_events.begin(), m_dialog.m_events.end(), "posted 2"), 1);
    EXPECT_EQ(std::count(m_dialog.m_events.begin(), m_dialog.m_events.end(), "posted 1"), 0);
}

namespace {

using test::ScreenAt;

void PutOn(CDialogEx& dialog, QScreen* screen) {
    test::PutOn(dialog.GetWidget(), screen);
}

// The window's size (under id 0) and each control's place, in device pixels.
std::map<UINT, QRectF> DeviceLayout(CDialogEx& dialog) {
    QWidget* window = dialog.GetWidget();
    const qreal scale = window->devicePixelRatioF();
    auto device = [scale](const QRect& r) {
        return QRectF(r.x() * scale, r.y() * scale, r.width() * scale, r.height() * scale);
    };
    std::map<UINT, QRectF> layout{{0, device(QRect(QPoint(), window->size()))}};
    for (const DialogItem& item : kItems) {
        layout[item.id] = device(dialog.GetDlgItem(item.id)->GetWidget()->geometry());
    }
    return layout;
}

// Every edge within `tolerance` device pixels of the other layout's.
void ExpectSameLayout(const std::map<UINT, QRectF>& actual, const std::map<UINT, QRectF>& expected,
                      double tolerance) {
    for (const auto& [id, rect] : expected) {
        const QRectF& other = actual.at(id);
        EXPECT_NEAR(other.left(), rect.left(), tolerance) << id;
        EXPECT_NEAR(other.top(), rect.top(), tolerance) << id;
        EXPECT_NEAR(other.right(), rect.right(), tolerance) << id;
        EXPECT_NEAR(other.bottom(), rect.bottom(), tolerance) << id;
    }
}

// The first and last rows of an image that hold anything but its top left pixel's colour.
std::pair<int, int> InkRows(const QImage& image) {
    const QRgb background = image.pixel(0, 0);
    int first = -1;
    int last = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) + 60 < qGray(background)) {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
        }
    }
    return {first, last};
}

// The bounding box of what an image holds besides its commonest colour, the background.
QRect InkBox(const QImage& image) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            ++counts[image.pixel(x, y)];
        }
    }
    const QRgb background =
        std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
            return a.second < b.second;
        })->first;
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (std::abs(qGray(image.pixel(x, y)) - qGray(background)) > 40) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

} // namespace

// A check box 8 dialog units wide (the main dialog's rows) shows its box whole at every scale,
// checked or not: the ink is a square, with the frame's right and bottom edges inside the
// control, as Windows fits its box to the control.
TEST(DialogScale, CheckBoxesShowTheirBoxWholeAtEveryScale) {
    hooks::AddDialogTemplate(&kTemplate);
    for (double scale : {1.0, 1.25, 1.5, 2.0}) {
        CRecordingDlg owner;
        ASSERT_TRUE(owner.Create());
        PutOn(owner, ScreenAt(scale));
        CRecordingDlg made;
        ASSERT_TRUE(made.Create(0, &owner));
        ASSERT_EQ(made.GetWidget()->devicePixelRatioF(), scale);
        auto* check = dynamic_cast<CButton*>(made.GetDlgItem(kCheck));
        ASSERT_NE(check, nullptr);
        for (int state : {BST_UNCHECKED, BST_CHECKED}) {
            SCOPED_TRACE(testing::Message() << scale << (state == BST_CHECKED ? " checked" : ""));
            check->SetCheck(state);
            const QImage image = check->GetWidget()->grab().toImage();
            const QRect ink = InkBox(image);
            ASSERT_FALSE(ink.isEmpty());
            EXPECT_NEAR(ink.width(), ink.height(), 1)
                << "ink " << ink.width() << " x " << ink.height() << " in " << image.width()
                << " x " << image.height();
            EXPECT_LT(ink.right(), image.width());
            EXPECT_LT(ink.bottom(), image.height());
        }
    }
}

// A dialog made on a screen of any scale has its controls as high as its font, so heights grow
// as widths do; one dragged there is laid out again the same, and again as before once back.
TEST(DialogScale, ControlsGrowWithTheFontAtEveryScale) {
    hooks::AddDialogTemplate(&kTemplate);
    CRecordingDlg dragged;
    ASSERT_TRUE(dragged.Create());
    QScreen* first = ScreenAt(1.0);
    ASSERT_NE(first, nullptr);
    PutOn(dragged, first);
    const std::map<UINT, QRectF> at100 = DeviceLayout(dragged);
    for (double scale : {1.25, 1.5, 2.0}) {
        SCOPED_TRACE(scale);
        QScreen* screen = ScreenAt(scale);
        ASSERT_NE(screen, nullptr);
        CRecordingDlg owner;
        ASSERT_TRUE(owner.Create());
        PutOn(owner, screen);
        CRecordingDlg made;
        ASSERT_TRUE(made.Create(0, &owner));
        ASSERT_EQ(made.GetWidget()->devicePixelRatioF(), scale);
        const std::map<UINT, QRectF> layout = DeviceLayout(made);
        for (const auto& [id, rect] : layout) {
            const double wider = rect.width() / (scale * at100.at(id).width());
            const double higher = rect.height() / (scale * at100.at(id).height());
            EXPECT_NEAR(higher, wider, 0.1) << id;
            EXPECT_NEAR(higher, 1.0, 0.1) << id;
        }

        PutOn(dragged, screen);
        EXPECT_EQ(dragged.GetWidget()->devicePixelRatioF(), scale);
        ExpectSameLayout(DeviceLayout(dragged), layout, 2 * scale);
        PutOn(dragged, first);
        ExpectSameLayout(DeviceLayout(dragged), at100, 1.0);
    }
}

// A label one line of dialog units high shows its text whole, descenders and all, at every
// scale: its ink is that of the same label three times as high.
TEST(DialogScale, LabelsShowTheirTextWholeAtEveryScale) {
    hooks::AddDialogTemplate(&kTemplate);
    for (double scale : {1.0, 1.25, 1.5, 2.0}) {
        SCOPED_TRACE(scale);
        CRecordingDlg owner;
        ASSERT_TRUE(owner.Create());
        PutOn(owner, ScreenAt(scale));
        CRecordingDlg made;
        ASSERT_TRUE(made.Create(0, &owner));
        ASSERT_EQ(made.GetWidget()->devicePixelRatioF(), scale);
        CWnd* label = made.GetDlgItem(kLabel);
        label->SetWindowTextW(L"Config: gjpqy");
        QWidget* widget = label->GetWidget();
        const std::pair<int, int> ink = InkRows(widget->grab().toImage());
        ASSERT_GE(ink.first, 0);
        widget->resize(widget->width(), 3 * widget->height());
        EXPECT_EQ(ink, InkRows(widget->grab().toImage()));
    }
}

TEST(ModalRun, EndsInInitWithoutALoopAndAnswersMessageBoxesFromTheQueue) {
    hooks::AddDialogTemplate(&kTemplate);
    CRecordingDlg dialog;
    dialog.m_endInInit = true;
    EXPECT_EQ(dialog.DoModal(), IDOK);
    hooks::ClearMessageBoxes();
    hooks::QueueMessageBoxAnswer(IDCANCEL);
    EXPECT_EQ(AfxMessageBox(L"Overwrite?", MB_OKCANCEL), IDCANCEL);
    ASSERT_EQ(hooks::ShownMessages().size(), 1u);
    EXPECT_EQ(hooks::ShownMessages()[0].text, L"Overwrite?");
    EXPECT_EQ(hooks::ShownMessages()[0].caption, AfxGetAppName());
}

TEST(MessageBox, ShowsAndCopiesItsTextAsWrittenOnTheLinesItNeeds) {
    struct Case {
        const char* name;
        std::wstring text;
        UINT type;
        int answer; // to Escape
        int fewestLines;
        int mostLines;
    };
    for (const Case& c : std::vector<Case>{
             {"a short message on one line, in a box as narrow as its one button", L"Fertig!",
              MB_OK, IDOK, 1, 1},
             {"a path wider than the box, wrapped",
              L"Z:\\tmp\\" + std::wstring(90, L'x') + L"\\" + std::wstring(90, L'y') +
                  L"\\TarvokZIP.zip already exists.",
              MB_OKCANCEL, IDCANCEL, 3, 10},
         }) {
        SCOPED_TRACE(c.name);
        const QString written = QString::fromStdWString(c.text);
        std::vector<QString> shown;
        QString announced;
        QString copied;
        int lines = 0;
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            for (QLabel* label : box->findChildren<QLabel*>()) {
                if (label->isVisible() && !label->text().isEmpty()) {
                    shown.push_back(label->text());
                    announced =
                        QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
                    lines = label->contentsRect().height() / QFontMetrics(label->font()).height();
                    EXPECT_LE(label->geometry().right(), box->width()) << "the text is cut";
                }
            }
            QGuiApplication::clipboard()->clear();
            QTest::keyClick(test::WindowHandleOf(box), Qt::Key_C, Qt::ControlModifier);
            copied = QGuiApplication::clipboard()->text();
            QTest::keyClick(test::WindowHandleOf(box), Qt::Key_Escape);
        });
        EXPECT_EQ(AfxMessageBox(c.text, c.type), c.answer);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], written);
        EXPECT_EQ(announced, written);
        EXPECT_TRUE(copied.contains(written)) << copied.toStdString();
        EXPECT_GE(lines, c.fewestLines);
        EXPECT_LE(lines, c.mostLines);
    }
}

TEST(CompactPath, KeepsTheDriveAndTheFileNameWhole) {
    QFont font("Liberation Sans");
    font.setPointSize(8);
    QFontMetrics metrics(font);
    const QString path = "D:\\Daten\\Sicherung\\Steuerung\\Maschine\\Werkzeug.ini";
    auto width = [&metrics](const QString& text) { return metrics.horizontalAdvance(text); };
    struct Case {
        int width;
        QString shown;
    };
    for (const Case& c : std::vector<Case>{
             {width(path), path},
             {width("D:\\Daten\\\u2026\\Maschine\\Werkzeug.ini"),
              "D:\\Daten\\\u2026\\Maschine\\Werkzeug.ini"},
             {width("D:\\Daten\\\u2026\\Werkzeug.ini"), "D:\\Daten\\\u2026\\Werkzeug.ini"},
             {width("D:\\\u2026\\Werkzeug.ini"), "D:\\\u2026\\Werkzeug.ini"},
         }) {
        EXPECT_EQ(CompactPath(path, metrics, c.width), c.shown) << c.width;
    }
    // Too narrow for the drive and the file name: characters go from the middle.
    QString narrow = CompactPath(path, metrics, width("D:\\Werk"));
    EXPECT_LE(width(narrow), width("D:\\Werk"));
    EXPECT_TRUE(narrow.contains(QChar(0x2026))) << narrow.toStdString();
}
