/*
 * Tests the argument lists, compound strings and creation helpers used to build Motif widgets.
 * RwArgList is first checked as plain data: calls fill a list, and pairsOf turns it into name and
 * value pairs that compare by content. The same kind of list then creates real widgets on a test
 * shell, whose geometry and labels are read back through Xt. RwVaArgList must carry its tag before
 * use and loses it on release. The RwXmStr tests cover both the owning class and the free
 * functions, whose results the caller frees.
 */
#include <gtest/gtest.h>

#include "motif/widgets/RwArgList.h"

#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>

#include <string>
#include <utility>
#include <vector>

#include "motif/widgets/RwBasics.h"
#include "motif/widgets/RwCreateWidget.h"
#include "motif/widgets/RwXmStr.h"
#include "base/RtDirConfig.h"
#include "motif/widgets/tests/RwTestApp.h"

namespace {

typedef std::vector<std::pair<std::string, XtArgVal>> Pairs;

// Copies each name into a std::string, so that comparing two results compares the characters of
// the names and not their addresses. For an empty list the loop does not run, so args(), which can
// be null then, is not read.
Pairs pairsOf(const RwArgList& list)
{
    Pairs pairs;
    for (int i = 0; i < list.count(); ++i)
        pairs.emplace_back(list.args()[i].name, list.args()[i].value);
    return pairs;
}

// Each case starts from a fresh list, so the expected pairs are its whole content. The order of
// the letters decides the order of the resources: "TB" with offset 5 gives top, top offset,
// bottom, bottom offset. Where no offset is passed, no offset pair appears.
TEST(RwArgList, SideLettersAppendTheirResourcesInOrder)
{
    // This is no widget and must not be dereferenced. The attach calls store the pointer as a
    // value, and the expected pairs hold the same number, 0x1234.
    Widget anchor = reinterpret_cast<Widget>(0x1234);
    struct Case {
        const char* what;
        // A lambda without captures converts to this plain function pointer, so the list and the
        // anchor have to come in as parameters.
        void (*build)(RwArgList&, Widget);
        Pairs expected;
    };
    const Case cases[] = {
        {"form LRTB", [](RwArgList& l, Widget) { l.attachToForm("LRTB"); },
         {{"leftAttachment", XmATTACH_FORM}, {"rightAttachment", XmATTACH_FORM},
          {"topAttachment", XmATTACH_FORM}, {"bottomAttachment", XmATTACH_FORM}}},
        {"form TB with offset", [](RwArgList& l, Widget) { l.attachToForm("TB", 5); },
         {{"topAttachment", XmATTACH_FORM}, {"topOffset", 5},
          {"bottomAttachment", XmATTACH_FORM}, {"bottomOffset", 5}}},
        {"lower-case letters", [](RwArgList& l, Widget) { l.attachToOppositeForm("rb"); },
         {{"rightAttachment", XmATTACH_OPPOSITE_FORM},
          {"bottomAttachment", XmATTACH_OPPOSITE_FORM}}},
        {"position with offset", [](RwArgList& l, Widget) { l.attachToPosition("L", 50, 3); },
         {{"leftAttachment", XmATTACH_POSITION}, {"leftPosition", 50}, {"leftOffset", 3}}},
        {"widget: first letter only", [](RwArgList& l, Widget w) { l.attachTo("TL", w, 7); },
         {{"topAttachment", XmATTACH_WIDGET}, {"topWidget", 0x1234}, {"topOffset", 7}}},
        {"opposite widget", [](RwArgList& l, Widget w) { l.attachToOpposite("b", w); },
         {{"bottomAttachment", XmATTACH_OPPOSITE_WIDGET}, {"bottomWidget", 0x1234}}},
    };
    for (const Case& c : cases) {
        RwArgList list;
        c.build(list, anchor);
        EXPECT_EQ(pairsOf(list), c.expected) << c.what;
    }
}

// Letters after the first are checked too: "LX" begins with a valid side and still aborts, and the
// blank at the end of "T " counts as a letter.
TEST(RwArgListDeathTest, UnknownSideLetterAborts)
{
    EXPECT_DEATH({ RwArgList l; l.attachToForm("LX"); }, "invalid direction");
    EXPECT_DEATH({ RwArgList l; l.attachTo("x", nullptr); }, "invalid direction");
    EXPECT_DEATH({ RwArgList l; l.attachToPosition("T ", 1); }, "invalid direction");
}

TEST(RwArgList, FindLookupAppendAndCopy)
{
    // The values are cast to XtArgVal and the list ends at a null name, because a C variadic call
    // would pass a plain int at its own width.
    RwArgList list(XmNwidth, static_cast<XtArgVal>(100), XmNheight, static_cast<XtArgVal>(0),
                   static_cast<const char*>(nullptr));
    list.add(XmNwidth, 200);  // a duplicate stays; Xt applies the later one
    XtArgVal value = -1;
    // find stops at the first match, so it reports 100 although 200 was added later under the same
    // name.
    EXPECT_TRUE(list.find(XmNwidth, &value));
    EXPECT_EQ(value, 100);
    // A null value pointer asks just whether the name is there. The stored value 0 still counts as
    // found.
    EXPECT_TRUE(list.find(XmNheight, nullptr));
    EXPECT_FALSE(list.find(XmNx, &value));
    EXPECT_EQ(value, 100);  // untouched when absent
    // lookup gives 0 both for a stored 0 and for a missing name, so a caller who must tell them
    // apart needs find.
    EXPECT_EQ(list.lookup(XmNheight), 0);
    EXPECT_EQ(list.lookup(XmNx), 0);

    RwArgList empty;
    RwArgList copy(empty);
    copy.append(list);
    copy.append(empty);
    EXPECT_EQ(pairsOf(copy), pairsOf(list));
    // Assigning an empty list drops the three entries and leaves a null array, not an allocated
    // one of length zero.
    copy = empty;
    EXPECT_EQ(copy.count(), 0);
    EXPECT_EQ(copy.args(), nullptr);
    list.clear();
    EXPECT_EQ(list.count(), 0);
}

TEST(RwArgList, ListsCreateWidgetsWithTheirResourcesAndStrings)
{
    Widget shell = RwTest::createShell("argShell", 300, 200);
    Widget form = RwCreateManagedWidget(XmCreateForm, shell, "form");
    RwArgList args;
    args.attachToForm("LT", 10);
    args.add(XmNlabelString, reinterpret_cast<XtArgVal>(args.addXmString("Hello")));
    // Because the string stays with args, args has to outlive the use of copy. Here it is declared
    // first and so destroyed last.
    RwArgList copy(args);  // uses the strings the source owns
    Widget label = RwCreateManagedWidget(XmCreateLabel, form, "label", copy);
    // The button gets the top offset twice, 10 from args and then 40 from the pairs. The later
    // entry wins, hence y is 40 while x stays 10.
    Widget button = RwCreateManagedWidgetVa(XmCreatePushButton, form, "button", args,
                                            XmNtopOffset, static_cast<XtArgVal>(40),
                                            static_cast<const char*>(nullptr));
    RwTest::show(shell);

    XmString text = nullptr;
    // Motif hands out a copy of the label string, which the caller has to free.
    XtVaGetValues(label, XmNlabelString, &text, nullptr);
    EXPECT_EQ(RwXmStr(text).toStr(), RtStr("Hello"));
    XmStringFree(text);
    Position x = 0, y = 0;
    XtVaGetValues(label, XmNx, &x, XmNy, &y, nullptr);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 10);
    XtVaGetValues(button, XmNx, &x, XmNy, &y, nullptr);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 40);  // the pairs follow the base list

    Widget unmanaged = RwCreateWidgetVa(XmCreateLabel, form, "plain", XmNwidth,
                                        static_cast<XtArgVal>(33),
                                        static_cast<const char*>(nullptr));
    EXPECT_FALSE(XtIsManaged(unmanaged));
    Dimension width = 0;
    RwGetSize(unmanaged, &width, nullptr);
    EXPECT_EQ(width, 33);
    RwSetValues(unmanaged, XmNwidth, static_cast<XtArgVal>(44), XmNheight,
                static_cast<XtArgVal>(22), static_cast<const char*>(nullptr));
    Dimension height = 0;
    RwGetSize(unmanaged, &width, &height);
    EXPECT_EQ(width, 44);
    EXPECT_EQ(height, 22);
    RwSetValues(unmanaged, static_cast<const char*>(nullptr));  // no arguments at all
    RwDestroyWidget(shell);
}

