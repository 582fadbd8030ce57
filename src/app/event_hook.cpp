#include "app/event_hook.h"

namespace {
class EventHook : public QObject {
public:
    EventHook(QObject* target, std::function<void(QEvent*)> onEvent)
        : QObject(target), m_onEvent(std::move(onEvent)) {}

    bool eventFilter(QObject*, QEvent* event) override {
        m_onEvent(event);
        return false;
    }

private:
    std::function<void(QEvent*)> m_onEvent;
};
} // namespace

void hookEvents(QObject* target, std::function<void(QEvent*)> onEvent) {
    target->installEventFilter(new EventHook(target, std::move(onEvent)));
}

void unhookEvents(QObject* root) {
    const QList<QObject*> objects = root->findChildren<QObject*>();
    for (QObject* object : objects) {
        // A hook is a leaf below its target: deleting it takes it off the target's filters
        // and deletes nothing else of the list.
        if (dynamic_cast<EventHook*>(object))
            delete object;
    }
}
