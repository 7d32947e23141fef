#pragma once

#include <QString>

#include <functional>
#include <map>
#include <memory>

class QAction;
class QMenu;
class QObject;

// What an update handler sets for its command: whether it can run now and
// whether it shows a check mark.
class CommandUi {
public:
    explicit CommandUi(int id) : m_id(id) {}
    int Id() const { return m_id; }
    void Enable(bool enabled = true) { m_enabled = enabled; }
    void SetCheck(bool checked = true) {
        m_checked = checked;
        m_checkSet = true;
    }
    void SetText(const QString& text) { m_text = text; }
    bool Enabled() const { return m_enabled; }
    bool Checked() const { return m_checked; }
    bool CheckSet() const { return m_checkSet; }
    const QString& Text() const { return m_text; }

private:
    int m_id;
    bool m_enabled = true;
    bool m_checked = false;
    bool m_checkSet = false;
    QString m_text;
};

// The program's command ids, each one QAction that menus and toolbars show.
// A command has a handler (run when the action is triggered, Dispatch() is
// called or a posted id arrives) and may have an update handler (run when a
// watched menu is about to show, by Update()/UpdateAll(), and before every
// dispatch). A command that its update handler disables is not run, as a
// menu would not have offered it. Needs a QApplication.
class CommandMap {
public:
    using Handler = std::function<void()>;
    using UpdateHandler = std::function<void(CommandUi&)>;

    CommandMap();
    ~CommandMap();
    CommandMap(const CommandMap&) = delete;
    CommandMap& operator=(const CommandMap&) = delete;

    // The action of `id`, made on first use with `text`; a later Add of the
    // same id replaces the handlers (an empty one keeps the previous).
    QAction* Add(int id, const QString& text, Handler onCommand = {}, UpdateHandler onUpdate = {});
    void SetHandler(int id, Handler onCommand);
    // nullptr for an id never added.
    QAction* Action(int id) const;
    bool Has(int id) const { return m_commands.count(id) != 0; }

    // Runs the command now; false when it has no handler or is disabled.
    bool Dispatch(int id);
    // Runs the command once control is back in the event loop, after what is
    // already queued (the stand-in for a command posted to a window).
    void PostCommand(int id);

    // Brings the action of `id` (or of every command) up to date.
    void Update(int id);
    void UpdateAll();
    // Updates the commands of `menu` each time it is about to show.
    void WatchMenu(QMenu* menu);

private:
    struct Command {
        QAction* action = nullptr;
        Handler onCommand;
        UpdateHandler onUpdate;
    };
    bool Refresh(Command& command, int id);

    std::unique_ptr<QObject> m_context; // parent of the actions, target of posts
    std::map<int, Command> m_commands;
};
