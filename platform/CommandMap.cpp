/*
 * Triggered actions, posted ids and direct calls all meet in Dispatch, which refreshes a command's
 * state before it runs the handler. Watched menus take the same refresh through Update, so what a
 * menu shows and what may run follow one rule. The context object owns the actions and receives
 * the signals and posts, so the lambdas holding this end with it.
 */
#include "platform/CommandMap.h"

#include <QAction>
#include <QMenu>
#include <QMetaObject>
#include <QObject>

CommandMap::CommandMap() : m_context(std::make_unique<QObject>()) {}

// The actions are children of the context object and go with it; a post
// still queued for it is dropped by Qt.
CommandMap::~CommandMap() = default;

QAction* CommandMap::Add(int id, const QString& text, Handler onCommand, UpdateHandler onUpdate) {
    Command& command = m_commands[id];
    if (!command.action) {
        command.action = new QAction(text, m_context.get());
        command.action->setData(id);
        QObject::connect(command.action, &QAction::triggered, m_context.get(), [this, id] { Dispatch(id); });
    } else if (!text.isEmpty()) {
        command.action->setText(text);
    }
    if (onCommand)
        command.onCommand = std::move(onCommand);
    if (onUpdate)
        command.onUpdate = std::move(onUpdate);
    return command.action;
}

void CommandMap::SetHandler(int id, Handler onCommand) {
    Add(id, QString());
    // Set directly because Add ignores an empty handler: an empty one here clears the command, and
    // Dispatch then returns false.
    m_commands[id].onCommand = std::move(onCommand);
}

QAction* CommandMap::Action(int id) const {
    const auto it = m_commands.find(id);
    return it == m_commands.end() ? nullptr : it->second.action;
}

bool CommandMap::Refresh(Command& command, int id) {
    // Without an update handler the action's own enabled flag decides.
    if (!command.onUpdate)
        return command.action->isEnabled();
    CommandUi ui(id);
    command.onUpdate(ui);
    command.action->setEnabled(ui.Enabled());
    // A click has already toggled a checkable action, so this puts the mark back to the handler's
    // state before the command runs. setChecked does not emit triggered, so nothing is dispatched
    // again.
    if (ui.CheckSet()) {
        command.action->setCheckable(true);
        command.action->setChecked(ui.Checked());
    }
    if (!ui.Text().isEmpty())
        command.action->setText(ui.Text());
    return ui.Enabled();
}

bool CommandMap::Dispatch(int id) {
    const auto it = m_commands.find(id);
    if (it == m_commands.end() || !it->second.onCommand)
        return false;
    // The state may have changed since the menu was shown or the id posted.
    if (!Refresh(it->second, id))
        return false;
    // A copy: the handler may replace its own entry.
    const Handler handler = it->second.onCommand;
    handler();
    return true;
}

void CommandMap::PostCommand(int id) {
    QMetaObject::invokeMethod(
        m_context.get(), [this, id] { Dispatch(id); }, Qt::QueuedConnection);
}

void CommandMap::Update(int id) {
    const auto it = m_commands.find(id);
    if (it != m_commands.end())
        Refresh(it->second, id);
}

void CommandMap::UpdateAll() {
    for (auto& [id, command] : m_commands)
        Refresh(command, id);
}

void CommandMap::WatchMenu(QMenu* menu) {
    QObject::connect(menu, &QMenu::aboutToShow, m_context.get(), [this, menu] {
        for (QAction* action : menu->actions()) {
            bool ok = false;
            const int id = action->data().toInt(&ok);
            // Another action may carry a number as its data: one holding 5 is skipped unless it is
            // the action kept for 5.
            if (ok && Action(id) == action)
                Update(id);
        }
    });
}
