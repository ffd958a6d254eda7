#pragma once

// The static labels whose newest text waits for them; for the layer's own sources only.

#include <QObject>

#include <vector>

namespace afx {

class StaticLabel;

// Belongs to the application object (a child of it, made when the first text waits) and
// lives as long as it: while it lives it watches every event the application delivers, and
// before each one gives every waiting text to its label, so that no event sees a label
// without its newest text. Its watch is removed when it goes.
class WaitingTexts : public QObject {
public:
    // The application's list; null without an application object.
    static WaitingTexts* Of(bool create);

    void Add(StaticLabel* label);
    void Remove(StaticLabel* label);

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    explicit WaitingTexts(QObject* application);
    ~WaitingTexts() override;

    std::vector<StaticLabel*> m_lstLabels;
};

} // namespace afx
