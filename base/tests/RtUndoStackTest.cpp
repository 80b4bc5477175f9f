/*
 * Exercises undo stacks of commands and of saved states, alone and linked. Commands write their
 * undo, redo and deletion to a shared log, so a test can check order and ownership as well as the
 * resulting count and position. In the linked tests each edit changes an int, saves its state and
 * then adds a command bound to that saved step; undoing the command moves the state stack, and
 * removing a step on either side removes its partner on the other. A log must be declared before
 * the stack that owns its commands, since their destructors still write to it.
 */
#include "base/RtUndoStack.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using ::testing::_;
using ::testing::ElementsAre;
using ::testing::InSequence;
using ::testing::Invoke;
using ::testing::StrictMock;

namespace {

typedef std::vector<std::string> Log;

// Logs what happens to it; invalid when told so.
class LogCommand : public RtUndoCommand
{
public:
    LogCommand(const char* name, Log* log, int size = 1)
        : RtUndoCommand(name), m_log(log), m_size(size), m_valid(true)
    {
    }
    // The name belongs to the base class, which is destroyed after this body, so it can still be
    // read here.
    ~LogCommand() override { m_log->push_back(std::string("delete ") + name().c_str()); }
    void undo() override { m_log->push_back(std::string("undo ") + name().c_str()); }
    void redo() override { m_log->push_back(std::string("redo ") + name().c_str()); }
    int size() const override { return m_size; }
    bool isValid() const override { return m_valid; }
    void setValid(bool v) { m_valid = v; }

private:
    Log* m_log;
    int m_size;
    bool m_valid;
};

class CountingStack : public RtCommandStack
{
public:
    void changed() override { ++changes; }
    void aboutToAddGroup(const RtStr& name) override { groups.push_back(name.c_str()); }
    int changes = 0;
    std::vector<std::string> groups;
};

// Used as a StrictMock, so a notification without a matching expectation fails the test. That is
// how the tests prove that a client was not told something.
class MockClient : public RtUndoStack::Client
{
public:
    MOCK_METHOD(void, undoStackDestroyed, (RtUndoStack*), (override));
    MOCK_METHOD(void, undoStackChanged, (RtUndoStack*), (override));
    MOCK_METHOD(void, stepRemoved, (RtUndoStack*, int), (override));
};

class MockListener : public RtCommandStack::InvalidationListener
{
public:
    MOCK_METHOD(void, commandInvalid, (RtCommandStack*, RtUndoCommand*), (override));
};

// A document of one int and its state stack.
struct IntAccessor {
    void get(const int& target, int& state) const { state = target; }
    void set(int& target, const int& state) const { target = state; }
};
typedef RtStateUndoStack<int, int, IntAccessor> IntStateStack;

// The viewer's way of recording an edit on both stacks.
void edit(int& doc, IntStateStack& states, RtCommandStack& commands, int value, const char* name)
{
    // The order matters: the state must be pushed before addCommand, because the new command binds
    // to the source's latest done step. The assertion returns only from this helper, not from the
    // calling test.
    doc = value;
    states.pushState();
    ASSERT_NE(commands.addCommand(name, &states), nullptr);
}

std::vector<std::string> names(const RtCommandStack& s)
{
    // Lists undone commands as well as done ones, oldest first, so the position has to be checked
    // separately.
    std::vector<std::string> out;
    for (int i = 0; i < s.count(); ++i)
        out.push_back(s.command(i)->name().c_str());
    return out;
}

} // namespace

TEST(RtUndoStackTest, PushAfterUndoDropsTheUndoneCommands)
{
    Log log;
    RtCommandStack s;
    for (const char* n : {"a", "b", "c"})
        s.push(new LogCommand(n, &log));
    EXPECT_EQ(s.count(), 3);
    EXPECT_EQ(s.position(), 3);
    EXPECT_EQ(s.command(0)->owner(), &s);

    // Two undos move the position from 3 to 1, leaving b and c undone. The push then deletes them
    // newest first before d takes index 1.
    s.undo();
    s.undo();
    EXPECT_EQ(s.position(), 1);
    EXPECT_EQ(s.redoSize(), 2);
    s.push(new LogCommand("d", &log));
    EXPECT_EQ(s.count(), 2);
    EXPECT_EQ(s.position(), 2);
    EXPECT_EQ(s.redoSize(), 0);
    EXPECT_THAT(names(s), ElementsAre("a", "d"));
    EXPECT_THAT(log, ElementsAre("undo c", "undo b", "delete c", "delete b"));

    // Nothing to redo; nothing below position 0 to undo.
    log.clear();
    s.redo();
    EXPECT_EQ(s.position(), 2);
    // Two undos reach position 0 and the third must do nothing, so the log holds only two undo
    // entries before the redo.
    s.undo();
    s.undo();
    s.undo();
    EXPECT_EQ(s.position(), 0);
    s.redo();
    EXPECT_THAT(log, ElementsAre("undo d", "undo a", "redo a"));

    // A command already in a stack is not taken twice.
    s.push(s.command(0));
    // Taking the command again would give it two places in the stack and a second deletion later.
    EXPECT_EQ(s.count(), 2);
    s.push(nullptr);
    EXPECT_EQ(s.count(), 2);
}

