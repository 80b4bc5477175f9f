/*
 * Checks who owns and who runs the callables behind RtFunction, and that RtVerifyHandler passes on
 * a member's answer. A global count of living CountedCallable objects exposes leaks and shared
 * ownership, while counters outside the callables record which one ran.
 */
#include <gtest/gtest.h>

#include "base/RtFunction.h"
#include "base/RtVerifyHandler.h"

namespace {

// Counts its calls and the callables that are still alive.
struct Target
{
    int calls = 0;
    int sum = 0;
    bool answer = true;
    void poke() { ++calls; }
    void add(int a, int b) { sum += a * 10 + b; }
    bool check()
    {
        ++calls;
        return answer;
    }
};

int liveCallables = 0;

class CountedCallable : public RtFunctionBase<void()>::Callable
{
public:
    explicit CountedCallable(int* hits) : hits_(hits) { ++liveCallables; }
    ~CountedCallable() override { --liveCallables; }
    void call() override { ++*hits_; }
    // The clone reports to the same counter, so calls through a copy add to those of the original.
    Callable* clone() const override { return new CountedCallable(hits_); }

private:
    int* hits_;
};

TEST(RtFunctionTest, OwnsExactlyOneCallable)
{
    liveCallables = 0;
    int first = 0, second = 0;
    {
        RtFunction<void()> f;
        EXPECT_FALSE(f.hasCallable());
        f.call(); // nothing to run

        f.setCallable(new CountedCallable(&first));
        f.call();
        EXPECT_EQ(1, liveCallables);

        // A new callable replaces and deletes the old one.
        f.setCallable(new CountedCallable(&second));
        EXPECT_EQ(1, liveCallables);
        f.call();
        f.call();

        // A copy runs its own clone; both are deleted with their holders.
        RtFunction<void()> g(f);
        EXPECT_EQ(2, liveCallables);
        EXPECT_NE(f.callable(), g.callable());
        g.call();
        // Assigning an empty function deletes the clone that g held, while the callable of f lives
        // on.
        g = RtFunction<void()>();
        EXPECT_EQ(1, liveCallables);
    }
    EXPECT_EQ(0, liveCallables);
    EXPECT_EQ(1, first);
    // Two calls came through f and one through the clone in g.
    EXPECT_EQ(3, second);
}

TEST(RtFunctionTest, MemberCallablesReachTheirObject)
{
    Target t;
    RtFunction<void()> poke;
    poke.setCallable(RtFunctionBase<void()>::memberCallable(&t, &Target::poke));
    poke.call();
    poke.call();
    EXPECT_EQ(2, t.calls);

    RtFunction<void(int, int)> add;
    add.setMember(&t, &Target::add);
    add.call(3, 4);
    add.call(-1, 2);
    // The factor 10 makes the argument order visible: add(3, 4) gives 34 and add(-1, 2) gives -8,
    // together 26. Swapped arguments would give 43 + 19 = 62.
    EXPECT_EQ(34 - 10 + 2, t.sum);

    // A clone calls the same object.
    RtFunctionBase<void()>::Callable* copy = poke.callable()->clone();
    copy->call();
    delete copy;
    EXPECT_EQ(3, t.calls);
}

TEST(RtVerifyHandlerTest, BasicHandlerAnswersWithTheMember)
{
    Target t;
    // Target::check takes no argument, so the value passed to verify has no influence on the
    // answer.
    int subject = 0;
    RtVerifyHandler<int>* handler = new RtVerifyHandler<int>::BasicHandler<Target>(&t, &Target::check);
    EXPECT_TRUE(handler->verify(&subject));
    t.answer = false;
    EXPECT_FALSE(handler->verify(&subject));
    EXPECT_EQ(2, t.calls);
    delete handler;
}

} // namespace
