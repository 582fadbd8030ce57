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
