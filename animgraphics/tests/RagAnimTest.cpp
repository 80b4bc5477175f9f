/*
 * Exercises the animation object over its whole range: binding a model, mapping and motion,
 * holding drawables and child animations, looking up frames, driving sliders, and keeping display
 * state and materials. Setting a binding builds lookup tables inside the animation, such as body
 * entries by id, maps by id and a frame index, and the later queries read those tables. An edit
 * made directly to a bound object therefore needs a rebuild or a fresh set call. Children take
 * their frame from the parent, and many setters pass down the tree on request. Drawables and
 * children here are locals that the tests mostly detach by hand.
 */
#include "animgraphics/RagAnim.h"

#include <sstream>

#include <gtest/gtest.h>

#include "animgraphics/tests/RagAnimTestSupport.h"
#include "animgraphics/tests/RagModelDataTestSupport.h"
#include "base/RtStatus.h"

using RagTest::modelWithBodies;
using RagTest::motionWithFrames;
using RagTest::sixDofMap;

namespace {

// The array's count bounds the copy, so an array with no elements gives an empty vector and tests
// can compare whole contents at once.
std::vector<int> values(const RtArray<int>& a)
{
    return std::vector<int>(a.data, a.data + a.count);
}

// Records the animations it is asked to deselect.
class RecordingAnim : public RagAnim {
public:
    // The request is recorded and not handed on to the base class, so it ends at this object.
    void deselectAnim(RagAnim* anim) override { deselected.push_back(anim); }
    std::vector<RagAnim*> deselected;
};

// Drawing does nothing, since the tests use these objects just to follow list membership,
// ownership and names.
class Drawable : public RagDrawable {
public:
    explicit Drawable(const char* text = "thing") { name = text; }
    void draw(bool) override {}
};

// Clears the process-wide status chain around each test.
class StatusTest : public ::testing::Test {
protected:
    // The chain is shared by the whole process, so records left by another test would otherwise
    // show up in the checks on the newest message or on the number of records.
    void SetUp() override { RtGlobalStatus.clear(); }
    void TearDown() override { RtGlobalStatus.clear(); }
};

} // namespace

// ---- construction and binding ----

TEST(RagAnim, NewAnimationHasItsDefaults)
{
    RagAnim a;
    EXPECT_STREQ(a.name.c_str(), "Animation");
    EXPECT_EQ(a.frame(), 0);
    // The current frame is reached through a pointer, which starts at the animation's own counter.
    EXPECT_EQ(a.currentFrame, &a.ownFrame);
    EXPECT_EQ(a.firstFrameNumber, 1);
    // An alpha of -1 stands for none, which is why hasAnimAlpha is false. An ownerBodyId of -1
    // likewise means the animation hangs on no body.
    EXPECT_EQ(a.animAlpha(), -1.0f);
    EXPECT_FALSE(a.hasAnimAlpha());
    EXPECT_TRUE(a.isPickable());
    EXPECT_EQ(a.coordSystem, RtCoordSystem());
    EXPECT_EQ(a.bodyData.count, 0);
    EXPECT_FALSE(a.drawStyle.backFaceCulling);
    EXPECT_EQ(a.drawStyle.displayMode, 0);
    EXPECT_TRUE(a.drawStyle.deform);
    EXPECT_EQ(a.ownerBodyId, -1);
    EXPECT_EQ(a.attachMode, 2);
    ASSERT_NE(a.boneColors, nullptr);
    EXPECT_EQ(a.boneColors->packedColor, 0xFFFFFFu);
    EXPECT_EQ(a.boneColors->boneMaterials.count, 0);
    // A body entry's own record keeps culling on.
    EXPECT_TRUE(RagAnimBodyData_t().style.backFaceCulling);
}

TEST(RagAnim, ModelWithAGapGivesIndexAndEntries)
{
    auto model = modelWithBodies({1, 3});
    // bodyCount leaves out body 0, so this model has 2 counted bodies but gets 3 entries in
    // bodyData.
    ASSERT_EQ(model->bodyCount, 2);
    RagAnim a;
    a.setModel(model.get());
    // bodyIndex goes from body id to position in bodyData, with -1 for ids the model lacks. Ids 0,
    // 1 and 3 give 0, 1, -1, 2, so body 3 is found at position 2.
    EXPECT_EQ(values(a.bodyIndex), (std::vector<int>{0, 1, -1, 2}));
    ASSERT_EQ(a.bodyData.count, 3);
    EXPECT_EQ(a.bodyData[0]->bodyId, 0);
    EXPECT_EQ(a.bodyData[1]->bodyId, 1);
    EXPECT_EQ(a.bodyData[2]->bodyId, 3);
    EXPECT_TRUE(a.boneColors->hasBoneColors());
    EXPECT_TRUE(a.boneColorsMade);

    // Setting no model empties both tables, so no entry outlives the binding it was built for.
    a.setModel(nullptr);
    EXPECT_EQ(a.bodyData.count, 0);
    EXPECT_EQ(a.bodyIndex.count, 0);
}

TEST(RagAnim, MappingGivesBodyMapsById)
{
    RaMapping mapping;
    mapping.addBodyMap(sixDofMap(2, 1));
    mapping.addBodyMap(sixDofMap(5, 7));
    RagAnim a;
    a.setMapping(&mapping);
    // The table is indexed by body id and reaches up to the highest mapped one, so ids 2 and 5
    // need 6 slots. Ids in between, beyond the end or negative give a slot whose map is null.
    ASSERT_EQ(a.bodyMaps.count, 6);
    for (int id = 0; id < 6; ++id) {
        bool set = id == 2 || id == 5;
        EXPECT_EQ(a.bodyMap(id).map != nullptr, set) << id;
        if (set) {
            EXPECT_EQ(a.bodyMap(id).map->bodyId, id);
            // The slot points at the filter inside the mapping, not at a copy, so the mapping has
            // to outlive its use through the animation.
            EXPECT_EQ(a.bodyMap(id).filter, &mapping.filter);
        }
    }
    EXPECT_EQ(a.bodyMap(6).map, nullptr);
    EXPECT_EQ(a.bodyMap(-1).map, nullptr);

    RaMapping empty;
    // A mapping with no body maps still leaves one slot, for id 0, with a null map.
    a.setMapping(&empty);
    EXPECT_EQ(a.bodyMaps.count, 1);
    EXPECT_EQ(a.bodyMap(0).map, nullptr);
}

TEST(RagAnim, ConstructorFromModelBindsWithoutFrameIndexOrBoneColours)
{
    auto model = modelWithBodies({1});
    auto motion = motionWithFrames({1, 2}, 6);
    RaMapping mapping;
    mapping.addBodyMap(sixDofMap(1, 1));
    int user = 0;
    // This constructor builds the body entries and body maps, but neither the frame index nor the
    // bone colours. Until rebuildFrameIndex runs, frameAt gives null and lastFrame gives -1
    // although the motion has frames.
    RagAnim a(model.get(), &mapping, motion.get(), &user);
    EXPECT_EQ(a.model(), model.get());
    EXPECT_EQ(a.mapping(), &mapping);
    EXPECT_EQ(a.motion(), motion.get());
    EXPECT_EQ(a.userData(), &user);
    EXPECT_EQ(a.bodyData.count, 2);
    EXPECT_EQ(a.bodyMaps.count, 2);
    EXPECT_EQ(a.frameAt(1), nullptr);
    EXPECT_EQ(a.lastFrame(), -1);
    EXPECT_FALSE(a.boneColors->hasBoneColors());
    a.rebuildFrameIndex();
    EXPECT_EQ(a.frameAt(1), motion->frames[0]);
}

