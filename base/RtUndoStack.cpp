/*
 * Keeps linear undo histories as a position within a row of steps, and links histories so that a
 * command in one can stand for a step in another. An undo on a command stack runs the command at
 * the position, which passes the call to its source stack or, for a group, to its inner stack.
 * Removal travels both ways: a source that discards a step tells its clients, and the command
 * concerned has its owner delete it, while deleting a command that is still attached makes the
 * source release a step. Because these calls can re-enter a stack, links are cut and slots removed
 * before anything is deleted.
 */
#include "base/RtUndoStack.h"

#include <vector>

// ---------------------------------------------------------------------------
// RtUndoStack

RtUndoStack::RtUndoStack() : m_position(0) {}

RtUndoStack::~RtUndoStack()
{
    // The derived part is already destroyed here, so clients may compare the pointer or leave the
    // client set, but must not call the step methods, which are pure virtual by now.
    notifyClients(Destroyed, 0);
    m_clients.clear();
}

void RtUndoStack::notifyClients(Notice notice, int index)
{
    // Clients may leave the set (or be deleted) while they are told, so walk
    // a copy and skip those that have gone in the meantime.
    std::vector<Client*> clients(m_clients.begin(), m_clients.end());
    for (Client* client : clients) {
        if (m_clients.find(client) == m_clients.end())
            continue;
        switch (notice) {
        case Destroyed:
            client->undoStackDestroyed(this);
            break;
        case Changed:
            client->undoStackChanged(this);
            break;
        case Removed:
            client->stepRemoved(this, index);
            break;
        }
    }
}

void RtUndoStack::undo()
{
    if (m_position <= 0)
        return;
    changed();
    // The position drops first because it then equals the index of the step to undo: from position
    // 3, step 2 is undone. A command that is removed while being undone thus counts as undone, and
    // removeCommand leaves the position alone.
    --m_position;
    undoStep(m_position);
    changed();
    notifyClients(Changed, 0);
    changed();
}

void RtUndoStack::redo()
{
    if (m_position >= count())
        return;
    changed();
    redoStep(m_position);
    ++m_position;
    changed();
    notifyClients(Changed, 0);
    changed();
}

void RtUndoStack::setPosition(int p)
{
    int n = count();
    // Only the mark moves: no step is undone or redone and no client is told, so the caller must
    // bring the target into the matching state itself.
    m_position = p < 0 ? 0 : (p > n ? n : p);
    changed();
}

int RtUndoStack::undoSize() const
{
    int sum = 0;
    for (int i = 0; i < m_position; ++i)
        sum += stepSize(i);
    return sum;
}

int RtUndoStack::redoSize() const
{
    int sum = 0;
    int n = count();
    for (int i = m_position; i < n; ++i)
        sum += stepSize(i);
    return sum;
}

bool RtUndoStack::discardLast()
{
    int before = count();
    if (before <= 0)
        return false;
    discardLastStep();
    int after = count();
    // Dropping a done step takes the position down with it.
    if (m_position > after)
        m_position = after;
    changed();
    // The count after the removal is also the index the removed step had: of 3 steps, step 2 goes
    // and 2 remain.
    notifyStepRemoved(after);
    changed();
    return after < before;
}

bool RtUndoStack::discardFirst()
{
    int before = count();
    if (before <= 0)
        return false;
    changed();
    discardFirstStep();
    // The remaining steps move down by one, so the position follows to keep the same steps done:
    // position 3 of 5 becomes 2 of 4.
    if (m_position > 0)
        --m_position;
    int after = count();
    if (m_position > after)
        m_position = after;
    changed();
    notifyStepRemoved(0);
    changed();
    return count() < before;
}

void RtUndoStack::popLast()
{
    discardLast();
}

void RtUndoStack::clearRedo()
{
    // Steps go from the newest end until the position equals the count. The break prevents an
    // endless loop when a concrete stack does not give up a step.
    while (m_position < count())
        if (!discardLast())
            break;
    changed();
}

void RtUndoStack::dropOldest()
{
    discardFirst();
}

void RtUndoStack::clearUndo()
{
    while (m_position > 0)
        if (!discardFirst())
            break;
    changed();
}

void RtUndoStack::clear()
{
    changed();
    clearRedo();
    clearUndo();
    changed();
}

void RtUndoStack::trim(int extraSize, int maxSize, int minCount)
{
    while (m_position < count())
        if (!discardLast())
            break;
    for (;;) {
        int n = count();
        // A stack of exactly minCount steps may still lose one, which leaves minCount in total
        // once the new step is added.
        if (n <= 0 || n < minCount)
            break;
        // With done steps of 30, 30 and 30, extraSize 40 and maxSize 100, the sum is 130, so the
        // oldest goes; then 40 + 60 = 100 fits and the loop ends.
        if (extraSize + undoSize() <= maxSize)
            break;
        if (!discardFirst())
            break;
    }
}

