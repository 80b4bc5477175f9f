/*
 * Checks single transforms: their codes and names, how they act on a matrix, and how they read and
 * write the variables of an RaFrame. A plain transform depends on one variable, while a
 * combination adds a constant to a weighted sum of several, so setting it means solving for a
 * change of those variables. The last test looks at transforms through RaTransformRef, where a
 * filter can hold variables fixed. Variable ids are one-based, so id 1 is f[0] in the frames made
 * by frameOf.
 */
#include "model/RaUnlockedTransform.h"

#include <cmath>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "base/tests/RtTestSupport.h"
#include "model/RaFrame.h"

namespace {

using RtTest::show;

RaFrame frameOf(std::initializer_list<float> values)
{
    RaFrame f(1, int(values.size()));
    int i = 0;
    for (float v : values)
        f[i++] = v;
    return f;
}

std::string printed(const RaUnlockedTransform& t)
{
    std::ostringstream os;
    os << t;
    return os.str();
}

void expectNear(const RtCoordSystem& a, const RtCoordSystem& b)
{
    // The tolerance allows for float rounding in products with sines and cosines. Where no
    // arithmetic takes place the tests use the exact == instead.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], 1e-6f) << "element " << i;
}

} // namespace

TEST(RaUnlockedTransform, DofCodesNamesAndKinds)
{
    // Names are read regardless of case but written in lower case. Unknown or null names give -1,
    // and codes outside 1 to 6 give a null string.
    EXPECT_EQ(6, RaDofCodeFromName("RZ"));
    EXPECT_EQ(1, RaDofCodeFromName("tx"));
    EXPECT_EQ(5, RaDofCodeFromName("rY"));
    EXPECT_EQ(-1, RaDofCodeFromName("rw"));
    EXPECT_EQ(-1, RaDofCodeFromName(""));
    EXPECT_EQ(-1, RaDofCodeFromName(nullptr));
    EXPECT_EQ("rx", show(RaDofName(4)));
    EXPECT_TRUE(RaDofName(0).isNull());
    EXPECT_TRUE(RaDofName(7).isNull());

    EXPECT_EQ("CR", show(RaTransformTypeName(3, true)));
    EXPECT_EQ("Combination Translation", show(RaTransformTypeName(1, false)));
    EXPECT_EQ("T", show(RaTransformTypeName(0, true)));
    EXPECT_TRUE(RaTransformTypeName(4, true).isNull());
    EXPECT_TRUE(RaTransformTypeName(-1, false).isNull());

    // A code outside the range leaves both outputs untouched, so a caller has to initialise them.
    // Code 5 is RY: axis 1 of the rotation class.
    int axis = 9, dofClass = 9;
    RaDofCodeAxisKind(7, axis, dofClass);
    EXPECT_EQ(9, axis);
    EXPECT_EQ(9, dofClass);
    RaDofCodeAxisKind(5, axis, dofClass);
    EXPECT_EQ(1, axis);
    EXPECT_EQ(RaDofRotationClass, dofClass);

    // The factories return null for a code outside 1 to 6, so the result needs a check before use.
    EXPECT_EQ(nullptr, RaNewTransform(0, 1));
    EXPECT_EQ(nullptr, RaNewCombTransform(7, RtDArray<int>(), RtDArray<float>(), 0.0f));

    // Codes, slots and names of every DOF, plain and combined.
    const int slots[] = {3, 4, 5, 0, 1, 2};
    // Slots place rotations before translations: TX with code 1 has slot 3, and RX with code 4 has
    // slot 0.
    const char* axes[] = {"X", "Y", "Z", "X", "Y", "Z"};
    for (int code = 1; code <= 6; ++code) {
        std::unique_ptr<RaUnlockedTransform> plain(RaNewTransform(code, 2));
        std::unique_ptr<RaUnlockedTransform> comb(
            RaNewCombTransform(code, RtDArray<int>{1}, RtDArray<float>{1.0f}, 0.0f));
        for (const RaUnlockedTransform* t : {plain.get(), comb.get()}) {
            EXPECT_EQ(code, t->dofCode());
            EXPECT_EQ(slots[code - 1], t->slotIndex());
            EXPECT_EQ(axes[code - 1], show(t->axisName(true)));
            EXPECT_EQ(std::string(axes[code - 1]) + "Axis", show(t->axisName(false)));
        }
        EXPECT_EQ(code > 3 ? RaUnlockedTransform::Rotation : RaUnlockedTransform::Translation,
                  plain->kind);
    }
    RaTranslation odd(5);
    // With axis 5 the slot is the same as for TX. The short name is null, and the long one is left
    // with the bare suffix.
    EXPECT_EQ(3, odd.slotIndex());
    EXPECT_TRUE(odd.axisName(true).isNull());
    EXPECT_EQ("Axis", show(odd.axisName(false)));
}

