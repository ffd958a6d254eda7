// The dialog layer's cases that only its Qt half shows: the label that paints once a frame
// within Qt's event loop, the message queue it keeps beside Qt's, its own message box label and
// its path shortening. Windows does these itself.

#include "DialogFixture.h"
#include "WindowInput.h"
#include "platform/afx/UserApi.h"
#include "platform/afx/qt/CompactPath.h"
#include "platform/afx/qt/WndImpl.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace afx;
using test::CRecordingDlg;
using test::DialogTest;
using test::kEdit;
using test::kLabel;

// The first repaint uses up the frame's paint, so the texts set after it arrive while the label
// may still be holding its next one back. Neither GetWindowTextW nor code run later by the event
// loop may see an older text because of that.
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
    // The zero timer stands for whatever the loop runs next. It only copies what it sees, and the
    // checks follow once the loop below has ended.
    QTimer::singleShot(0, [&] {
        shown = static_cast<QLabel*>(WidgetOf(Item(kLabel)))->text();
        announced =
            QAccessible::queryAccessibleInterface(WidgetOf(Item(kLabel)))->text(QAccessible::Name);
        ran = true;
    });
    // One pass may handle other events first, so the loop goes on until the timer has run.
    // WaitForMoreEvents sleeps between passes instead of spinning.
    while (!ran) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    EXPECT_EQ(shown.toStdString(), "third");
    EXPECT_EQ(announced.toStdString(), "third");
}

// A peek limited to one window must run that window's timers and input, and those that belong to
// no window, while the other window's stay queued and are not lost.
TEST_F(DialogTest, PumpingOneWindowHoldsTheTimersAndInputOfTheOthers) {
    CRecordingDlg other;
    ASSERT_TRUE(other.Create());
    std::vector<std::string> fired;
    auto timerOf = [&fired](QObject* owner, const std::string& name) {
        // The timer is a child of the dialog's widget, and this parent is what ties it to a
        // window.
        auto* timer = new QTimer(owner);
        QObject::connect(timer, &QTimer::timeout, [&fired, name, timer] {
            fired.push_back(name);
            // A zero timer would fire again on each pass. Stopping it after the first keeps each
            // name in the list once, and nothing is written to the list after the test has ended.
            timer->stop();
        });
        timer->start(0);
    };
    timerOf(WidgetOf(&m_dialog), "own");
    timerOf(WidgetOf(&other), "other");
    QTimer unowned; // the application's machinery belongs to no window
    unowned.setSingleShot(true);
    QObject::connect(&unowned, &QTimer::timeout, [&fired] { fired.push_back("unowned"); });
    unowned.start(0);
    for (CRecordingDlg* dialog : {&m_dialog, &other}) {
        // Posted, not sent, so the key waits in Qt's queue until a peek lets it through.
        QCoreApplication::postEvent(WidgetOf(dialog->GetDlgItem(kEdit)),
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_A, {}, "a"));
    }
    MSG msg;
    PeekMessageW(&msg, m_dialog.GetSafeHwnd(), 0, 0, PM_REMOVE);
    // The order in which the two zero timers fire is not part of the test, so the names are sorted
    // before comparing.
    std::sort(fired.begin(), fired.end());
    EXPECT_EQ(fired, (std::vector<std::string>{"own", "unowned"}));
    EXPECT_EQ(m_dialog.GetDlgItem(kEdit)->GetWindowTextW(), L"a");
    EXPECT_EQ(other.GetDlgItem(kEdit)->GetWindowTextW(), L"");

    PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); // the whole queue: the held timer fires
    EXPECT_EQ(fired.back(), "other");
}

// AfxMessageBox blocks until the box is answered, so a zero timer set beforehand inspects the box
// from inside its own event loop and then closes it with Escape. The values it gathers are checked
// after the call returns.
TEST(MessageBox, ShowsAndCopiesItsTextAsWrittenOnTheLinesItNeeds) {
    struct Case {
        const char* name;
        std::wstring text;
        UINT type;
        int answer; // to Escape
        int fewestLines;
        int mostLines;
    };
    // The long path has two runs of 90 letters with no space in them, so the box has to break
    // inside a word, yet the label, the accessible name and the copy must still hold the text
    // without added breaks. The range of 3 to 10 lines leaves room for different fonts and box
    // widths.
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
                // Hidden or empty labels don't count. The later check for exactly one entry also
                // ensures that the line count came from the message's own label.
                if (label->isVisible() && !label->text().isEmpty()) {
                    shown.push_back(label->text());
                    announced =
                        QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
                    // Whole lines that fit the label's height: a label 45 pixels high with a 15
                    // pixel font gives 3.
                    lines = label->contentsRect().height() / QFontMetrics(label->font()).height();
                    EXPECT_LE(label->geometry().right(), box->width()) << "the text is cut";
                }
            }
            // Cleared first, so that text left by the case before cannot pass for this one's copy.
            QGuiApplication::clipboard()->clear();
            QTest::keyClick(test::WindowHandleOf(box), Qt::Key_C, Qt::ControlModifier);
            copied = QGuiApplication::clipboard()->text();
            QTest::keyClick(test::WindowHandleOf(box), Qt::Key_Escape);
        });
        EXPECT_EQ(AfxMessageBox(c.text, c.type), c.answer);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], written);
        EXPECT_EQ(announced, written);
        // The copy may hold more than the message, so the text only has to be contained in it.
        EXPECT_TRUE(copied.contains(written)) << copied.toStdString();
        EXPECT_GE(lines, c.fewestLines);
        EXPECT_LE(lines, c.mostLines);
    }
}

// Each width is measured from the very text expected, so that text just fits. As the width
// shrinks, the ellipsis first replaces Sicherung and Steuerung, then Maschine as well, and at last
// Daten, while the drive and Werkzeug.ini stay whole. The same metrics measure and shorten, so the
// cases don't depend on which font is really found.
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
    // Which characters remain is left open here: the result must fit the width and show that
    // something was cut.
    EXPECT_LE(width(narrow), width("D:\\Werk"));
    EXPECT_TRUE(narrow.contains(QChar(0x2026))) << narrow.toStdString();
}