TEST(RtUndoStackTest, UndoAndRedoNotifyClientsPushDoesNot)
{
    Log log;
    CountingStack s;
    StrictMock<MockClient> client;
    s.addClient(&client);
    // No call is expected yet, so the strict mock would fail the test if a push notified the
    // client.
    s.push(new LogCommand("a", &log));
    s.push(new LogCommand("b", &log));

    // The pushes above may have raised the counter, so it is cleared to measure the undo by
    // itself.
    s.changes = 0;
    EXPECT_CALL(client, undoStackChanged(&s)).Times(1);
    s.undo();
    // One undo calls the changed() hook five times and one redo three times, while the client
    // hears of each just once. These exact counts must be updated if the number of internal
    // position or list updates changes.
    EXPECT_EQ(s.changes, 5);
    ::testing::Mock::VerifyAndClearExpectations(&client);

    s.changes = 0;
    EXPECT_CALL(client, undoStackChanged(&s)).Times(1);
    s.redo();
    EXPECT_EQ(s.changes, 3);
    ::testing::Mock::VerifyAndClearExpectations(&client);

    // Nothing happens where there is nothing to undo or redo.
    s.changes = 0;
    s.redo();
    EXPECT_EQ(s.changes, 0);

    EXPECT_TRUE(s.hasClient(&client));
    s.removeClient(&client);
    EXPECT_FALSE(s.hasClient(&client));
}

TEST(RtUndoStackTest, StepRemovalAndDestructionReachEveryClientInAddressOrder)
{
    Log log;
    // Array elements have ascending addresses, so the index order here is the address order the
    // test relies on.
    StrictMock<MockClient> clients[3];
    std::unique_ptr<RtCommandStack> s(new RtCommandStack);
    // Added out of order: they are told in address order.
    s->addClient(&clients[2]);
    s->addClient(&clients[0]);
    s->addClient(&clients[1]);
    // Adding the same client again must not register it twice: the undo below has to reach it
    // exactly once.
    s->addClient(&clients[1]);
    for (const char* n : {"a", "b", "c", "d"})
        s->push(new LogCommand(n, &log));
    for (MockClient& c : clients)
        EXPECT_CALL(c, undoStackChanged(s.get())).Times(1);
    // Leaves d undone, with the position at 3 of 4. That is why popLast later keeps the position
    // at 3, while dropOldest, which removes a done step, lowers it to 2.
    s->undo();
    ::testing::Mock::VerifyAndClearExpectations(&clients[0]);
    ::testing::Mock::VerifyAndClearExpectations(&clients[1]);
    ::testing::Mock::VerifyAndClearExpectations(&clients[2]);

    {
        // Expectations made in this block must be met in the order written, across all the mocks.
        // That also sorts out the equal stepRemoved(0) calls: the first belongs to dropOldest, the
        // next two to the destructor.
        InSequence seq;
        // popLast: the index of the removed step.
        EXPECT_CALL(clients[0], stepRemoved(s.get(), 3));
        // The first client takes the last one out of the set meanwhile.
        EXPECT_CALL(clients[1], stepRemoved(s.get(), 3)).WillOnce(Invoke([&](RtUndoStack* st, int) {
            // The notification loop has to survive losing both the client being called and the one
            // after it. clients[2] has no expectation, so a call to it after its removal would
            // fail the test.
            st->removeClient(&clients[2]);
            st->removeClient(&clients[1]);
        }));
        EXPECT_CALL(clients[0], stepRemoved(s.get(), 0));
        // The destructor clears the two left, oldest first, then says so.
        EXPECT_CALL(clients[0], stepRemoved(s.get(), 0)).Times(2);
        // Comes last: the client hears of each removed step while the stack can still be
        // identified, and of the destruction at the end.
        EXPECT_CALL(clients[0], undoStackDestroyed(s.get()));
    }
    s->popLast();
    EXPECT_EQ(s->count(), 3);
    EXPECT_EQ(s->position(), 3);
    s->dropOldest();
    EXPECT_EQ(s->count(), 2);
    EXPECT_EQ(s->position(), 2);
    EXPECT_THAT(names(*s), ElementsAre("b", "c"));
    // Destroys the stack itself, through the unique_ptr. Deleting b moves c to index 0, so both
    // removals report index 0.
    s.reset();
    EXPECT_THAT(log, ElementsAre("undo d", "delete d", "delete a", "delete b", "delete c"));
}