TEST(RagAnim, CopyStartsDetachedWithTheSameBindingAndFreshState)
{
    auto model = modelWithBodies({1, 2});
    RagAnim a;
    a.setModel(model.get());
    a.pickable = false;
    a.setAnimAlpha(0.25f, false);
    a.hideBody(1);
    a.setWireframe(true, false);
    RagAnim parent;
    parent.addDrawable(&a);

    // The copy takes the model, the pickable flag and the alpha. It gets no owner, new body
    // entries with nothing hidden, a default draw style and a bone colour object of its own.
    RagAnim copy(a);
    EXPECT_EQ(copy.model(), model.get());
    EXPECT_EQ(copy.ownerAnim, nullptr);
    EXPECT_FALSE(copy.isPickable());
    EXPECT_EQ(copy.animAlpha(), 0.25f);
    EXPECT_EQ(copy.bodyData.count, 3);
    EXPECT_FALSE(copy.isBodyHidden(1));
    EXPECT_FALSE(copy.drawStyle.wireframe);
    EXPECT_NE(copy.boneColors, a.boneColors);
    parent.removeDrawable(&a);
}

TEST(RagAnim, RenumberBodyKeepsStateAndDrawables)
{
    auto model = modelWithBodies({1, 4});
    RagAnim a;
    a.setModel(model.get());
    Drawable d, seeThrough;
    a.addBodyDrawable(4, &d);
    a.addBodySeeThroughDrawable(4, &seeThrough);
    a.hideBody(4);
    a.markBodySelected(4);
    a.markBodySelected(1);

    // Renumbering reaches the model's body, the index and the attached drawables alike. The index
    // grows to 10 slots to reach id 9, and the hidden and selected flags move along with the
    // entry, while body 1 keeps its own.
    a.renumberBody(4, 9);
    EXPECT_EQ(d.ownerBodyId, 9);
    EXPECT_EQ(seeThrough.ownerBodyId, 9);
    EXPECT_TRUE(a.isBodyHidden(9));
    EXPECT_TRUE(a.isBodySelected(9));
    EXPECT_TRUE(a.isBodySelected(1));
    EXPECT_TRUE(a.hasBodyDrawable(9, &d));
    EXPECT_EQ(d.ownerBody(), model->body(9));
    EXPECT_EQ(a.bodyIndex.count, 10);
    EXPECT_EQ(a.bodyEntry(4), nullptr);
    a.removeBodyDrawable(9, &d);
    a.removeBodySeeThroughDrawable(9, &seeThrough);
}

TEST(RagAnim, BodyEditsKeepTheStateOfBodiesThatStay)
{
    auto model = modelWithBodies({1, 2});
    RagAnim a;
    a.setModel(model.get());
    a.hideBody(2);
    // Adding a body through the animation updates the model and the entries in one step. Flags of
    // existing bodies survive, and the new body starts visible.
    RagBody* added = a.addChildBody(model->body(1), 5);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->id(), 5);
    EXPECT_TRUE(a.isBodyHidden(2));
    ASSERT_NE(a.bodyEntry(5), nullptr);
    EXPECT_FALSE(a.isBodyHidden(5));

    a.removeBody(1);
    EXPECT_EQ(a.bodyEntry(1), nullptr);
    EXPECT_TRUE(a.isBodyHidden(2));
    // After each edit there must be one entry for each model body plus one for body 0.
    EXPECT_EQ(a.bodyData.count, model->bodyCount + 1);
}

// ---- drawable lists ----

TEST(RagAnim, DrawablesAttachOnAddAndDetachOnRemove)
{
    auto model = modelWithBodies({1});
    RagAnim a;
    a.setModel(model.get());
    Drawable plain, transparent, seeThrough, onBody, stranger;

    a.addDrawable(&plain);
    a.addTransparentDrawable(&transparent);
    a.addSeeThroughDrawable(&seeThrough);
    a.addBodyDrawable(1, &onBody);
    // All three animation lists set the owner but leave the body id at -1, which makes ownerBody()
    // null. A body's list sets both, so its drawable can find the body through the animation's
    // model.
    for (Drawable* d : {&plain, &transparent, &seeThrough})
        EXPECT_EQ(d->ownerAnim, &a);
    EXPECT_EQ(plain.ownerBodyId, -1);
    EXPECT_EQ(plain.ownerBody(), nullptr);
    EXPECT_EQ(onBody.ownerBodyId, 1);
    EXPECT_EQ(onBody.ownerBody(), model->body(1));
    EXPECT_TRUE(a.hasDrawable(&plain));
    EXPECT_TRUE(a.hasTransparentDrawable(&transparent));
    EXPECT_TRUE(a.hasBodyDrawable(1, &onBody));

    EXPECT_EQ(a.removeDrawable(&stranger), nullptr);
    // Removing from the wrong list finds nothing, returns null and leaves the drawable attached to
    // its body. A caller can use the return value to tell whether anything was detached.
    EXPECT_EQ(a.removeDrawable(&onBody), nullptr);
    EXPECT_EQ(onBody.ownerAnim, &a);

    // A successful removal hands back the same pointer and resets owner and body id. The drawable
    // itself lives on, as these locals show.
    EXPECT_EQ(a.removeDrawable(&plain), &plain);
    EXPECT_EQ(a.removeTransparentDrawable(&transparent), &transparent);
    EXPECT_EQ(a.removeSeeThroughDrawable(&seeThrough), &seeThrough);
    EXPECT_EQ(a.removeBodyDrawable(1, &onBody), &onBody);
    for (Drawable* d : {&plain, &transparent, &seeThrough, &onBody}) {
        EXPECT_EQ(d->ownerAnim, nullptr);
        EXPECT_EQ(d->ownerBodyId, -1);
    }
    EXPECT_FALSE(a.hasDrawable(&plain));
    EXPECT_TRUE(a.drawables.isEmpty());
}

TEST(RagAnim, PrintDrawablesListsNamesOrSaysThereAreNone)
{
    RagAnim a;
    std::ostringstream none;
    a.printDrawables(none);
    EXPECT_EQ(none.str(), "  There are no drawables on this animation.\n");

    // Names are printed in the order in which the drawables were added, each on its own indented
    // line below the heading.
    Drawable one("floor"), two("axes");
    a.addDrawable(&one);
    a.addDrawable(&two);
    std::ostringstream some;
    a.printDrawables(some);
    EXPECT_EQ(some.str(), "  The list of drawables on this animation are:\n    floor\n    axes\n");
    a.removeDrawable(&one);
    a.removeDrawable(&two);
}

// ---- child animations ----