TEST(RaUnlockedTransform, ApplyPreMultipliesInListOrder)
{
    const RaFrame f = frameOf({2.0f, 0.5f});

    RtCoordSystem M;
    RaTranslation(0).apply(f, M);  // unbound
    EXPECT_TRUE(M == RtCoordSystem());

    // TX by 2, then RZ by 0.5: M = RZ.TX, so a point turns first.
    RaTranslation(0, 1).apply(f, M);
    RaRotation(2, 2).apply(f, M);
    RtCoordSystem expected;
    expected.preTranslateX(2.0f);
    expected.preRotateZ(0.5f);
    expectNear(expected, M);
    // The point (1, 0, 0) turns to (cos 0.5, sin 0.5, 0) and then moves by 2 along X. In the
    // opposite order y would be 3 sin 0.5.
    RtPoint p;
    RtTransformPoint(p, RtPoint(1, 0, 0), M);
    EXPECT_NEAR(std::cos(0.5f) + 2.0f, p.x, 1e-6f);
    EXPECT_NEAR(std::sin(0.5f), p.y, 1e-6f);

    // A combination without terms still applies its constant.
    RtCoordSystem C;
    RaCombTranslation(1, RtDArray<float>(), RtDArray<int>(), 1.5f).apply(f, C);
    // The translation sits in row 3 of the matrix, so axis 1 is found in column 1.
    EXPECT_EQ(1.5f, C(3, 1));
    RtCoordSystem R;
    // The angle is the coefficient 2 times variable 2, which is 0.5, so the result must equal a
    // turn by 1 about X.
    RaCombRotation(0, RtDArray<float>{2.0f}, RtDArray<int>{2}, 0.0f).apply(f, R);
    RtCoordSystem rx;
    rx.preRotateX(1.0f);
    expectNear(rx, R);
}

TEST(RaUnlockedTransform, VariablesBeyondTheFrameReadZeroAndAreNeverSet)
{
    RaFrame f = frameOf({1.0f, 2.0f});
    // With two variables only the ids 1 and 2 are valid, so these cover the unbound id, the first
    // one past the end, a negative one and one far outside.
    for (int id : {0, 3, -1, 1000}) {
        RaTranslation t(0, id);
        RaRotation r(1, id);
        EXPECT_EQ(0.0f, t.value(f)) << id;
        EXPECT_EQ(0.0f, r.value(f)) << id;
        t.setValue(f, 9.0f);
        r.setValue(f, 9.0f);
        RtCoordSystem M;
        t.apply(f, M);
        r.apply(f, M);
        EXPECT_TRUE(M == RtCoordSystem()) << id;
    }
    EXPECT_TRUE(f == frameOf({1.0f, 2.0f}));

    // Combination terms beyond the frame are skipped by value and setValue.
    RaCombTranslation c(0, RtDArray<float>{1.0f, 4.0f}, RtDArray<int>{2, 3}, 0.5f);
    // The value is 1 * 2 + 0.5, as the term on variable 3 is skipped. Setting 4.5 then leaves 4
    // for variable 2, and the frame is not extended.
    EXPECT_EQ(2.5f, c.value(f));
    c.setValue(f, 4.5f);
    EXPECT_EQ(4.0f, f[1]);
    EXPECT_EQ(2, f.count);
}