TEST(RtUndoStackTest, ClearingAndTrimming)
{
    Log log;
    RtCommandStack s;
    s.push(new LogCommand("a", &log, 60));
    s.push(new LogCommand("b", &log, 30));
    s.push(new LogCommand("c", &log, 20));
    s.push(new LogCommand("d", &log, 5));
    s.undo();
    // The three done steps give 60 + 30 + 20 = 110; the undone d is counted only in redoSize.
    EXPECT_EQ(s.undoSize(), 110);
    EXPECT_EQ(s.redoSize(), 5);

    // The undone step goes first, then the oldest while the sum exceeds 100.
    s.trim(0, 100, 1);
    EXPECT_THAT(names(s), ElementsAre("b", "c"));
    EXPECT_EQ(s.position(), 2);
    EXPECT_EQ(s.undoSize(), 50);
    // The steps b and c come to exactly 50, the second argument, yet b is dropped. With the 25 of
    // the first argument the sum is 75; without b it is 45, which fits.
    s.trim(25, 50, 2);
    EXPECT_THAT(names(s), ElementsAre("c"));
    // minCount keeps steps however large they are.
    s.trim(1000, 10, 1);
    EXPECT_EQ(s.count(), 0);
    RtCommandStack empty;
    // The loop must also end when there is nothing left to drop, although 1000 is above 10.
    empty.trim(1000, 10, 0);
    EXPECT_EQ(empty.count(), 0);

    log.clear();
    for (const char* n : {"e", "f", "g"})
        s.push(new LogCommand(n, &log));
    s.undo();
    s.clearRedo();
    EXPECT_THAT(names(s), ElementsAre("e", "f"));
    s.push(new LogCommand("h", &log));
    s.undo();
    // Removes e and f, the done steps, and keeps the undone h, so the position falls from 2 to 0
    // and h can still be redone.
    s.clearUndo();
    EXPECT_THAT(names(s), ElementsAre("h"));
    EXPECT_EQ(s.position(), 0);
    s.redo();
    s.push(new LogCommand("i", &log));
    s.undo();
    // With h done and i undone, the undone part is deleted first, so the log ends with i before h.
    s.clear();
    EXPECT_EQ(s.count(), 0);
    EXPECT_EQ(s.position(), 0);
    EXPECT_THAT(log, ElementsAre("undo g", "delete g", "undo h", "delete e", "delete f", "redo h",
                                 "undo i", "delete i", "delete h"));

    // Releasing a done step drops the oldest, an undone one the newest.
    log.clear();
    for (const char* n : {"j", "k", "l"})
        s.push(new LogCommand(n, &log));
    s.undo();
    // Position is 2, so index 2 is the undone l and the newest step is dropped.
    s.releaseStep(2);
    EXPECT_THAT(names(s), ElementsAre("j", "k"));
    // Index 1 is k, a done step, yet j is the one deleted: done steps can only be given up from
    // the oldest end.
    s.releaseStep(1);
    EXPECT_THAT(names(s), ElementsAre("k"));
    EXPECT_EQ(s.position(), 1);

    // Popping a done step takes the position down with it.
    s.popLast();
    EXPECT_EQ(s.count(), 0);
    EXPECT_EQ(s.position(), 0);
    // Both calls are harmless on an empty stack and must not push the position below 0.
    s.popLast();
    s.dropOldest();
    EXPECT_EQ(s.position(), 0);

    s.push(new LogCommand("m", &log));
    // Positions are clamped to the range 0 to count: with one step, 7 becomes 1 and -2 becomes 0.
    s.setPosition(7);
    EXPECT_EQ(s.position(), 1);
    s.setPosition(-2);
    EXPECT_EQ(s.position(), 0);
}

