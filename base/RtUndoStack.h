#ifndef RT_UNDO_STACK_H
#define RT_UNDO_STACK_H

#include "base/RtArray.h"
#include "base/RtStr.h"

#include <cstdint>
#include <deque>
#include <set>

class RtUndoCommandGroup;
class RtSimpleCommand;

// A sequence of steps and a position: steps 0 .. position - 1 are done (can
// be undone), steps position .. count - 1 are undone (can be redone).
// Concrete stacks supply the steps; clients are told about changes.
class RtUndoStack
{
public:
    class Client
    {
    public:
        virtual void undoStackDestroyed(RtUndoStack* stack) = 0;
        virtual void undoStackChanged(RtUndoStack* stack) = 0;
        virtual void stepRemoved(RtUndoStack* stack, int index) = 0;
        virtual ~Client() {}
    };

    RtUndoStack();
    RtUndoStack(const RtUndoStack&) = delete;
    RtUndoStack& operator=(const RtUndoStack&) = delete;

    // Called before and after every change.
    virtual void changed() {}
    // Tells every client undoStackDestroyed.
    virtual ~RtUndoStack();

    virtual int count() const = 0;
    virtual int stepSize(int index) const = 0;
    virtual void undoStep(int index) = 0;
    virtual void redoStep(int index) = 0;
    virtual void discardLastStep() = 0;
    virtual void discardFirstStep() = 0;

    int position() const { return m_position; }

    // undo does nothing at position 0, redo nothing at position count.
    void undo();
    void redo();
    // p is kept within 0 .. count.
    void setPosition(int p);

    int undoSize() const;
    int redoSize() const;

    // Discards the newest step.
    void popLast();
    // Discards every undone step.
    void clearRedo();
    // Discards the oldest step.
    void dropOldest();
    // Discards every done step.
    void clearUndo();
    void clear();
    // Bounds the stack before a step of extraSize is added: the undone steps
    // go, then the oldest ones while at least minCount steps remain and the
    // done steps with extraSize exceed maxSize.
    void trim(int extraSize, int maxSize, int minCount);
    // Discards the oldest step when index is done, else the newest.
    void releaseStep(int index);
    void notifyStepRemoved(int index);

    void addClient(Client* client);
    void removeClient(Client* client);
    bool hasClient(Client* client) const;

protected:
    int m_position;

private:
    enum Notice { Destroyed, Changed, Removed };
    void notifyClients(Notice notice, int index);
    bool discardLast();
    bool discardFirst();

    std::set<Client*> m_clients;
};

// One step of a command stack. A command belongs to at most one stack, its
// owner, which deletes it; delete a pushed command only through its stack.
class RtUndoCommand
{
public:
    class Client
    {
    public:
        virtual ~Client() {}
        // The command can no longer run; the holder deletes it.
        virtual void commandInvalidated(RtUndoCommand* command) = 0;
    };

    explicit RtUndoCommand(const RtStr& name = RtStr());
    RtUndoCommand(const RtUndoCommand&) = delete;
    RtUndoCommand& operator=(const RtUndoCommand&) = delete;
    virtual ~RtUndoCommand();

    virtual void undo() = 0;
    virtual void redo() = 0;
    // A measure used to bound a stack's memory.
    virtual int size() const = 0;
    virtual bool isValid() const = 0;

    const RtStr& name() const { return m_name; }
    void setName(const RtStr& name) { m_name = name; }
    Client* owner() const { return m_owner; }
    void setOwner(Client* owner) { m_owner = owner; }

protected:
    Client* m_owner;
    RtStr m_name;
};

// Clears the command's owner and deletes it.
void RtReleaseCommand(RtUndoCommand* command);

// An undo stack of named commands, which it owns.
class RtCommandStack : public RtUndoStack, public RtUndoCommand::Client
{
public:
    // Told about a command before the stack deletes it as invalid.
    class InvalidationListener
    {
    public:
        virtual ~InvalidationListener() {}
        virtual void commandInvalid(RtCommandStack* stack, RtUndoCommand* command) = 0;
    };

    RtCommandStack();
    ~RtCommandStack() override;

    int count() const override;
    int stepSize(int index) const override;
    void undoStep(int index) override;
    void redoStep(int index) override;
    void discardLastStep() override;
    void discardFirstStep() override;

    void commandInvalidated(RtUndoCommand* command) override;
    // Called at the start of addGroup.
    virtual void aboutToAddGroup(const RtStr& name);