TEST(RagAnim, InsertChildPlacesItAndSetsItsFrame)
{
    auto model = modelWithBodies({1, 2});
    RagAnim parent;
    parent.setModel(model.get());
    parent.setFrame(10);
    parent.setAxesStyle(false);

    RagAnim c, grandChild, onBody, first;
    c.frameOffset = 3;
    c.addChild(&grandChild);
    // The first -1 appends the child and the second means that it hangs on no body. The child's
    // frame is set at once from the parent, 10 - 3 = 7, and the parent's axes style reaches the
    // grandchild too.
    parent.insertChild(&c, -1, -1);
    EXPECT_EQ(c.frame(), 7);
    EXPECT_EQ(c.parent, &parent);
    EXPECT_EQ(c.parentBody, nullptr);
    EXPECT_TRUE(parent.hasDrawable(&c));
    EXPECT_EQ(c.ownerAnim, &parent);
    EXPECT_FALSE(c.axesStyle);
    EXPECT_FALSE(grandChild.axesStyle);

    // A child on a body is entered in that body's drawable list and not in the animation's own
    // list, though it still counts among the parent's children.
    parent.insertChild(&onBody, -1, 2);
    EXPECT_EQ(onBody.parentBody, model->body(2));
    EXPECT_EQ(onBody.ownerBodyId, 2);
    EXPECT_TRUE(parent.hasBodyDrawable(2, &onBody));
    RtList<RagAnim*> onTwo = parent.bodyChildren(2);
    ASSERT_EQ(onTwo.length(), 1);
    EXPECT_EQ(*onTwo.at(0), &onBody);
    onTwo.deleteAll();
    EXPECT_FALSE(parent.hasDrawable(&onBody));

    // Position 0 puts the child in front and moves the others back, keeping their order.
    parent.insertChild(&first, 0, -1);
    ASSERT_EQ(parent.children.size(), 3u);
    EXPECT_EQ(parent.children[0], &first);
    EXPECT_EQ(parent.children[1], &c);
    EXPECT_EQ(parent.children[2], &onBody);

    RtDArray<RagAnim*> anims;
    RtDArray<int> ids;
    // The two arrays run in parallel and hold just the children that hang on a body, so c and
    // first are left out.
    parent.collectBodyChildren(anims, ids);
    ASSERT_EQ(anims.count, 1);
    EXPECT_EQ(anims[0], &onBody);
    EXPECT_EQ(ids[0], 2);

    RtList<RagAnim*> all;
    // The walk goes depth first: a child is followed by its own descendants before the next
    // sibling, so grandChild comes right after c.
    parent.descendantAnims(all);
    ASSERT_EQ(all.length(), 4);
    EXPECT_EQ(*all.at(0), &first);
    EXPECT_EQ(*all.at(1), &c);
    EXPECT_EQ(*all.at(2), &grandChild);
    EXPECT_EQ(*all.at(3), &onBody);
    all.deleteAll();

    parent.removeChild(&first);
    parent.removeChild(&c);
    // A child on a body is taken off with the id of that body. This clears its parent body and
    // owner as well.
    parent.removeBodyChild(2, &onBody);
    c.removeChild(&grandChild);
    EXPECT_TRUE(parent.children.empty());
    EXPECT_TRUE(parent.drawables.isEmpty());
    EXPECT_EQ(parent.bodyChildren(2).length(), 0);
    EXPECT_EQ(onBody.parentBody, nullptr);
    EXPECT_EQ(onBody.ownerAnim, nullptr);
}

TEST(RagAnim, RemoveChildDeselectsButMoveToDoesNot)
{
    auto model = modelWithBodies({1});
    RecordingAnim parent, other;
    parent.setModel(model.get());
    RagAnim c, d;
    parent.addChild(&c);
    parent.addBodyChild(1, &d);

    // Moving takes the child off its body and out of the old parent without any deselect request,
    // so a selection can survive the move. removeChild below does send the request.
    d.moveTo(&other, -1, -1);
    EXPECT_TRUE(parent.deselected.empty());
    EXPECT_EQ(d.parent, &other);
    EXPECT_EQ(d.parentBody, nullptr);
    EXPECT_TRUE(other.hasDrawable(&d));
    EXPECT_FALSE(parent.hasBodyDrawable(1, &d));
    EXPECT_EQ(parent.bodyChildren(1).length(), 0);
    ASSERT_EQ(parent.children.size(), 1u);

    parent.removeChild(&c);
    ASSERT_EQ(parent.deselected.size(), 1u);
    EXPECT_EQ(parent.deselected[0], &c);
    EXPECT_EQ(c.parent, nullptr);
    other.removeChild(&d);
}

TEST(RagAnim, DeselectAnimGoesUpToTheRoot)
{
    RecordingAnim root;
    RagAnim middle, leaf;
    root.addChild(&middle);
    middle.addChild(&leaf);
    // middle keeps the plain behaviour and passes the request up to its parent. The root's
    // override is where it arrives, so selection can be handled in one place for the whole tree.
    middle.deselectAnim(&leaf);
    ASSERT_EQ(root.deselected.size(), 1u);
    EXPECT_EQ(root.deselected[0], &leaf);
    middle.removeChild(&leaf);
    root.removeChild(&middle);
}

TEST(RagAnim, AncestorChainsAndCommonAncestors)
{
    auto model = modelWithBodies({1, 2});
    RagAnim root, a, b, c;
    root.setModel(model.get());
    root.addBodyChild(1, &a);
    root.addBodyChild(1, &b);
    root.addChild(&c);

    RtList<RagAnimBody_t> chain;
    // The chain runs from the top down and begins with an empty pair. Each pair names an animation
    // and the body through which the next one hangs, so the last pair, for a itself, has a null
    // body.
    RagAnim::ancestorChain(chain, &a);
    ASSERT_EQ(chain.length(), 3);
    EXPECT_EQ(chain.at(0)->anim, nullptr);
    EXPECT_EQ(chain.at(1)->anim, &root);
    EXPECT_EQ(chain.at(1)->body, model->body(1));
    EXPECT_EQ(chain.at(2)->anim, &a);
    EXPECT_EQ(chain.at(2)->body, nullptr);
    chain.deleteAll();

    RagAnimBody_t common;
    // Both a and b hang on body 1, so the common ancestor includes that body. c hangs on the
    // animation directly, and for a and c just the animation is shared.
    RagAnim::commonAncestor(common, &a, &b);
    EXPECT_EQ(common.anim, &root);
    EXPECT_EQ(common.body, model->body(1));
    RagAnim::commonAncestor(common, &a, &c);
    EXPECT_EQ(common.anim, &root);
    EXPECT_EQ(common.body, nullptr);

    RtList<RagAnim*> one;
    one.append(&a);
    // A list of one gives that animation itself with no body, not its parent.
    RagAnim::commonAncestorOf(common, one);
    EXPECT_EQ(common.anim, &a);
    EXPECT_EQ(common.body, nullptr);
    one.append(&b);
    RagAnim::commonAncestorOf(common, one);
    EXPECT_EQ(common.anim, &root);
    EXPECT_EQ(common.body, model->body(1));
    one.deleteAll();

    RagAnim stranger;
    // Animations from separate trees share nothing but the empty pair at the head of their chains,
    // so the result is null.
    RagAnim::commonAncestor(common, &a, &stranger);
    EXPECT_EQ(common.anim, nullptr);

    root.removeBodyChild(1, &a);
    root.removeBodyChild(1, &b);
    root.removeChild(&c);
}