TEST(RtUndoStackTest, GroupUndoesAndRedoesAsOneStep)
{
    Log log;
    CountingStack s;
    s.push(new LogCommand("before", &log));
    RtUndoCommandGroup* g = s.addGroup("Paste");
    ASSERT_NE(g, nullptr);
    EXPECT_THAT(s.groups, ElementsAre("Paste"));
    EXPECT_EQ(g->owner(), &s);
    EXPECT_STREQ(g->name().c_str(), "Paste");
    // Commands go into the group's own stack, so the outer stack still counts the group as a
    // single step.
    g->stack().push(new LogCommand("a", &log, 1));
    g->stack().push(new LogCommand("b", &log, 2));
    g->stack().push(new LogCommand("c", &log, 4));
    EXPECT_EQ(s.count(), 2);
    EXPECT_EQ(s.position(), 2);
    EXPECT_EQ(g->size(), 7);
    // The group contributes 1 + 2 + 4 = 7 and the command before it 1.
    EXPECT_EQ(s.undoSize(), 8);
    EXPECT_TRUE(g->isValid());

    s.undo();
    EXPECT_EQ(g->stack().position(), 0);
    // The group's size covers only its done sub-commands, so it drops to 0 once they are undone.
    EXPECT_EQ(g->size(), 0);
    EXPECT_EQ(s.position(), 1);
    s.redo();
    EXPECT_EQ(g->stack().position(), 3);
    EXPECT_EQ(s.position(), 2);
    EXPECT_THAT(log, ElementsAre("undo c", "undo b", "undo a", "redo a", "redo b", "redo c"));

    // Pushing after undoing the group deletes it with its sub-commands.
    log.clear();
    s.undo();
    // The group is undone when it is deleted, so its sub-commands are deleted from the newest
    // back, as in any undone part.
    s.push(new LogCommand("after", &log));
    EXPECT_THAT(names(s), ElementsAre("before", "after"));
    EXPECT_THAT(log, ElementsAre("undo c", "undo b", "undo a", "delete c", "delete b", "delete a"));
}

TEST(RtUndoStackTest, InvalidCommandsAreRemoved)
{
    Log log;
    RtCommandStack s;
    // The stack owns these commands. The pointers are kept to mark or name them later and must not
    // be used once the command has been removed.
    LogCommand* c[5];
    const char* n[5] = {"a", "b", "c", "d", "e"};
    for (int i = 0; i < 5; ++i)
        s.push(c[i] = new LogCommand(n[i], &log));
    s.undo();
    s.undo();
    // Position 3: a, b, c done; d, e undone.
    c[1]->setValid(false);
    c[3]->setValid(false);
    s.removeInvalidCommands();
    EXPECT_THAT(names(s), ElementsAre("a", "c", "e"));
    // Only removed commands below the position lower it: b takes it from 3 to 2, while the undone
    // d leaves it alone.
    EXPECT_EQ(s.position(), 2);
    EXPECT_THAT(log, ElementsAre("undo e", "undo d", "delete b", "delete d"));

    // commandInvalidated tells the listener first, then deletes.
    StrictMock<MockListener> listener;
    s.setInvalidationListener(&listener);
    EXPECT_CALL(listener, commandInvalid(&s, c[0])).WillOnce(Invoke([&](RtCommandStack*, RtUndoCommand* cmd) {
        // Finding the command at index 0 shows that it is still in the stack, and so still alive,
        // during the callback.
        EXPECT_EQ(s.indexOf(cmd), 0);
    }));
    s.commandInvalidated(c[0]);
    EXPECT_THAT(names(s), ElementsAre("c", "e"));
    EXPECT_EQ(s.position(), 1);
    ::testing::Mock::VerifyAndClearExpectations(&listener);
    s.setInvalidationListener(nullptr);

    // An undone command leaves the position alone; a stranger changes nothing.
    s.removeCommand(c[4]);
    EXPECT_EQ(s.position(), 1);
    // This object is a local, so deleting it in removeCommand would be an error; a command that is
    // not in the stack has to be ignored.
    LogCommand stranger("x", &log);
    s.removeCommand(&stranger);
    EXPECT_THAT(names(s), ElementsAre("c"));

    LogCommand* loose = new LogCommand("y", &log);
    // The owner is set without a push, so the command names a stack that does not hold it.
    // Releasing it must still delete it, exactly once.
    loose->setOwner(&s);
    log.clear();
    RtReleaseCommand(loose);
    EXPECT_THAT(log, ElementsAre("delete y"));
    RtReleaseCommand(nullptr);
}