TEST(RwVaArgListDeathTest, AListWithoutItsTagAborts)
{
    // Runs one use on a zeroed list, whose tag is therefore wrong. The statement executes in the
    // child process of the death test, so redirecting output there leaves the test program's own
    // output alone. It is needed because EXPECT_DEATH matches standard error.
    auto expectAbort = [](void (*use)(RwVaArgList&)) {
        EXPECT_DEATH(
            {
                dup2(2, 1);  // the message goes to standard output
                RwVaArgList list{};
                use(list);
            },
            "ArgList has invalid magic number");
    };
    expectAbort([](RwVaArgList& l) { l.add(XmNwidth, 1); });
    expectAbort([](RwVaArgList& l) { l.argCount(); });
    expectAbort([](RwVaArgList& l) {
        // This list is valid up to the release, so the abort has to come from clear.
        l.tag = RwVaArgList::kTag;
        l.args = nullptr;
        l.count = 0;
        l.release();
        l.clear();  // released lists are no lists
    });
}

TEST(RwVaArgList, AppendsPairsArraysAndLists)
{
    // The fields are filled in by hand: the right tag with a null array and a count of 0 is an
    // empty list that add can grow.
    RwVaArgList a;
    a.tag = RwVaArgList::kTag;
    a.args = nullptr;
    a.count = 0;
    a.add(XmNwidth, 1);
    Arg plain[2];
    XtSetArg(plain[0], RtUnconst(XmNheight), 2);
    XtSetArg(plain[1], RtUnconst(XmNx), 3);
    a.append(plain, 2);
    // Three entries become six, with 3 to 5 repeating 0 to 2. So entry 3 is the width again, and
    // entry 5 is x with the value 3.
    a.append(a);  // a list appended to itself doubles
    ASSERT_EQ(a.argCount(), 6);
    EXPECT_STREQ(a.argArray()[3].name, XmNwidth);
    EXPECT_EQ(a.argArray()[5].value, 3);
    a.release();
    // Clearing the tag is what makes a later use of the released list abort.
    EXPECT_EQ(a.tag, 0u);
}