    // Discards the undone commands, then appends the command as a done step;
    // the stack owns it from now on. A null command or one that already has
    // an owner is not taken.
    void push(RtUndoCommand* command);
    // Pushes an empty group; its stack() then receives the sub-commands.
    RtUndoCommandGroup* addGroup(const RtStr& name);
    // Pushes a command standing for the source's newest done step. Null when
    // the source is null or has no done step.
    RtSimpleCommand* addCommand(const RtStr& name, RtUndoStack* source);
    // Deletes the command; nothing when it is not in this stack.
    void removeCommand(RtUndoCommand* command);
    void removeInvalidCommands();

    RtUndoCommand* command(int index) const;
    int indexOf(const RtUndoCommand* command) const;

    void setInvalidationListener(InvalidationListener* listener) { m_listener = listener; }
    InvalidationListener* invalidationListener() const { return m_listener; }

protected:
    // Marks a live command stack for memory inspection; never read.
    int64_t m_signature;

private:
    RtDArray<RtUndoCommand*> m_commands;
    InvalidationListener* m_listener;
};

// A command standing for one step of another undo stack, its source.
class RtSimpleCommand : public RtUndoCommand, public RtUndoStack::Client
{
public:
    // Stands for the source's newest done step (position - 1).
    RtSimpleCommand(const RtStr& name, RtUndoStack* source);
    // When still attached, the source releases the step.
    ~RtSimpleCommand() override;

    void undo() override;
    void redo() override;
    int size() const override;
    bool isValid() const override;

    void undoStackDestroyed(RtUndoStack* stack) override;
    void stepRemoved(RtUndoStack* stack, int index) override;
    void undoStackChanged(RtUndoStack* stack) override;

    virtual RtUndoStack* source() const { return m_source; }
    int stepIndex() const { return m_stepIndex; }

    // Leaves the source; an owned command is then deleted by its owner, so
    // nothing of it may be used after this call.
    void detach();

private:
    RtUndoStack* m_source;
    int m_stepIndex;
};

// A command made of sub-commands, undone and redone as one step.
class RtUndoCommandGroup : public RtUndoCommand
{
public:
    explicit RtUndoCommandGroup(const RtStr& name = RtStr());
    ~RtUndoCommandGroup() override;

    void undo() override;
    void redo() override;
    int size() const override;
    bool isValid() const override { return true; }

    RtCommandStack& stack() { return m_stack; }
    const RtCommandStack& stack() const { return m_stack; }

private:
    RtCommandStack m_stack;
};

// An undo stack of whole states of a target: step i lies between state i and
// state i + 1, so undoing it restores state i and redoing it state i + 1.
// Accessor reads and writes a state of the target:
//     void get(const T& target, State& state) const;
//     void set(T& target, const State& state) const;
// The oldest kept state is the base: reset() takes it from the target, and
// should be called whenever the target changes outside the stack.
template <class T, class State, class Accessor>
class RtStateUndoStack : public RtUndoStack
{
public:
    explicit RtStateUndoStack(T& target, const Accessor& accessor = Accessor())
        : m_target(&target), m_accessor(accessor)
    {
    }

    int count() const override { return m_states.empty() ? 0 : int(m_states.size()) - 1; }
    int stepSize(int) const override { return 0; }
    void undoStep(int index) override
    {
        if (index >= 0 && index < count())
            m_accessor.set(*m_target, m_states[index]);
    }
    void redoStep(int index) override
    {
        if (index >= 0 && index < count())
            m_accessor.set(*m_target, m_states[index + 1]);
    }
    // The base state stays: a stack without steps keeps it.
    void discardLastStep() override
    {
        if (m_states.size() > 1)
            m_states.pop_back();
    }
    void discardFirstStep() override
    {
        if (m_states.size() > 1)
            m_states.pop_front();
    }

    // Forgets every step and takes the target's current state as the base.
    void reset()
    {
        changed();
        clear();
        State s;
        m_accessor.get(*m_target, s);
        m_states.clear();
        m_states.push_back(s);
        m_position = 0;
        changed();
    }

    // Records the target's current state as a new done step, after the
    // undone steps are discarded. Without a base, the state becomes the base.
    void pushState()
    {
        State s;
        m_accessor.get(*m_target, s);
        pushState(s);
    }

    void pushState(const State& state)
    {
        changed();
        if (m_states.empty()) {
            m_states.push_back(state);
            m_position = 0;
        } else {
            clearRedo();
            m_states.push_back(state);
            m_position = count();
        }
        changed();
    }

    int stateCount() const { return int(m_states.size()); }
    const State& state(int index) const { return m_states[index]; }
    T& target() const { return *m_target; }

private:
    T* m_target;
    Accessor m_accessor;
    std::deque<State> m_states;
};

#endif