TEST(RtUndoStackTest, StateStackSteps)
{
    int doc = 0;
    IntStateStack states(doc);
    EXPECT_EQ(states.count(), 0);
    // Records the current value as the base state. The base is no step, so count is one less than
    // stateCount.
    states.reset();
    EXPECT_EQ(states.stateCount(), 1);
    EXPECT_EQ(states.count(), 0);
    for (int v : {1, 2, 3}) {
        doc = v;
        states.pushState();
    }
    EXPECT_EQ(states.count(), 3);
    EXPECT_EQ(states.position(), 3);
    EXPECT_EQ(states.stepSize(1), 0);
    states.undo();
    EXPECT_EQ(doc, 2);
    states.undo();
    states.undo();
    EXPECT_EQ(doc, 0);
    // The base is already restored, so a further undo leaves the document at 0.
    states.undo();
    EXPECT_EQ(doc, 0);
    states.redo();
    EXPECT_EQ(doc, 1);

    // A new state replaces the undone ones.
    doc = 9;
    // The states were 0, 1, 2, 3 with 1 current. Pushing 9 drops 2 and 3 and leaves 0, 1, 9, which
    // makes two steps and puts 9 at state index 2.
    states.pushState();
    EXPECT_EQ(states.count(), 2);
    EXPECT_EQ(states.state(2), 9);
    states.undo();
    EXPECT_EQ(doc, 1);
    states.redo();
    EXPECT_EQ(doc, 9);

    // Discarding keeps the base; clearing leaves the current state alone.
    states.dropOldest();
    EXPECT_EQ(states.state(0), 1);
    EXPECT_EQ(states.position(), 1);
    // The one state that stays is the current 9, not the old base, so the document still matches
    // the stack.
    states.clear();
    EXPECT_EQ(states.count(), 0);
    EXPECT_EQ(states.stateCount(), 1);
    EXPECT_EQ(states.state(0), 9);
    // With only the base left there is no step to pop, and the base must survive.
    states.popLast();
    EXPECT_EQ(states.stateCount(), 1);

    // Without a base the first state becomes it.
    int other = 4;
    IntStateStack fresh(other);
    fresh.pushState();
    EXPECT_EQ(fresh.count(), 0);
    other = 5;
    fresh.pushState(other);
    EXPECT_EQ(fresh.count(), 1);
    fresh.undo();
    EXPECT_EQ(other, 4);
}

