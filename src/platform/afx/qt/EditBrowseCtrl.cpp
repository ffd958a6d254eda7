/*
 * Adds a browse button to a text edit and lets the user pick a folder or a file name with it.
 * UpdateButton keeps the button and the key filter in step with the mode, and both lead to
 * OnBrowse. OnBrowse takes its answer from a test's queue or from a Qt file dialog, then writes a
 * changed path back into the edit. Paths are converted to the host's form for the dialog and back
 * to the Windows form for the text.
 */
#include "platform/afx/EditBrowseCtrl.h"

#include "platform/afx/TestHooks.h"
#include "platform/afx/qt/QtBridge.h"
#include "platform/afx/qt/WndImpl.h"
#include "platform/win/Paths.h"

#include <QAction>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>

#include <functional>
#include <optional>
#include <utility>

namespace afx {

namespace {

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
        // True keeps the key from the edit; every other key goes on to it.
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
        // Each dot is 2.4 wide around its x: the first spans 1.8 to 4.2.
        painter.drawEllipse(QRectF(x - 1.2, 10, 2.4, 2.4));
    }
    return QIcon(pixmap);
}

} // namespace

struct CMFCEditBrowseCtrl::ButtonImpl {
    QAction* action = nullptr; // the browse button, owned by the edit
    QObject* keys = nullptr;   // opens the picker on F4 and Alt+Down, owned by the edit
};

CMFCEditBrowseCtrl::CMFCEditBrowseCtrl() : m_pButton(std::make_unique<ButtonImpl>()) {}

CMFCEditBrowseCtrl::~CMFCEditBrowseCtrl() {
    EnableBrowseButton(0);
}

BOOL CMFCEditBrowseCtrl::HasBrowseButton() const {
    return m_pButton->action != nullptr;
}

// Creates only what is missing, so repeated calls add no second button or filter. Before the
// edit's widget exists this does nothing, and a mode set that early needs another call once the
// widget is there.
void CMFCEditBrowseCtrl::UpdateButton() {
    auto* edit = qobject_cast<QLineEdit*>(WidgetOf(this));
    if (edit == nullptr) {
        return;
    }
    QAction* action = m_pButton->action;
    if (m_nMode == Mode::None) {
        // Deleting the action also takes the button off the edit. The pointers must be cleared,
        // because HasBrowseButton and the next call go by them.
        delete action;
        m_pButton->action = nullptr;
        delete m_pButton->keys;
        m_pButton->keys = nullptr;
        return;
    }
    if (action == nullptr) {
        action = edit->addAction(BrowseIcon(), QLineEdit::TrailingPosition);
        action->setText(ToQString(m_strBrowseName));
        QObject::connect(action, &QAction::triggered, edit, [this] { OnBrowse(); });
        m_pButton->action = action;
    }
    if (m_pButton->keys == nullptr) {
        m_pButton->keys = new BrowseKeys(edit, [this] { OnBrowse(); });
        edit->installEventFilter(m_pButton->keys);
    }
}

void CMFCEditBrowseCtrl::SetBrowseButtonName(const std::wstring& name) {
    m_strBrowseName = name;
    if (m_pButton->action != nullptr) {
        m_pButton->action->setText(ToQString(name));
    }
}

void CMFCEditBrowseCtrl::OnBrowse() {
    QWidget* widget = WidgetOf(this);
    if (widget == nullptr || m_nMode == Mode::None) {
        return;
    }
    std::wstring current = GetWindowTextW();
    std::optional<std::wstring> chosen;
    // The outer optional says whether a test queued an answer, the inner one whether that answer
    // is a path or a cancel. A queued cancel therefore opens no dialog.
    if (std::optional<std::optional<std::wstring>> queued = hooks::TakePickerAnswer()) {
        chosen = *queued;
    } else {
        std::optional<std::string> start = win::ToHostPath(current);
        QString startPath = start ? QString::fromStdString(*start) : QString();
        QString picked;
        if (m_nMode == Mode::Folder) {
            picked = QFileDialog::getExistingDirectory(widget, QString(), startPath);
        } else {
            // "zip files|*.zip||" becomes "zip files (*.zip)"
            QStringList parts = ToQString(m_strFilter).split('|', Qt::SkipEmptyParts);
            QStringList filters;
            // Parts are taken in pairs, label then pattern: "a|*.a|b|*.b||" gives "a (*.a);;b
            // (*.b)". A label without a pattern is dropped.
            for (int i = 0; i + 1 < parts.size(); i += 2) {
                filters << parts[i] + " (" + parts[i + 1] + ")";
            }
            picked = QFileDialog::getSaveFileName(widget, QString(), startPath, filters.join(";;"),
                                                  nullptr, QFileDialog::DontConfirmOverwrite);
            // Looks for a dot in the last path section only: with the default "zip", "/x.d/out"
            // becomes "/x.d/out.zip", while "/x.d/out.tar" stays as it is.
            if (!picked.isEmpty() && !m_strDefaultExtension.empty() &&
                !picked.section('/', -1).contains('.')) {
                picked += "." + ToQString(m_strDefaultExtension);
            }
        }
        if (!picked.isEmpty()) {
            chosen = win::ToWindowsPath(picked.toStdString());
        }
    }
    // A cancel leaves chosen empty, and picking the path already shown sets nothing.
    if (chosen && *chosen != current) {
        SetWindowTextW(*chosen);
    }
}

} // namespace afx