TEST(RagAnim, SelectionMapsGroupBodiesByAnimation)
{
    auto model = modelWithBodies({1, 2});
    RagAnim a, b;
    RtDArray<RagAnimBody_t> pairs;
    pairs.append({&a, model->body(1)});
    pairs.append({&b, model->body(2)});
    pairs.append({&a, model->body(2)});
    pairs.append({&a, model->body(1)});
    RagAnimBodyMap map;
    map[&b];  // cleared first
    RagGroupBodiesByAnim(map, pairs);
    // The pair of a and body 1 occurs twice but is kept once: two bodies for a and one for b make
    // 3.
    EXPECT_EQ(RagMapBodyCount(map), 3);
    EXPECT_TRUE(RagMapHas(map, &a, model->body(2)));
    EXPECT_FALSE(RagMapHas(map, &b, model->body(1)));
    ASSERT_NE(RagFindAnim(map, &a), nullptr);
    EXPECT_EQ(RagFindAnim(map, &a)->size(), 2u);
    EXPECT_TRUE(RagMapHasBodies(map));
    std::set<RagAnim*> anims;
    RagAddAnims(pairs, anims);
    EXPECT_EQ(anims.size(), 2u);
}

// ---- frames ----

TEST(RagAnimFrames, FrameIndexAndDataFrameSteps)
{
    auto motion = motionWithFrames({3, 5, 9}, 2);
    RagAnim a;
    a.setMotion(motion.get());
    // Slot f - 1 holds the position of the last data frame at or before f, or -1 ahead of the
    // first. For frame 4 slot 3 holds 0, which is frame 3, so frameAt(4) has to compare ids and
    // gives null.
    EXPECT_EQ(values(a.frameIndex), (std::vector<int>{-1, -1, 0, 0, 1, 1, 1, 1, 2}));
    EXPECT_EQ(a.frameAt(4), nullptr);
    EXPECT_EQ(a.frameAt(5), motion->frames[1]);
    EXPECT_EQ(a.frameAt(10), nullptr);
    EXPECT_EQ(a.frameAt(0), nullptr);
    EXPECT_TRUE(a.hasDataAt(9));
    EXPECT_FALSE(a.hasDataAt(8));
    EXPECT_EQ(a.firstFrame(), 3);
    EXPECT_EQ(a.lastFrame(), 9);

    struct Step {
        int from, next, prev;
    };
    // Both steps look strictly past the starting frame, which need not hold data: from 4 they give
    // 5 and 3. With nothing further in that direction the result is -1, and from 20, beyond the
    // end, the previous frame is 9.
    const Step steps[] = {{0, 3, -1}, {3, 5, -1}, {4, 5, 3}, {5, 9, 3}, {9, -1, 5}, {20, -1, 9}};
    for (const Step& s : steps) {
        EXPECT_EQ(a.nextDataFrame(s.from), s.next) << s.from;
        EXPECT_EQ(a.prevDataFrame(s.from), s.prev) << s.from;
    }

    for (int f : {3, 5, 9}) {
        a.setFrame(f);
        ASSERT_NE(a.frameData(), nullptr) << f;
        EXPECT_EQ(a.frameData()->id, f);
    }
    // Frames in a gap, ahead of the first or after the last can be set as current, but then there
    // is no frame data, so users of frameData() must handle null.
    for (int f : {1, 4, 7, 12}) {
        a.setFrame(f);
        EXPECT_EQ(a.frameData(), nullptr) << f;
    }
}

TEST(RagAnimFrames, FirstFrameNumberHidesEarlierFrames)
{
    auto motion = motionWithFrames({1, 2, 3, 6}, 1);
    RagAnim a;
    a.setMotion(motion.get());
    // Data frames below this number are treated as absent: the step from 1 goes to 3 and not to 2,
    // and nothing comes before 3. Once it lies beyond the last data frame, even lastFrame is -1.
    a.firstFrameNumber = 3;
    EXPECT_EQ(a.firstFrame(), 3);
    EXPECT_EQ(a.nextDataFrame(1), 3);
    EXPECT_EQ(a.prevDataFrame(3), -1);
    EXPECT_EQ(a.prevDataFrame(6), 3);
    a.firstFrameNumber = 7;
    EXPECT_EQ(a.lastFrame(), -1);
}

TEST(RagAnimFrames, EmptyMotionAndFramesBelowOne)
{
    RaMotion empty;
    RagAnim a;
    a.setMotion(&empty);
    EXPECT_EQ(a.frameIndex.count, 0);
    EXPECT_EQ(a.firstFrame(), -1);
    EXPECT_EQ(a.lastFrame(), -1);
    a.setMotion(nullptr);
    EXPECT_FALSE(a.hasActiveMotion());
    EXPECT_EQ(a.prevDataFrame(5), -1);

    // Frame ids below 1 have no place in the index.
    auto odd = motionWithFrames({-2, 0, 2}, 1);
    a.setMotion(odd.get());
    // The frame with id 2 is the third in the motion, so the index stores position 2 for it. The
    // frames with ids -2 and 0 still take up positions in the motion.
    EXPECT_EQ(values(a.frameIndex), (std::vector<int>{-1, 2}));
    EXPECT_EQ(a.frameAt(2), odd->frames[2]);
    auto onlyLow = motionWithFrames({-1, 0}, 1);
    a.setMotion(onlyLow.get());
    EXPECT_EQ(a.frameIndex.count, 0);
    EXPECT_EQ(a.frameAt(0), nullptr);
}

TEST(RagAnimFrames, SetFramePassesOffsetsDownTheTree)
{
    RagAnim root, child, far, grandChild;
    child.frameOffset = 4;
    far.frameOffset = 12;
    grandChild.frameOffset = 2;
    root.addChild(&child);
    root.addChild(&far);
    child.addChild(&grandChild);

    // Each level subtracts its own offset from its parent's frame: 10 - 4 = 6, then 6 - 2 = 4. A
    // negative result is stored as -1, as with 10 - 12, and a child below such a frame gets -1
    // too.
    root.setFrame(10);
    EXPECT_EQ(child.frame(), 6);
    EXPECT_EQ(far.frame(), -1);
    EXPECT_EQ(grandChild.frame(), 4);
    root.setFrame(0);
    EXPECT_EQ(child.frame(), -1);
    EXPECT_EQ(far.frame(), -1);
    EXPECT_EQ(grandChild.frame(), -1);

    root.setFrame(2);
    // A new offset is applied at once against the parent's current frame: 2 - 3 gives -1 and 2 - 1
    // gives 1. Without a parent, the offset is stored and the frame stays as it was.
    child.setFrameOffset(3);
    EXPECT_EQ(child.frame(), -1);
    child.setFrameOffset(1);
    EXPECT_EQ(child.frame(), 1);
    RagAnim loose;
    loose.setFrameOffset(5);
    EXPECT_EQ(loose.frameOffset, 5);
    EXPECT_EQ(loose.frame(), 0);

    child.removeChild(&grandChild);
    root.removeChild(&child);
    root.removeChild(&far);
}

// ---- slider groups ----

class RagAnimSliders : public StatusTest {
protected:
    void SetUp() override
    {
        // This override replaces the base SetUp, so the status chain is cleared just because of
        // this explicit call.
        StatusTest::SetUp();
        model = modelWithBodies({1});
        for (const char* name : {"face", "hands"}) {
            RagSliderGroup* g = new RagSliderGroup(RagTest::modelGroup(name, {"smile", "blink", "frown"}));
            // Ids count from 1 in the order of the model's list. Inside a group the slider
            // positions are smile 0, blink 1 and frown 2.
            g->id = model->sliderGroups.count + 1;
            model->sliderGroups.append(g);
        }
    }