TEST(RtUndoStackTest, LinkedStacksMoveTogether)
{
    int doc = 0;
    IntStateStack states(doc);
    states.reset();
    RtCommandStack commands;
    edit(doc, states, commands, 1, "one");
    edit(doc, states, commands, 2, "two");
    edit(doc, states, commands, 3, "three");
    RtSimpleCommand* three = static_cast<RtSimpleCommand*>(commands.command(2));
    EXPECT_EQ(three->source(), &states);
    // Position 3 means the latest done step has index 2, and the command binds to that one.
    EXPECT_EQ(three->stepIndex(), 2);
    EXPECT_EQ(three->owner(), &commands);
    EXPECT_TRUE(three->isValid());
    EXPECT_EQ(three->size(), 0);

    commands.undo();
    commands.undo();
    EXPECT_EQ(doc, 1);
    EXPECT_EQ(states.position(), 1);
    commands.redo();
    EXPECT_EQ(doc, 2);
    EXPECT_EQ(states.position(), 2);

    // A new edit drops the undone state step; its command goes with it.
    edit(doc, states, commands, 7, "seven");
    EXPECT_THAT(names(commands), ElementsAre("one", "two", "seven"));
    EXPECT_EQ(states.count(), 3);
    EXPECT_EQ(commands.position(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(static_cast<RtSimpleCommand*>(commands.command(i))->stepIndex(), i);
    commands.undo();
    commands.undo();
    commands.undo();
    EXPECT_EQ(doc, 0);
    commands.redo();
    commands.redo();
    commands.redo();
    EXPECT_EQ(doc, 7);

    // No done source step: no command.
    int lone = 0;
    IntStateStack empty(lone);
    // Only the base exists, so there is no done step to bind to and addCommand returns null
    // without adding anything.
    empty.reset();
    EXPECT_EQ(commands.addCommand("none", &empty), nullptr);
    EXPECT_EQ(commands.addCommand("none", nullptr), nullptr);
    EXPECT_EQ(commands.count(), 3);
}

TEST(RtUndoStackTest, RemovedSourceStepsInvalidateTheirCommands)
{
    int doc = 0;
    IntStateStack states(doc);
    states.reset();
    RtCommandStack commands;
    // The string behind c_str() dies with each call's statement, while the names are read back
    // later, so the commands must keep their own copies.
    for (int v = 1; v <= 4; ++v)
        edit(doc, states, commands, v, std::to_string(v).c_str());
    commands.undo();
    // Position 3 of 4 on both stacks.

    // Removing source step 0 deletes its command and moves the others down;
    // it was done, so the command stack's position drops too.
    states.dropOldest();
    // The step for value 1 is now the base, and the remaining steps 1, 2, 3 became 0, 1, 2. The
    // commands must follow, or each would point one step too far.
    EXPECT_THAT(names(commands), ElementsAre("2", "3", "4"));
    EXPECT_EQ(commands.position(), 2);
    EXPECT_EQ(states.position(), 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(static_cast<RtSimpleCommand*>(commands.command(i))->stepIndex(), i);

    // The newest (undone) step goes: the position stays.
    states.popLast();
    EXPECT_THAT(names(commands), ElementsAre("2", "3"));
    EXPECT_EQ(commands.position(), 2);
    // Shows that the links still work after both removals: the states are now 1, 2, 3, so undo
    // gives 2 and redo gives 3.
    commands.undo();
    EXPECT_EQ(doc, 2);
    commands.redo();
    EXPECT_EQ(doc, 3);

    // Destroying the source deletes every command standing for its steps.
    std::unique_ptr<IntStateStack> source(new IntStateStack(doc));
    source->reset();
    Log log;
    RtCommandStack other;
    other.push(new LogCommand("plain", &log));
    edit(doc, *source, other, 10, "ten");
    edit(doc, *source, other, 11, "eleven");
    other.undo();
    EXPECT_EQ(doc, 10);
    // This resets the unique_ptr and so destroys the state stack, unlike source->reset() above,
    // which records a base state. The commands "ten" (done) and "eleven" (undone) go with it, and
    // only the done one lowers the position, from 2 to 1.
    source.reset();
    EXPECT_THAT(names(other), ElementsAre("plain"));
    EXPECT_EQ(other.position(), 1);
    // An empty log means the unrelated command was neither undone nor deleted.
    EXPECT_TRUE(log.empty());
}

TEST(RtUndoStackTest, DeletingCommandsReleasesTheirSourceSteps)
{
    int doc = 0;
    IntStateStack states(doc);
    states.reset();
    {
        RtCommandStack commands;
        edit(doc, states, commands, 1, "one");
        edit(doc, states, commands, 2, "two");
        edit(doc, states, commands, 3, "three");
        commands.undo();
        commands.clear();
        EXPECT_EQ(commands.count(), 0);
        EXPECT_EQ(states.count(), 0);
        EXPECT_EQ(states.position(), 0);
        // Undoing left the document at 2. Each deleted command released its step, and the state
        // that remains as base is that current 2, not the initial 0.
        EXPECT_EQ(states.state(0), 2);

        edit(doc, states, commands, 4, "four");
        edit(doc, states, commands, 5, "five");
        commands.undo();
        EXPECT_EQ(doc, 4);
        // A trimmed command stack keeps the source in step.
        commands.trim(0, -1, 1);
        EXPECT_EQ(commands.count(), 0);
        EXPECT_EQ(states.count(), 0);
        edit(doc, states, commands, 6, "six");
        EXPECT_EQ(states.count(), 1);
    }
    // The command stack's destruction released the last step.
    EXPECT_EQ(states.count(), 0);
    EXPECT_EQ(states.state(0), 6);
    // The value 6 became the base when its step was released, so there is nothing to undo and the
    // document keeps it.
    states.undo();
    EXPECT_EQ(doc, 6);
}
