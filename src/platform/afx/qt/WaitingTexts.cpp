/*
 * Keeps the labels whose text waits and hands the texts over just before the application delivers
 * an event. The one list is a direct child of the application object, found again by its object
 * name.
 */
#include "platform/afx/qt/WaitingTexts.h"

#include "platform/afx/qt/StaticLabel.h"

#include <QCoreApplication>

#include <algorithm>
#include <utility>

namespace afx {

namespace {

constexpr const char* kObjectName = "afxWaitingTexts";

} // namespace

WaitingTexts* WaitingTexts::Of(bool create) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        return nullptr;
    }
    auto* texts = application->findChild<WaitingTexts*>(kObjectName, Qt::FindDirectChildrenOnly);
    if (texts == nullptr && create) {
        texts = new WaitingTexts(application);
    }
    return texts;
}

WaitingTexts::WaitingTexts(QObject* application) : QObject(application) {
    setObjectName(kObjectName);
    application->installEventFilter(this);
}

WaitingTexts::~WaitingTexts() {
    if (parent() != nullptr) {
        parent()->removeEventFilter(this);
    }
}

void WaitingTexts::Add(StaticLabel* label) {
    m_lstLabels.push_back(label);
}

void WaitingTexts::Remove(StaticLabel* label) {
    std::erase(m_lstLabels, label);
}

bool WaitingTexts::eventFilter(QObject* /*receiver*/, QEvent* /*event*/) {
    if (!m_lstLabels.empty()) {
        // The list is emptied before the first label is called, so an Add or Remove made meanwhile
        // cannot disturb the loop.
        for (StaticLabel* label : std::exchange(m_lstLabels, {})) {
            label->TakeWaitingText();
        }
    }
    // False lets the event go on to its receiver.
    return false;
}

} // namespace afx