    // This writes into the mapping directly, so an animation sees the new map only after
    // setMapping is called following it.
    void addMap(const char* group, std::vector<RaSliderSysVar> sliders)
    {
        RaBlendEffectMap m;
        m.sliderGroup = group;
        m.sliders = std::move(sliders);
        mapping.blendEffectMaps.push_back(m);
    }

    std::unique_ptr<RagModel> model;
    RaMapping mapping;
};

TEST_F(RagAnimSliders, MissingGroupStopsTheSetUpWithTwoErrors)
{
    addMap("face", {{"smile", 1}});
    addMap("nose", {{"wiggle", 2}});
    addMap("hands", {{"blink", 3}});
    RagAnim a;
    a.setModel(model.get());
    a.setMapping(&mapping);
    // The face group was fine and came first, yet no group map remains: one missing group discards
    // the whole set-up.
    EXPECT_EQ(a.sliderGroupMaps.count, 0);
    const RtStatusRecord* newest = RtGlobalStatus.newest();
    ASSERT_NE(newest, nullptr);
    EXPECT_TRUE(newest->isError());
    EXPECT_STREQ(newest->message().c_str(), "Unable to set up sliders.");
    // Records link from newest to oldest, so the general failure is found first and its cause one
    // step back. The check that nothing is older shows that setting the model before the mapping
    // reported nothing.
    ASSERT_NE(newest->older(), nullptr);
    EXPECT_STREQ(newest->older()->message().c_str(),
                 "The mapping specifies a slider group that doesn't exist in the model.");
    EXPECT_FALSE(newest->older()->hasOlder());
}

TEST_F(RagAnimSliders, MissingSliderIsAWarningAndTheRestIsMapped)
{
    addMap("face", {{"smile", 1}, {"sneeze", 2}, {"frown", 3}});
    RagAnim a;
    a.setModel(model.get());
    a.setMapping(&mapping);
    ASSERT_EQ(a.sliderGroupMaps.count, 1);
    EXPECT_EQ(a.sliderGroupMaps[0].group, model->sliderGroups[0]);
    // The unknown slider is dropped without leaving a hole. frown moves to entry 1 but keeps
    // slider index 2, its place in the model's group, and variable 3.
    ASSERT_EQ(a.sliderGroupMaps[0].sliders.count, 2);
    EXPECT_EQ(a.sliderGroupMaps[0].sliders[1].sliderIndex, 2);
    EXPECT_EQ(a.sliderGroupMaps[0].sliders[1].sysVarId, 3);
    ASSERT_NE(RtGlobalStatus.newest(), nullptr);
    EXPECT_TRUE(RtGlobalStatus.newest()->isWarning());
    EXPECT_STREQ(RtGlobalStatus.newest()->message().c_str(),
                 "The mapping specifies slider sneeze, which doesn't exist in the model.");
}

TEST_F(RagAnimSliders, FrameValuesDriveMappedSlidersOnly)
{
    addMap("face", {{"blink", 2}, {"frown", 9}});
    RagAnim a;
    a.setModel(model.get());
    a.setMapping(&mapping);
    ASSERT_FALSE(RtGlobalStatus.hasRecords());
    RagSliderGroup& face = *model->sliderGroups[0];
    // smile has no map, so its value has to survive each of the following applications.
    face.values[0] = 0.9f;

    RaFrame frame(1, 3);
    frame.setSysVar(1, 0.25f);
    frame.setSysVar(2, 0.5f);
    frame.setSysVar(3, 0.75f);
    EXPECT_EQ(a.applySliderGroups(&frame), 1);
    EXPECT_EQ(face.values[1], 0.5f);
    // A variable beyond the frame's values counts as 0.
    EXPECT_EQ(face.values[2], 0.0f);
    EXPECT_EQ(face.values[0], 0.9f);

    face.values[1] = face.values[2] = 0.3f;
    // With no frame the mapped sliders go to 0 and do not keep their last values.
    a.applySliderGroups(nullptr);
    EXPECT_EQ(face.values[1], 0.0f);
    EXPECT_EQ(face.values[2], 0.0f);
    EXPECT_EQ(face.values[0], 0.9f);

    // Now from the current frame of the motion.
    auto motion = motionWithFrames({1}, 3, {0.25f, 0.5f, 0.75f});
    a.setMotion(motion.get());
    // The values come from the frame that is current, so both the motion and the frame must be set
    // before applying.
    a.setFrame(1);
    a.applySliderGroupsNow();
    EXPECT_EQ(face.values[1], 0.5f);
}

TEST_F(RagAnimSliders, NoMapsAndNoModelGiveNoGroupMapsAndNoMessage)
{
    RagAnim a;
    a.setModel(model.get());
    a.setMapping(&mapping);
    EXPECT_EQ(a.sliderGroupMaps.count, 0);
    addMap("face", {{"smile", 1}});
    // The same mapping is set again because the group maps are built at binding time and the face
    // map was added after that.
    a.setMapping(&mapping);
    EXPECT_EQ(a.sliderGroupMaps.count, 1);
    a.setModel(nullptr);
    EXPECT_EQ(a.sliderGroupMaps.count, 0);
    EXPECT_FALSE(RtGlobalStatus.hasRecords());
}

// ---- body display state ----

TEST(RagAnimDisplay, HidingShowingAndAllBodiesHidden)
{
    RagAnim empty;
    // An animation without bodies counts as having all of them hidden.
    empty.updateAllBodiesHidden();
    EXPECT_TRUE(empty.allBodiesHidden);

    auto model = modelWithBodies({1, 2, 5});
    RagAnim a;
    a.setModel(model.get());
    a.hideBody(5);
    // This hides the others but does not show the named body. Body 5 was hidden before, so
    // everything ends up hidden, and it has to be shown before the second call.
    a.hideAllBodiesBut(5);
    for (int id : {0, 1, 2, 5})
        EXPECT_TRUE(a.isBodyHidden(id)) << id;
    EXPECT_TRUE(a.allBodiesHidden);
    a.showBody(5);
    a.hideAllBodiesBut(5);
    EXPECT_FALSE(a.isBodyHidden(5));
    EXPECT_FALSE(a.allBodiesHidden);
    EXPECT_EQ(a.hiddenBodyCount(), 3);

    RtList<int> ids;
    a.hiddenBodyIds(ids);
    // Body 0 counts like any other: 0, 1 and 2 are hidden, listed in the order of the body
    // entries.
    ASSERT_EQ(ids.length(), 3);
    EXPECT_EQ(*ids.at(2), 2);
    ids.deleteAll();

    a.showAllBodies(false);
    a.markBodySelected(2);
    a.hideSelectedBodies();
    EXPECT_TRUE(a.isBodyHidden(2));
    EXPECT_FALSE(a.isBodyHidden(1));
    // Selected body 2 is hidden already, and hiding the rest leaves nothing visible, which sets
    // the flag.
    a.hideUnselectedBodies();
    EXPECT_TRUE(a.allBodiesHidden);

    RtList<RagBody*> some;
    some.append(model->body(1));
    // After the list forms the flag can be out of date, so code that relies on it has to call
    // updateAllBodiesHidden first.
    a.showBodies(some);
    EXPECT_FALSE(a.isBodyHidden(1));
    EXPECT_TRUE(a.allBodiesHidden);  // not recomputed by the list forms
    some.deleteAll();

    // An id without a body entry is ignored.
    a.hideBody(3);
    a.hideBody(99);
    EXPECT_FALSE(a.isBodyHidden(3));
}