TEST(RaUnlockedTransform, CombinationsSolveForTheLeastChange)
{
    RaFrame f = frameOf({1.0f, 2.0f, 3.0f});
    RaCombRotation c(2, RtDArray<float>{2.0f, -1.0f, 0.5f}, RtDArray<int>{1, 2, 3}, 0.25f);
    // The value before is 2 - 2 + 1.5 + 0.25 = 1.75, so 5.25 is missing. Divided by the sum of
    // squared coefficients, also 5.25, this gives a factor of 1, and the variables change by 2, -1
    // and 0.5.
    c.setValue(f, 7.0f);
    EXPECT_NEAR(7.0f, c.value(f), 1e-5f);
    // The change is along the coefficients.
    const float k = (f[0] - 1.0f) / 2.0f;
    EXPECT_NEAR(-k, f[1] - 2.0f, 1e-5f);
    EXPECT_NEAR(0.5f * k, f[2] - 3.0f, 1e-5f);

    // All in-range coefficients 0: nothing changes.
    RaFrame g = frameOf({1.0f, 2.0f});
    RaCombTranslation zero(0, RtDArray<float>{0.0f, 3.0f}, RtDArray<int>{1, 5}, 0.0f);
    // The coefficient 3 belongs to variable 5, outside the frame, so the sum of squares is 0 and
    // there is nothing to divide by.
    zero.setValue(g, 10.0f);
    EXPECT_TRUE(g == frameOf({1.0f, 2.0f}));

    RaSysVarComb terms(1.0f, RtDArray<float>{1, 2, 3}, RtDArray<int>{4, 5, 6});
    // Terms are removed by position, not by variable id: position 1 is the pair of coefficient 2
    // and id 5. Position 7 does not exist and changes nothing.
    terms.removeTerm(1);
    EXPECT_TRUE(terms == RaSysVarComb(1.0f, RtDArray<float>{1, 3}, RtDArray<int>{4, 6}));
    terms.removeTerm(7);
    EXPECT_EQ(2, terms.numTerms());
    terms.appendTerm(9, 0.5f);
    EXPECT_TRUE(terms == RaSysVarComb(1.0f, RtDArray<float>{1, 3, 0.5f}, RtDArray<int>{4, 6, 9}));
    // Both positions refer to the list before the removal. Removing 0 first and then looking for 2
    // in the shortened list would leave the last term in place.
    terms.removeTerms(RtDArray<int>{0, 2});
    EXPECT_TRUE(terms == RaSysVarComb(1.0f, RtDArray<float>{3}, RtDArray<int>{6}));
}

TEST(RaUnlockedTransform, EqualityCloneAndVariables)
{
    RaCombTranslation a(1, RtDArray<float>{1, 2}, RtDArray<int>{3, 4}, 0.5f);
    RaCombTranslation b(1, RtDArray<float>{1, 2}, RtDArray<int>{3, 4}, 0.75f);
    EXPECT_FALSE(a.equals(b));
    b.constant = 0.5f;
    EXPECT_TRUE(a.equals(b));
    EXPECT_FALSE(a.equals(RaCombRotation(1, RtDArray<float>{1, 2}, RtDArray<int>{3, 4}, 0.5f)));
    EXPECT_TRUE(RaRotation(2, 7).equals(RaRotation(2, 7)));
    EXPECT_FALSE(RaRotation(2, 7).equals(RaRotation(2, 8)));
    EXPECT_FALSE(RaRotation(2, 7).equals(RaTranslation(2, 7)));

    // The copy is compared with b, which still has the values a had when it was cloned.
    std::unique_ptr<RaUnlockedTransform> copy(a.clone());
    a.ids[0] = 99;
    EXPECT_TRUE(copy->equals(b));  // deep
    EXPECT_EQ(RaUnlockedTransform::CombTranslation, copy->kind);

    EXPECT_EQ(2, b.sysVarIds().count);
    EXPECT_TRUE(b.isDrivenBy(4));
    EXPECT_FALSE(b.isDrivenBy(5));
    b.setSysVarId(8);  // no effect on a combination
    EXPECT_EQ(3, b.ids[0]);

    RaTranslation unbound(0);
    // An unbound transform reports no variables at all, not the id 0, until setSysVarId binds it.
    EXPECT_EQ(0, unbound.sysVarIds().count);
    EXPECT_FALSE(unbound.isDrivenBy(0));
    EXPECT_FALSE(unbound.isDriven());
    unbound.setSysVarId(5);
    EXPECT_TRUE(unbound.isDrivenBy(5));
    EXPECT_EQ(5, unbound.sysVarIds()[0]);
}