TEST(RwXmStr, HoldsCopiesAndConvertsBack)
{
    RwXmStr none;
    EXPECT_TRUE(none.isNull());
    EXPECT_TRUE(none.toStr().isNull());
    RwXmStr a("Cut");
    RwXmStr b(a);
    RwXmStr c(a.xmString());
    EXPECT_EQ(c.toStr(), RtStr("Cut"));
    // b was copied from a, so a must still read "Cut" after b changes.
    b = RtStr("Paste");
    c = "";
    EXPECT_EQ(b.toStr(), RtStr("Paste"));
    EXPECT_EQ(a.toStr(), RtStr("Cut"));
    RwXmStr& same = a;
    a = same;
    a = b;
    EXPECT_EQ(a.toStr(), RtStr("Paste"));
    a.release();
    EXPECT_TRUE(a.isNull());
    // A null RtStr gives a null RwXmStr, just like the default constructor.
    RwXmStr fromNull(RtStr{});
    EXPECT_TRUE(fromNull.isNull());
}

TEST(RwXmStr, LineEndsAreLines)
{
    // Each line end starts a line of the shown text, and comes back as a
    // line end; an empty line and a closing line end count too.
    struct Row {
        const char* text;
        int lines;
    };
    // The count is one more than the number of line ends: three in the second text make 4 lines,
    // and the one that closes "end" makes 2.
    for (const Row& r : {Row{"one line", 1}, Row{"StageMap\n\nCopyright\nAll", 4}, Row{"end\n", 2}}) {
        RwXmStr s(r.text);
        EXPECT_EQ(XmStringLineCount(s.xmString()), r.lines) << r.text;
        EXPECT_EQ(s.toStr(), RtStr(r.text)) << r.text;
        // The free functions must follow the same rule as the class.
        XmString plain = RwXmStringCreate(r.text);
        EXPECT_EQ(XmStringLineCount(plain), r.lines) << r.text;
        EXPECT_STREQ(RwXmStringText(plain), r.text);
        RwXmStringFree(plain);
    }
}