TEST(RagAnimDisplay, HiddenBodiesAcrossTheTree)
{
    auto model = modelWithBodies({1, 2});
    RagAnim root, child;
    root.setModel(model.get());
    child.setModel(model.get());
    root.addChild(&child);
    child.hideBody(1);
    // Both animations share one model, but the hidden state belongs to the animation, so the
    // child's hidden body shows up just in the recursive question.
    EXPECT_FALSE(root.hasHiddenBodies(false));
    EXPECT_TRUE(root.hasHiddenBodies(true));
    root.hideAllBodies(true);
    // Each of the two animations counts bodies 0, 1 and 2, which makes 6 although the model is
    // shared.
    EXPECT_EQ(root.hiddenBodyCountInTree(), 6);
    root.showAllBodies(true);
    EXPECT_EQ(root.hiddenBodyCountInTree(), 0);
    root.removeChild(&child);
}

TEST(RagAnimDisplay, SelectionOrderAndTheCurrentBody)
{
    auto model = modelWithBodies({1, 2, 3});
    RagAnim a;
    a.setModel(model.get());
    RagBody* body;
    int64_t sequence;
    a.lastSelectedBody(body, sequence);
    EXPECT_EQ(body, nullptr);
    EXPECT_EQ(sequence, 0);

    a.markBodySelected(3);
    a.markBodySelected(1);
    a.lastSelectedBody(body, sequence);
    EXPECT_EQ(body, model->body(1));
    int64_t second = sequence;
    // Every selection gets a higher sequence number than the one before, and unselecting resets it
    // to 0. The last selected body is the one with the highest number, so after body 1 is
    // unselected it is body 3 again.
    EXPECT_GT(second, a.bodyEntry(3)->selectionSequence);
    a.unmarkBodySelected(1);
    EXPECT_EQ(a.bodyEntry(1)->selectionSequence, 0);
    a.lastSelectedBody(body, sequence);
    EXPECT_EQ(body, model->body(3));
    EXPECT_EQ(a.selectedBodyCount(), 1);

    // The current body can be set without being selected. isCurrentBody then says yes, but
    // currentBody() gives null until the body is selected as well.
    a.setCurrentBody(2);
    EXPECT_TRUE(a.isCurrentBody(2));
    EXPECT_EQ(a.currentBody(), nullptr);  // not selected
    a.markBodySelected(2);
    EXPECT_EQ(a.currentBody(), model->body(2));
    a.setCurrentBody(3);
    EXPECT_FALSE(a.isCurrentBody(2));
    EXPECT_EQ(a.currentBody(), model->body(3));
    a.clearCurrentBody();
    EXPECT_FALSE(a.hasCurrentBody());
}

TEST(RagAnimDisplay, UnmarkingRestoresTheBodysColouring)
{
    auto model = modelWithBodies({1, 2});
    RagAnim a;
    a.setModel(model.get());
    RagMaterial mine, theirs;
    a.drawStyle.material = &theirs;
    a.bodyStyle(2)->flatColor = 0x123456u;
    a.markBodySelected(1);
    a.markBodySelected(2);
    // Unselecting works the colouring out again from the styles. Body 1 has no style of its own
    // and takes the animation's material, while body 2 has a flat colour, which goes ahead of that
    // material.
    a.unmarkBodySelected(1);
    a.unmarkBodySelected(2);
    EXPECT_EQ(model->body(1)->overrideMaterial, &theirs);
    EXPECT_FALSE(model->body(2)->materialColoring);
    // Just the low 24 bits, the colour itself, are compared.
    EXPECT_EQ(model->body(2)->flatColor & 0xFFFFFFu, 0x123456u);

    a.drawStyle.material = nullptr;
    a.bodyStyle(1)->material = &mine;
    a.markBodySelected(1);
    a.unmarkBodySelected(1);
    EXPECT_EQ(model->body(1)->overrideMaterial, &mine);
    a.bodyStyle(1)->material = nullptr;
    // Body 1 is not selected at this point, yet the call still applies the styles again. With no
    // material left in either style, the override goes and the body's own material colouring
    // returns.
    a.unmarkBodySelected(1);
    EXPECT_EQ(model->body(1)->overrideMaterial, nullptr);
    EXPECT_TRUE(model->body(1)->materialColoring);
}

TEST(RagAnimDisplay, AxesNeverShowOnTheRootBody)
{
    auto model = modelWithBodies({1, 2});
    RagAnim a, child;
    a.setModel(model.get());
    child.setModel(model.get());
    a.addChild(&child);
    // The call for all bodies leaves out body 0, so each animation shows axes on 2 of its 3
    // bodies. Setting body 0 by its id is accepted and raises the count to 3.
    a.showAllBodyAxes(true);
    EXPECT_FALSE(a.bodyShowsAxes(model->body(0)));
    EXPECT_TRUE(a.bodyShowsAxes(model->body(2)));
    EXPECT_EQ(a.axesShownCount(), 2);
    EXPECT_EQ(child.axesShownCount(), 2);
    a.setBodyShowAxes(0, true);
    EXPECT_EQ(a.axesShownCount(), 3);
    // These two setters take no recursion argument and reach the child animations in any case.
    a.setAxesSize(50.0f);
    a.setShowHiddenAxes(true);
    EXPECT_EQ(child.axesSize, 50.0f);
    EXPECT_TRUE(child.showHiddenAxes);
    a.removeChild(&child);
}

TEST(RagAnimDisplay, SettersReachTheSubtreeOnlyWhenRecursive)
{
    RagAnim a, child;
    a.addChild(&child);
    a.setWireframe(true, false);
    EXPECT_TRUE(a.drawStyle.wireframe);
    EXPECT_FALSE(child.drawStyle.wireframe);
    a.setDisplayMode(2, true);
    a.setShowBones(true, true);
    a.setBackFaceCulling(true, true);
    a.setFlatShading(true, true);
    a.setTwoSidedLighting(true, true);
    a.setBonesSeeThrough(true, true);
    EXPECT_EQ(child.drawStyle.displayMode, 2);
    EXPECT_TRUE(child.showBones);
    EXPECT_TRUE(child.drawStyle.backFaceCulling);
    EXPECT_EQ(child.flatShading, 1);
    EXPECT_TRUE(child.twoSidedLighting);
    EXPECT_TRUE(child.drawStyle.bonesSeeThrough);

    RagAnimDrawStyle style;
    style.flatColor = 0xFFu;
    child.drawStyle.flatColor = 0x00FF00u;
    a.setDrawStyle(style, true);
    EXPECT_EQ(child.drawStyle.flatColor, std::optional<uint32_t>(0xFFu));
    // The style is replaced as a whole and not merged, so a default style also removes the flat
    // colour the child had.
    a.setDrawStyle(RagAnimDrawStyle(), true);
    EXPECT_FALSE(child.drawStyle.flatColor.has_value());
    a.removeChild(&child);
}