TEST(RaUnlockedTransform, DebugText)
{
    EXPECT_EQ("Translation  YAxis  3", printed(RaTranslation(1, 3)));
    EXPECT_EQ("Rotation  ZAxis  0", printed(RaRotation(2)));
    EXPECT_EQ("CombRotation  XAxis  \n"
              "  System Variables:\n  4\n  5\n"
              "  Coefficients:\n  0.5\n  -2",
              printed(RaCombRotation(0, RtDArray<float>{0.5f, -2.0f}, RtDArray<int>{4, 5}, 1.0f)));
    // Without terms the text ends in a newline after the last heading, whereas with terms there is
    // none after the last coefficient.
    EXPECT_EQ("CombTranslation  ZAxis  \n  System Variables:\n  Coefficients:\n",
              printed(RaCombTranslation(2, RtDArray<float>(), RtDArray<int>(), 0.0f)));
}

TEST(RaUnlockedTransform, FilteredVariablesAreHeld)
{
    RaSysVarFilter filter;
    filter.ids = {2};
    RaRotation plain(0, 2);
    RaTransformRef ref(&plain, &filter);

    // Disabled, the filter holds nothing.
    EXPECT_EQ("R", show(ref.typeName(true)));
    int id = 0;
    EXPECT_TRUE(ref.sysVarId(id));
    EXPECT_EQ(2, id);

    // The reference keeps a pointer to the filter, so enabling it now affects the ref made
    // earlier. With its only variable held, a plain rotation reports a combination type and no
    // variable.
    filter.enabled = true;
    EXPECT_EQ(0xFDCA9, ref.tag);
    EXPECT_EQ("CR", show(ref.typeName(true)));
    EXPECT_EQ("Combination Rotation", show(ref.typeName(false)));
    EXPECT_FALSE(ref.sysVarId(id));
    EXPECT_EQ(0, ref.sysVarIds().count);
    EXPECT_FALSE(ref.isDrivenBy(2));

    RaFrame f = frameOf({1.0f, 2.0f, 3.0f});
    // Variable 2 is held, so this write has no effect, while the reference without a filter below
    // does set it to 5.
    ref.setValue(f, 5.0f);
    EXPECT_EQ(2.0f, f[1]);
    RaTransformRef open(&plain, nullptr);
    open.setValue(f, 5.0f);
    EXPECT_EQ(5.0f, f[1]);

    // A combination solves with its unfiltered terms only.
    RaCombTranslation comb(1, RtDArray<float>{1.0f, 2.0f, 1.0f}, RtDArray<int>{1, 2, 3}, 0.5f);
    RaTransformRef combRef(&comb, &filter);
    const RtDArray<int> unfiltered = combRef.sysVarIds();
    ASSERT_EQ(2, unfiltered.count);
    EXPECT_EQ(1, unfiltered[0]);
    EXPECT_EQ(3, unfiltered[1]);
    EXPECT_TRUE(combRef.isDrivenBy(3));
    EXPECT_FALSE(combRef.isDrivenBy(2));
    // The held term moves into the constant at its current value: 0.5 + 2 * 5 = 10.5, which leaves
    // the terms on variables 1 and 3.
    const RaSysVarComb reduced(combRef, comb, f);
    EXPECT_TRUE(reduced == RaSysVarComb(10.5f, RtDArray<float>{1.0f, 1.0f}, RtDArray<int>{1, 3}));

    // The value before is 10.5 + 1 + 3 = 14.5. The missing 5.5 is split evenly over two
    // coefficients of 1, so variables 1 and 3 each rise by 2.75.
    combRef.setValue(f, 20.0f);
    EXPECT_EQ(5.0f, f[1]);
    EXPECT_NEAR(20.0f, comb.value(f), 1e-5f);
    EXPECT_NEAR(f[0] - 1.0f, f[2] - 3.0f, 1e-5f);
}