void RtUndoStack::releaseStep(int index)
{
    if (index < m_position)
        discardFirst();
    else
        discardLast();
    changed();
}

void RtUndoStack::notifyStepRemoved(int index)
{
    notifyClients(Removed, index);
}

void RtUndoStack::addClient(Client* client)
{
    if (client)
        m_clients.insert(client);
}

void RtUndoStack::removeClient(Client* client)
{
    m_clients.erase(client);
}

bool RtUndoStack::hasClient(Client* client) const
{
    return m_clients.find(client) != m_clients.end();
}

// ---------------------------------------------------------------------------
// RtUndoCommand

RtUndoCommand::RtUndoCommand(const RtStr& name) : m_owner(nullptr), m_name(name) {}

RtUndoCommand::~RtUndoCommand() {}

void RtReleaseCommand(RtUndoCommand* command)
{
    if (!command)
        return;
    // With no owner set, a detach reached during the deletion cannot ask the stack to delete the
    // command a second time.
    command->setOwner(nullptr);
    delete command;
}

// ---------------------------------------------------------------------------
// RtCommandStack

RtCommandStack::RtCommandStack() : m_signature(0x41021), m_listener(nullptr) {}

RtCommandStack::~RtCommandStack()
{
    // This has to run before the base destructor, where count and the discard methods no longer
    // reach this class.
    clear();
    // Whatever a misbehaving command left behind is still ours.
    while (m_commands.count > 0) {
        RtUndoCommand* c = m_commands.data[m_commands.count - 1];
        m_commands.remove(m_commands.count - 1, 1);
        RtReleaseCommand(c);
    }
    m_commands.freeAll();
}

int RtCommandStack::count() const
{
    return m_commands.count;
}

int RtCommandStack::stepSize(int index) const
{
    if (index < 0 || index >= m_commands.count)
        return 0;
    return m_commands.data[index]->size();
}

void RtCommandStack::undoStep(int index)
{
    if (index < 0 || index >= m_commands.count)
        return;
    changed();
    m_commands.data[index]->undo();
    changed();
}

void RtCommandStack::redoStep(int index)
{
    if (index < 0 || index >= m_commands.count)
        return;
    m_commands.data[index]->redo();
}

// The slot goes before the command is deleted: deleting a command can lead
// back into this stack (a released source step invalidating another one).
void RtCommandStack::discardLastStep()
{
    if (m_commands.count <= 0)
        return;
    RtUndoCommand* c = m_commands.data[m_commands.count - 1];
    m_commands.remove(m_commands.count - 1, 1);
    RtReleaseCommand(c);
}

void RtCommandStack::discardFirstStep()
{
    if (m_commands.count <= 0)
        return;
    RtUndoCommand* c = m_commands.data[0];
    m_commands.remove(0, 1);
    RtReleaseCommand(c);
}

void RtCommandStack::commandInvalidated(RtUndoCommand* command)
{
    // The listener runs first, while the command still exists and can be found with indexOf;
    // removeCommand then deletes it.
    if (m_listener)
        m_listener->commandInvalid(this, command);
    removeCommand(command);
}

void RtCommandStack::aboutToAddGroup(const RtStr&) {}

void RtCommandStack::push(RtUndoCommand* command)
{
    if (!command || command->owner())
        return;
    // Undone commands must go before the append, or the new command would land behind them.
    // Deleting one that is still attached also makes its source release a step.
    clearRedo();
    m_commands.append(command);
    command->setOwner(this);
    // The command counts as done at once without redo being called, so its effect must already be
    // in place.
    m_position = m_commands.count;
    changed();
}

RtUndoCommandGroup* RtCommandStack::addGroup(const RtStr& name)
{
    aboutToAddGroup(name);
    RtUndoCommandGroup* group = new RtUndoCommandGroup(name);
    push(group);
    return group;
}

RtSimpleCommand* RtCommandStack::addCommand(const RtStr& name, RtUndoStack* source)
{
    // The source must have recorded its step before this call, since the new command takes the
    // step just below the source's position.
    if (!source || source->position() <= 0)
        return nullptr;
    changed();
    RtSimpleCommand* command = new RtSimpleCommand(name, source);
    push(command);
    changed();
    return command;
}

int RtCommandStack::indexOf(const RtUndoCommand* command) const
{
    for (int i = 0; i < m_commands.count; ++i)
        if (m_commands.data[i] == command)
            return i;
    return -1;
}