TEST(RagAnimDisplay, BodyStylesDownTheBodyTreeAndShadows)
{
    auto model = modelWithBodies({1, 4});
    model->addChildBody(model->body(1), 2);
    model->addChildBody(model->body(2), 3);
    RagAnim a;
    a.setModel(model.get());
    RagAnimDrawStyle style;
    // With this flag a body is drawn by its own flags in place of the animation's. The wireframe
    // setting below would not count for the body without it.
    style.flagsOverride = true;
    style.wireframe = true;
    // The last argument carries the style down the body tree, from 1 to 2 to 3. Body 4 hangs on
    // body 0 and stays as it was.
    a.setBodyStyle(1, style, true);
    for (int id : {1, 2, 3})
        EXPECT_TRUE(a.bodyStyle(id)->wireframe) << id;
    EXPECT_FALSE(a.bodyStyle(4)->wireframe);
    a.setBodyStyle(4, style, false);

    EXPECT_FALSE(a.castsShadow(1));  // drawn as wireframe
    EXPECT_TRUE(a.castsShadow(0));
    a.hideBody(0);
    EXPECT_FALSE(a.castsShadow(0));
    // Without its override body 1 follows the animation's flags again and casts a shadow, until
    // the animation itself is switched to wireframe.
    a.clearBodyStyleOverrides(false);
    EXPECT_TRUE(a.castsShadow(1));
    a.setWireframe(true, false);
    EXPECT_FALSE(a.castsShadow(1));
}

TEST(RagAnimDisplay, CollectBodiesTakesTheTopmostPassingBodies)
{
    auto model = modelWithBodies({1, 4});
    model->addChildBody(model->body(1), 2);
    model->addChildBody(model->body(2), 3);
    RaMapping mapping;
    mapping.addBodyMap(sixDofMap(2, 1));
    mapping.addBodyMap(sixDofMap(3, 7));
    mapping.addBodyMap(sixDofMap(4, 0));
    RagAnim a;
    a.setModel(model.get());
    a.setMapping(&mapping);

    struct Case {
        RagBodyFilter filter;
        std::set<int> expected;
    };
    RagBodyFilter any, dofs, stop, hiddenOut;
    dofs.anyDofs = true;
    stop.anyDofs = stop.stopBelowRejected = true;
    hiddenOut.skipHidden = true;
    // With no condition the top bodies 1 and 4 pass. With anyDofs body 1 is rejected and the
    // search goes below it to 2, where it stops before 3, while 4 has a map that drives nothing.
    // With stopBelowRejected the search ends at body 1.
    const Case cases[] = {
        {any, {1, 4}},
        {dofs, {2}},
        {stop, {}},
    };
    for (const Case& c : cases) {
        RagAnimBodyMap target;
        a.collectBodies(target, c.filter, false);
        std::set<int> got;
        // Indexing the map creates an empty set when nothing was collected, so the case with no
        // expected bodies works too.
        for (RagBody* b : target[&a])
            got.insert(b->id());
        EXPECT_EQ(got, c.expected);
    }
    a.hideBody(1);
    RagAnimBodyMap target;
    // Here a hidden body ends the search of its branch, unlike characterRoots with skipHidden,
    // which goes on below it.
    a.collectBodies(target, hiddenOut, false);
    std::set<int> got;
    for (RagBody* b : target[&a])
        got.insert(b->id());
    EXPECT_EQ(got, (std::set<int>{4}));  // nothing below the hidden body

    EXPECT_TRUE(a.hasDrivenDofs(model->body(3)));
    EXPECT_FALSE(a.hasDrivenDofs(model->body(4)));
    EXPECT_FALSE(a.hasDrivenDofs(model->body(1)));
}

// ---- materials, alpha, bone colours ----