TEST(RwXmStr, TextBufferServesOneCallAtATime)
{
    XmString one = RwXmStringCreate("one");
    XmString two = RwXmStringCreate("two");
    // The text is copied into a std::string at once, because the next RwXmStringText call may
    // overwrite the buffer it points to.
    std::string first = RwXmStringText(one);
    const char* second = RwXmStringText(two);
    EXPECT_EQ(first, "one");
    EXPECT_STREQ(second, "two");
    RwXmStringFree(one);
    RwXmStringFree(two);

    const char* texts[] = {"a", "b", "c"};
    XmString* strings = RwXmStringArray(texts, 3);
    EXPECT_STREQ(RwXmStringText(strings[2]), "c");
    RwXmStringArrayFree(strings, 3);

    void** pointers = nullptr;
    int count = 0;
    // A null array with a count of 0 is a valid start, and the count is updated along with the
    // array.
    RwGrowPointerArray(&pointers, &count, 3);
    EXPECT_EQ(count, 3);
    pointers[2] = &count;
    // Growing to 5 must keep the entry at index 2. The address of count merely serves as a value
    // that is easy to recognise.
    RwResizePointerArray(&pointers, 5);
    EXPECT_EQ(pointers[2], &count);
    // Size 0 leaves a null pointer, so nothing remains to be freed here.
    RwResizePointerArray(&pointers, 0);
    EXPECT_EQ(pointers, nullptr);
}

TEST(RwCreateWidget, ButtonsAndMenusGetTheirLabelsAndCallbacks)
{
    Widget shell = RwTest::createShell("menuShell", 300, 200);
    Widget bar = RwCreateManagedWidget(XmCreateMenuBar, shell, "menuBar");
    // One call makes two widgets from the name "file": the pulldown it returns and a cascade
    // button, found below as "file_cascade", which posts it.
    Widget pulldown = RwCreateMenu(bar, "file", "File", 'F');
    Widget help = RwCreateHelpMenu(bar, "help", "Help", 0);
    EXPECT_STREQ(XtName(pulldown), "file_pulldown");
    Widget cascade = RwWidgetByName(bar, "file_cascade");
    Widget subMenu = nullptr;
    KeySym mnemonic = 0;
    XtVaGetValues(cascade, XmNsubMenuId, &subMenu, XmNmnemonic, &mnemonic, nullptr);
    EXPECT_EQ(subMenu, pulldown);
    EXPECT_EQ(mnemonic, static_cast<KeySym>('F'));
    Widget helpWidget = nullptr;
    // The bar's help widget has to be the cascade button, not the pulldown that RwCreateHelpMenu
    // returns.
    XtVaGetValues(bar, XmNmenuHelpWidget, &helpWidget, nullptr);
    EXPECT_EQ(helpWidget, RwWidgetByName(bar, "help_cascade"));
    EXPECT_STREQ(XtName(help), "help_pulldown");

    RwDestroyWidget(shell);

    shell = RwTest::createShell("buttonShell", 300, 200);
    int pressed = 0;
    Widget form = RwCreateManagedWidget(XmCreateForm, shell, "form");
    // The callback has no captures, so the counter reaches it as client data. It has to stay alive
    // until the shell is destroyed.
    Widget button = RwCreateButton(
        form, "okButton", "OK",
        [](Widget, XtPointer data, XtPointer) { ++*static_cast<int*>(data); }, &pressed, 0,
        XmCreatePushButton, XmNactivateCallback);
    XtVaSetValues(form, XmNwidth, 300, XmNheight, 150, nullptr);
    RwTest::show(shell);
    Dimension shadow = 0;
    XtVaGetValues(button, XmNshadowThickness, &shadow, nullptr);
    EXPECT_EQ(shadow, RwShadowThickness());
    EXPECT_TRUE(XtIsManaged(button));
    RwTest::click(button, 5, 5);
    EXPECT_EQ(pressed, 1);
    RwDestroyWidget(shell);
}

}  // namespace