RtUndoCommand* RtCommandStack::command(int index) const
{
    if (index < 0 || index >= m_commands.count)
        return nullptr;
    return m_commands.data[index];
}

void RtCommandStack::removeCommand(RtUndoCommand* command)
{
    int index = indexOf(command);
    if (index < 0)
        return;
    m_commands.remove(index, 1);
    // Removing a done command shifts the later done ones down, so the position drops too: with
    // position 2 of 3, removing index 0 gives position 1, while removing index 2 leaves it at 2.
    bool done = index < m_position;
    if (done)
        --m_position;
    RtReleaseCommand(command);
    if (done)
        changed();
}

void RtCommandStack::removeInvalidCommands()
{
    std::vector<RtUndoCommand*> invalid;
    int kept = 0;
    int newPosition = 0;
    for (int i = 0; i < m_commands.count; ++i) {
        RtUndoCommand* c = m_commands.data[i];
        if (c->isValid()) {
            // Valid commands are packed to the front in their old order; kept never passes i, so
            // no unread slot is overwritten. With five commands, position 3 and only index 1
            // invalid, four stay and the position becomes 2.
            m_commands.data[kept++] = c;
            if (i < m_position)
                ++newPosition;
        } else {
            invalid.push_back(c);
        }
    }
    m_commands.resizeStorage(kept);
    m_position = newPosition;
    // Deleted only once the array is consistent again.
    for (RtUndoCommand* c : invalid)
        RtReleaseCommand(c);
    changed();
}

// ---------------------------------------------------------------------------
// RtSimpleCommand

RtSimpleCommand::RtSimpleCommand(const RtStr& name, RtUndoStack* source)
    : RtUndoCommand(name), m_source(source), m_stepIndex(0)
{
    if (m_source) {
        // At source position 3 this is step 2. The index is kept current through stepRemoved,
        // which is why the command registers as a client.
        m_stepIndex = m_source->position() - 1;
        m_source->addClient(this);
        m_source->changed();
    }
}

RtSimpleCommand::~RtSimpleCommand()
{
    if (m_source) {
        RtUndoStack* source = m_source;
        // Leaving the source before releasing the step keeps the resulting stepRemoved notice from
        // reaching this half-destroyed command.
        m_source = nullptr;
        source->removeClient(this);
        source->releaseStep(m_stepIndex);
    }
}

void RtSimpleCommand::undo()
{
    if (m_source)
        m_source->undo();
}

void RtSimpleCommand::redo()
{
    if (m_source)
        m_source->redo();
}

int RtSimpleCommand::size() const
{
    return m_source ? m_source->stepSize(m_stepIndex) : 0;
}

bool RtSimpleCommand::isValid() const
{
    return m_source != nullptr;
}

void RtSimpleCommand::undoStackDestroyed(RtUndoStack* stack)
{
    if (stack == m_source)
        detach();
}

void RtSimpleCommand::stepRemoved(RtUndoStack* stack, int index)
{
    if (stack != m_source)
        return;
    // Losing its own step ends the command, and detach may delete it, so nothing may touch members
    // afterwards. Removal of an earlier step only shifts the index, for example from 4 to 3.
    if (index == m_stepIndex)
        detach();
    else if (index < m_stepIndex)
        --m_stepIndex;
}

void RtSimpleCommand::undoStackChanged(RtUndoStack*) {}

void RtSimpleCommand::detach()
{
    if (m_source)
        m_source->removeClient(this);
    // A cleared source tells the destructor that there is no step left to release.
    m_source = nullptr;
    m_stepIndex = 0;
    // Last: the owner deletes this command.
    if (m_owner)
        m_owner->commandInvalidated(this);
}

// ---------------------------------------------------------------------------
// RtUndoCommandGroup

RtUndoCommandGroup::RtUndoCommandGroup(const RtStr& name) : RtUndoCommand(name) {}

RtUndoCommandGroup::~RtUndoCommandGroup() {}

void RtUndoCommandGroup::undo()
{
    while (m_stack.position() > 0) {
        int before = m_stack.position();
        m_stack.undo();
        // Stops the loop if the position did not go down, for instance because a sub-command moved
        // it back.
        if (m_stack.position() >= before)
            break;
    }
}

void RtUndoCommandGroup::redo()
{
    while (m_stack.position() < m_stack.count()) {
        int before = m_stack.position();
        m_stack.redo();
        if (m_stack.position() <= before)
            break;
    }
}

int RtUndoCommandGroup::size() const
{
    // Only done sub-commands count: sizes 10 and 20 give 30, and the same group reports 0 once it
    // is undone.
    return m_stack.undoSize();
}