TEST(RagAnimMaterials, BoneColoursAreMadeOnceWithTheTableColours)
{
    RagAnim a;
    a.makeBoneColorsOnce();
    ASSERT_TRUE(a.boneColors->hasBoneColors());
    EXPECT_TRUE(a.boneColorsMade);
    RagMaterial* first = a.boneColors->boneMaterials[6];
    a.boneColorsMade = false;
    // The materials exist already, so the call returns without making them again and does not
    // touch the flag, which stays false. Pointers to the materials remain valid.
    a.makeBoneColorsOnce();
    EXPECT_EQ(a.boneColors->boneMaterials[6], first);
    EXPECT_FALSE(a.boneColorsMade);

    RtFColor c;
    first->diffuseColor(c);
    EXPECT_FLOAT_EQ(c.red, 79 / 255.0f);
    EXPECT_FLOAT_EQ(c.green, 230 / 255.0f);
    EXPECT_FLOAT_EQ(c.blue, 250 / 255.0f);

    EXPECT_EQ(a.boneColors->boneColorTable(), nullptr);
    a.setUseBoneColors(true);
    EXPECT_EQ(a.boneColors->boneColorTable(), &a.boneColors->boneMaterials);
    // The colour table goes ahead of the single material: while bone colours are on,
    // boneMaterial() gives null even though the single material is asked for. Switching them off
    // brings it into use.
    a.setUseSingleBoneMaterial(true);
    EXPECT_EQ(a.boneColors->boneMaterial(), nullptr);
    a.setUseBoneColors(false);
    EXPECT_EQ(a.boneColors->boneMaterial(), &a.boneColors->singleMaterial);

    // Packed colours keep red in the low byte: 0x0080FF is red 255, green 128 and blue 0.
    a.setBonePackedColor(0x0080FFu);
    a.boneColors->singleMaterial.diffuseColor(c);
    EXPECT_FLOAT_EQ(c.red, 1.0f);
    EXPECT_NEAR(c.green, 128 / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(c.blue, 0.0f);
    EXPECT_TRUE(a.boneColorsMade);
}

TEST(RagAnimMaterials, StyleTintFollowsTheSingleColourOrTheOverrideMaterial)
{
    RagAnim a;
    a.makeBoneColorsOnce();
    RagMaterial* bone = a.boneColors->boneMaterials[0];
    RagMaterial red;
    red.setDiffuseColor(0x0000FFu);
    a.drawStyle.material = &red;
    a.drawStyle.styleValue = 0.25f;
    // The override material's diffuse colour becomes the tint and styleValue its weight. Without a
    // material the weight falls to 0, so the call must be repeated after the style changes.
    a.applyBoneTint();
    EXPECT_FLOAT_EQ(bone->tint.red, 1.0f);
    EXPECT_FLOAT_EQ(bone->tintWeight, 0.25f);
    a.drawStyle.material = nullptr;
    a.applyBoneTint();
    EXPECT_FLOAT_EQ(bone->tintWeight, 0.0f);

    RagMaterial bare;
    RtFColor c;
    bare.diffuseColor(c);
    EXPECT_FLOAT_EQ(c.green, 1.0f);
}

TEST(RagAnimMaterials, AlphaOverridesComeAndGo)
{
    auto model = modelWithBodies({1});
    RagAnim a, child;
    a.setModel(model.get());
    a.addChild(&child);
    RagMaterial over;
    a.drawStyle.material = &over;

    // The return value says whether anything changed, so the same call repeated gives false.
    EXPECT_TRUE(a.setMaterialsAlpha(false, true, 0.5f));
    EXPECT_FALSE(a.setMaterialsAlpha(false, true, 0.5f));
    EXPECT_TRUE(a.hasAlphaOverride(false));
    EXPECT_TRUE(a.boneColors->boneMaterials[3]->overrideAlpha == 0.5f);
    EXPECT_FALSE(child.hasAlphaOverride(false));
    // The child has no model and no override material, so it reports no alpha override, but its
    // single bone material took the alpha.
    EXPECT_TRUE(child.boneColors->singleMaterial.overrideAlpha == 0.5f);

    EXPECT_TRUE(a.clearMaterialsAlpha(false, false));
    EXPECT_EQ(a.animAlpha(), -1.0f);
    EXPECT_FALSE(a.hasAlphaOverride(false));
    EXPECT_FALSE(a.boneColors->boneMaterials[3]->useMaterialAlpha);  // bones keep theirs

    a.setAnimAlpha(0.5f, false);
    // Restoring writes the animation's present alpha back into its materials. With 0.5 set, the
    // override material uses that value, and once the alpha is cleared it returns to its own.
    a.restoreMaterialsAlpha(false, false);
    EXPECT_FALSE(over.useMaterialAlpha);
    EXPECT_EQ(over.overrideAlpha, 0.5f);
    a.clearMaterialsAlpha(false, false);
    a.restoreMaterialsAlpha(false, false);
    EXPECT_TRUE(over.useMaterialAlpha);

    EXPECT_TRUE(a.setAlpha(false, true, 0.3f));
    EXPECT_EQ(child.animAlpha(), 0.3f);
    EXPECT_TRUE(a.clearAlpha(false, true));
    EXPECT_EQ(child.animAlpha(), -1.0f);
    a.removeChild(&child);
}

TEST(RagAnimMaterials, ForgettingAMaterialClearsEveryUse)
{
    auto model = modelWithBodies({1, 2});
    RagAnim a;
    a.setModel(model.get());
    RagMaterial m;
    a.setOverrideMaterial(&m, false);
    a.bodyStyle(2)->material = &m;
    model->body(1)->setOverrideMaterial(&m, true, true);
    // The material is held by plain pointer in three places: the animation's style, a body's style
    // and the model's body itself. Forgetting it must clear all of them before the material can be
    // destroyed.
    a.forgetMaterial(&m, false);
    EXPECT_EQ(a.drawStyle.material, nullptr);
    EXPECT_EQ(a.bodyStyle(2)->material, nullptr);
    EXPECT_EQ(model->body(1)->overrideMaterial, nullptr);
}

TEST(RagAnimDisplay, SwitchingDeformOffRestoresRestVerticesAtOnce)
{
    auto model = modelWithBodies({1});
    RagBody* b = model->body(1);
    RagVertex* v = new RagVertex;
    b->vertices.append(v);
    RagBody_EffectVertex e;
    // The effect entry pairs a vertex with its rest position and normal. The vertex is then moved
    // away from them, as a deformation would do.
    e.restPosition = RtPoint(1, 2, 3);
    e.restNormal = RtPoint(0, 0, 1);
    e.vertex = v;
    b->effectVertices.append(e);
    v->x = 7, v->y = 8, v->z = 9;
    v->normal = RtPoint(1, 0, 0);

    RagAnim a, child;
    a.setModel(model.get());
    a.addChild(&child);
    a.setDeform(true, true);
    EXPECT_EQ(v->x, 7.0f);
    // Switching on leaves the vertices alone, but switching off writes the rest values back during
    // the call, without waiting for a draw. The child has no model, and the call still sets its
    // flag.
    a.setDeform(false, true);
    EXPECT_FALSE(child.drawStyle.deform);
    EXPECT_EQ(v->x, 1.0f);
    EXPECT_EQ(v->y, 2.0f);
    EXPECT_EQ(v->z, 3.0f);
    EXPECT_EQ(v->normal.z, 1.0f);
    a.removeChild(&child);
}

TEST(RagAnim, ModelsValidChecksTheMaterialsDownTheTree)
{
    auto good = modelWithBodies({1});
    auto bad = modelWithBodies({1});
    RagMaterial* broken = new RagMaterial;
    broken->tag = 0;
    bad->materials.append(broken);
    RagAnim a, child;
    EXPECT_TRUE(a.modelsValid(true));
    a.setModel(good.get());
    child.setModel(bad.get());
    a.addChild(&child);
    EXPECT_TRUE(a.modelsValid(false));
    // The flag extends the check to child animations, so the bad material in the child's model
    // counts here and not in the call before. An animation without a model counts as valid.
    EXPECT_FALSE(a.modelsValid(true));
    broken->tag = RagMaterial::Tag;
    // The answer is worked out afresh at each call, so it changes as soon as the tag is right
    // again.
    EXPECT_TRUE(a.modelsValid(true));
    a.removeChild(&child);
}

TEST(RagAnim, ChildOnABodyWithoutEntryIsNotInserted)
{
    auto model = modelWithBodies({1});
    RagAnim parent, child;
    parent.setModel(model.get());
    // The model has no body 7, so the child is linked nowhere and no error is returned. Callers
    // can tell from the child's parent, which stays null.
    parent.insertChild(&child, -1, 7);
    EXPECT_TRUE(parent.children.empty());
    EXPECT_EQ(child.parent, nullptr);
    EXPECT_EQ(child.ownerAnim, nullptr);
    Drawable d;
    parent.addBodyDrawable(7, &d);
    EXPECT_EQ(d.ownerAnim, nullptr);
}

TEST(RagAnim, CopySettingsTakesTheBindingAndDrawSettings)
{
    auto model = modelWithBodies({1, 2});
    auto motion = motionWithFrames({2, 4}, 6);
    RaMapping mapping;
    mapping.addBodyMap(sixDofMap(2, 1));
    RagAnim source;
    source.name = "source";
    source.hidden = true;
    source.setModel(model.get());
    source.setMapping(&mapping);
    source.setMotion(motion.get());
    source.setFrame(4);
    source.coordSystem.setTranslation(1, 2, 3);
    source.setWireframe(true, false);
    source.setAxesStyle(false);
    source.setShowHiddenAxes(true);
    source.hideBody(1);

    RagAnim a;
    // Unlike the copy constructor, this takes over the draw style, here the wireframe flag, and
    // the frame index is ready for use afterwards. The hidden state of single bodies is still not
    // copied, so body 1 is visible.
    a.copySettings(source);
    EXPECT_STREQ(a.name.c_str(), "source");
    EXPECT_TRUE(a.hidden);
    EXPECT_EQ(a.model(), model.get());
    EXPECT_EQ(a.motion(), motion.get());
    EXPECT_EQ(a.frameAt(4), motion->frames[1]);
    EXPECT_EQ(a.bodyMap(2).map, mapping.bodyMap(2));
    EXPECT_EQ(a.frame(), 4);
    EXPECT_EQ(a.coordSystem, source.coordSystem);
    EXPECT_TRUE(a.drawStyle.wireframe);
    EXPECT_FALSE(a.axesStyle);
    EXPECT_TRUE(a.showHiddenAxes);
    EXPECT_EQ(a.bodyData.count, 3);
    EXPECT_FALSE(a.isBodyHidden(1));
}
