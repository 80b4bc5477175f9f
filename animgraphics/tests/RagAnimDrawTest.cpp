/*
 * Checks what an animation draws by rendering it into an orthographic GL window and examining the
 * result: pixels read back, pick hits, GL feedback and notes taken by recording classes. The
 * fixture builds a model with one red pyramid and hands it to a recording animation; a test then
 * changes settings, draws, and probes points inside and outside the outline it expects. GL state,
 * the picker and the back buffer carry over from one draw to the next, so tests clear or reset
 * them in between. Drawables and child animations hung on the fixture's animation are locals, and
 * are taken off before the test ends.
 */
#include "animgraphics/RagAnim.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include "graphics/tests/RgTestGlxArea.h"

#include "animgraphics/RagBodyDrawContext.h"
#include "animgraphics/RagGLPicker.h"
#include "animgraphics/tests/RagAnimTestSupport.h"
#include "animgraphics/tests/RagElementTestSupport.h"
#include "animgraphics/tests/RagModelDataTestSupport.h"
#include "animgraphics/RagBodyElement.h"
#include "animgraphics/RagVertex.h"
#include "graphics/RgGl.h"
#include "graphics/RgTexture.h"
#include "model/RaPolygon.h"

namespace {

// The lowest byte is red, the next green, the third blue. So 0x0000FF is pure red, and 0x00FFFF is
// red plus green, which makes yellow.
const uint32_t Red = 0x0000FF, White = 0xFFFFFF, Yellow = 0x00FFFF;

// Records every draw with its matrix flag.
class Drawable : public RagDrawable {
public:
    void draw(bool pushMatrix) override { pushes.push_back(pushMatrix); }
    bool isPickable() const override { return pickable; }
    // One entry a draw: an empty list means the drawable was skipped, and {true} means one draw
    // that was asked to push its matrix.
    std::vector<bool> pushes;
    bool pickable = true;
};

// Keeps the per-draw state each body was given, before the body resets it.
class RecordingAnim : public RagAnim {
public:
    struct State {
        bool box, asBox, wireframe, faceted, hidden;
        uint32_t boxColor;
    };
    // The base call has to come first, because it sets the flags on the body that are copied here.
    // A second draw of the same body overwrites its entry, so the map shows the latest draw.
    bool beginBodyDraw(RagBody* body, RagBodyDrawContext* context, RtCoordSystem* dof) override
    {
        bool result = RagAnim::beginBodyDraw(body, context, dof);
        // The values are matched to the members of State by position, so both lists must stay in
        // the same order. The body's seeThrough flag lands in hidden.
        states[body->id()] = {body->drawBoundingBox, body->boxProxy, body->wireframe, body->flatShading,
                              body->seeThrough, body->boxColor};
        return result;
    }
    // Entries stay until a test clears them. Indexing an id that was not drawn adds an entry with
    // all flags false, so whether a body was drawn at all is asked with empty() or count().
    std::map<int, State> states;
};

// Keeps the corners in the order given, and so the winding too. With the apex first and the base
// corners in addPyramid's order, the triangles run counter-clockwise seen from +z.
RaPolygon triangle(const RtPoint& a, const RtPoint& b, const RtPoint& c)
{
    RtDArray<RaVertex> vs;
    vs.append(RaVertex(a));
    vs.append(RaVertex(b));
    vs.append(RaVertex(c));
    RaPolygon p;
    p.setVertices(vs);
    return p;
}

// Body 1 is a frustum-like pyramid: four triangles from the apex on the z
// axis down to the square base [-2.9, 2.9]^2, open at the base.
class RagAnimDraw : public RagTest::OrthoArea {
protected:
    void SetUp() override
    {
        OrthoArea::SetUp();
        material.reset(RagTest::flatMaterial(Red));
        model = RagTest::modelWithBodies({1});
        addPyramid(model->body(1), 2.9f);
        anim.setModel(model.get());
    }
    void TearDown() override
    {
        // The picker is one shared instance and its hits point to animations and bodies, so it is
        // reset while this test's model and animation still exist.
        RagGLPicker::instance().resetNames(250);
        OrthoArea::TearDown();
    }

    // Builds the sides over a base of half width h, with the apex at z = 5 whatever h is. The
    // index (i + 1) % 4 closes the ring: the last triangle joins corner 3 to corner 0. The rebuild
    // and the bounding box come after the loop, so they cover all four triangles.
    void addPyramid(RagBody* b, float h)
    {
        RtDArray<RagSliderGroup*> groups;
        const RtPoint apex(0, 0, 5);
        const RtPoint corners[4] = {RtPoint(-h, -h, 0), RtPoint(h, -h, 0), RtPoint(h, h, 0), RtPoint(-h, h, 0)};
        for (int i = 0; i < 4; ++i)
            b->addPolygon(triangle(apex, corners[i], corners[(i + 1) % 4]), material.get(), groups);
        b->flushVertexTree();
        b->rebuild();
        b->computeBoundingBox();
    }

    void clear()
    {
        // Only colour is cleared. Tests that switch depth testing on must clear the depth buffer
        // themselves, or old depths would hide the new drawing.
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // The back buffer as a PNG in the temporary directory, for a look.
    void save(const std::string& name)
    {
        EXPECT_TRUE(RgTest::saveBackBufferPng(::testing::TempDir() + name + ".png", 640, 480));
    }

    // Some pixel of a small neighbourhood has the colour (box lines are
    // one pixel wide).
    static bool colourNear(float x, float y, uint32_t colour)
    {
        // Looks at the 5 by 5 pixels around the point. The mask drops the top byte, so only the
        // three colour bytes have to match.
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -2; dy <= 2; ++dy)
                if ((RgTest::readPixel(pixelX(x) + dx, pixelY(y) + dy) & 0xFFFFFF) == colour)
                    return true;
        return false;
    }

    // The order of these three matters. Members are destroyed from the last to the first, so the
    // animation goes before the model it points to, and the model before the material its polygons
    // use.
    std::unique_ptr<RagMaterial> material;
    std::unique_ptr<RagModel> model;
    RecordingAnim anim;
};

} // namespace

TEST_F(RagAnimDraw, BodyFillsItsProjectedOutline)
{
    anim.draw(false);
    save("RagAnimDraw-pyramid");
    // The base reaches 2.9 from the centre, so 2.5 lies inside near the corners, and the probes at
    // 3.2 further down lie just outside.
    for (float x : {-2.5f, 0.0f, 2.5f})
        for (float y : {-2.5f, 0.5f, 2.5f})
            EXPECT_EQ(colourAt(x, y), Red) << x << ", " << y;
    EXPECT_EQ(colourAt(3.2f, 0), 0u);
    EXPECT_EQ(colourAt(0, -3.2f), 0u);

    // The animation's placement moves it.
    clear();
    // Moved by 4, the base covers x from 1.1 to 6.9: 6.5 is now inside, and -2.5, which was red
    // before, is outside.
    anim.coordSystem.setTranslation(4, 0, 0);
    anim.draw(false);
    EXPECT_EQ(colourAt(6.5f, 0), Red);
    EXPECT_EQ(colourAt(-2.5f, 0), 0u);
}

// Selection shows as a box around the body. The box line is looked for at x = 3.4, half a unit
// outside the pyramid's base, where the body's own red cannot be mistaken for it.
TEST_F(RagAnimDraw, SelectionHighlightsAreWhiteAndYellowButNotWhilePicking)
{
    anim.markBodySelected(1);
    anim.draw(false);
    save("RagAnimDraw-selected");
    EXPECT_TRUE(anim.states[1].box);
    EXPECT_EQ(anim.states[1].boxColor, White);
    EXPECT_TRUE(colourNear(3.4f, 0, White));
    EXPECT_EQ(colourAt(4.5f, 0), 0u);

    clear();
    // Body 1 is still marked selected here, so this also shows that the colour of the current body
    // wins over that of a selected one.
    anim.setCurrentBody(1);
    anim.draw(false);
    save("RagAnimDraw-current");
    EXPECT_EQ(anim.states[1].boxColor, Yellow);
    EXPECT_TRUE(colourNear(3.4f, 0, Yellow));
    EXPECT_FALSE(colourNear(3.4f, 0, White));

    RagGLPicker& picker = RagGLPicker::instance();
    picker.setPickSize(4, 4);
    picker.resetNames(10);
    // The draw has to lie between beginPick and endPick, and the hits are read only after endPick.
    // The point (0.5, 0.5) is on the pyramid.
    picker.beginPick(float(pixelX(0.5f)), float(pixelY(0.5f)));
    anim.draw(false);
    picker.endPick();
    // The pick draw has overwritten the entry of the draw before it, so false here means the box
    // was left out although the body is still selected.
    EXPECT_FALSE(anim.states[1].box);
    RtDArray<RagPickAnimBody> hits = picker.hitNames();
    ASSERT_EQ(hits.count, 1);
    EXPECT_EQ(hits[0].anim, &anim);
    EXPECT_EQ(hits[0].body, model->body(1));
}

TEST_F(RagAnimDraw, NonPickableAnimationDrawsNothingWhilePicking)
{
    Drawable listed;
    anim.addDrawable(&listed);
    // The flag is on the animation, not on the drawable, whose own pickable stays true. The listed
    // drawable must therefore be skipped because its animation is.
    anim.pickable = false;
    RagGLPicker& picker = RagGLPicker::instance();
    picker.setPickSize(4, 4);
    picker.resetNames(10);
    picker.beginPick(float(pixelX(0.5f)), float(pixelY(0.5f)));
    anim.draw(false);
    picker.endPick();
    EXPECT_EQ(picker.hitNames().count, 0);
    EXPECT_TRUE(listed.pushes.empty());
    // An empty map shows that the walk did not even reach beginBodyDraw, which is stronger than
    // finding no hits.
    EXPECT_TRUE(anim.states.empty());

    // Outside a pick it draws as ever.
    anim.draw(false);
    EXPECT_EQ(colourAt(0, 0), Red);
    EXPECT_EQ(listed.pushes.size(), 1u);
    anim.removeDrawable(&listed);
}

TEST_F(RagAnimDraw, PickSkipsDrawablesThatDoNotTakePart)
{
    Drawable shy, keen;
    shy.pickable = false;
    anim.addDrawable(&shy);
    anim.addDrawable(&keen);
    RagGLPicker& picker = RagGLPicker::instance();
    picker.setPickSize(4, 4);
    picker.resetNames(10);
    picker.beginPick(float(pixelX(0.5f)), float(pixelY(0.5f)));
    anim.draw(false);
    picker.endPick();
    EXPECT_TRUE(shy.pushes.empty());
    // The flag is false because keen is last in the animation's list, and the last drawable is
    // drawn without a push of its own.
    EXPECT_EQ(keen.pushes, std::vector<bool>{false});
    anim.removeDrawable(&shy);
    anim.removeDrawable(&keen);
}

// The motion has data for frame 1 only. At frame 0 there is no pose for the bodies, so they are
// left out, while the animation's drawables are still drawn. Going to frame 1 brings the bodies
// back.
TEST_F(RagAnimDraw, ActiveMotionWithoutFrameDataDrawsOnlyTheDrawables)
{
    auto motion = RagTest::motionWithFrames({1}, 6);
    anim.setMotion(motion.get());
    Drawable listed;
    anim.addDrawable(&listed);
    anim.setFrame(0);
    anim.draw(false);
    EXPECT_EQ(colourAt(0, 0), 0u);
    EXPECT_EQ(listed.pushes.size(), 1u);
    EXPECT_TRUE(anim.states.empty());

    anim.setFrame(1);
    anim.draw(false);
    EXPECT_EQ(colourAt(0, 0), Red);
    anim.removeDrawable(&listed);
}

TEST_F(RagAnimDraw, FrameValuesMoveTheBodies)
{
    RaMapping mapping;
    mapping.addBodyMap(RagTest::sixDofMap(1, 1));
    // Variables count from 1, and body 1 is mapped from variable 1 on, so the 3 is its shift along
    // x. The base then covers 0.1 to 5.9, which puts 5.5 inside and -2.5 outside.
    auto motion = RagTest::motionWithFrames({1}, 6, {3.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
    anim.setMapping(&mapping);
    anim.setMotion(motion.get());
    anim.setFrame(1);
    anim.draw(false);
    save("RagAnimDraw-moved");
    EXPECT_EQ(colourAt(5.5f, 0), Red);
    EXPECT_EQ(colourAt(-2.5f, 0), 0u);

    // A child hung on the body goes with it.
    auto childModel = RagTest::modelWithBodies({1});
    addPyramid(childModel->body(1), 0.5f);
    RagAnim child;
    child.setModel(childModel.get());
    // The child's own placement adds to that of the body it hangs on: (0, 5) plus the body's 3
    // along x gives (3, 5). Had it ignored the body, the small pyramid would show at (0, 5).
    child.coordSystem.setTranslation(0, 5, 0);
    anim.addBodyChild(1, &child);
    clear();
    anim.draw(false);
    EXPECT_EQ(colourAt(3.0f, 5.0f), Red);
    EXPECT_EQ(colourAt(0.0f, 5.0f), 0u);
    anim.removeBodyChild(1, &child);
}

// Display mode and wireframe set on the whole animation leave body 0, the root, unchanged, but
// hiding or selecting the root by its id does take effect.
TEST_F(RagAnimDraw, DrawSettingsReachTheBodiesButNotTheRoot)
{
    anim.setDisplayMode(RagAnimDrawStyle::BoxMode, false);
    anim.setWireframe(true, false);
    anim.hideBody(0);
    anim.markBodySelected(0);
    anim.draw(false);
    EXPECT_TRUE(anim.states[1].asBox);
    EXPECT_TRUE(anim.states[1].wireframe);
    EXPECT_FALSE(anim.states[0].asBox);
    EXPECT_FALSE(anim.states[0].wireframe);
    EXPECT_TRUE(anim.states[0].hidden);
    EXPECT_TRUE(anim.states[0].box);

    RagAnimDrawStyle faceted;
    // With modeOverride set, the body's own mode wins over the animation's: body 1 turns from a
    // box to faceted though the animation is still in BoxMode.
    faceted.modeOverride = true;
    faceted.displayMode = RagAnimDrawStyle::FacetedMode;
    anim.setBodyStyle(1, faceted, false);
    anim.draw(false);
    EXPECT_TRUE(anim.states[1].faceted);
    EXPECT_FALSE(anim.states[1].asBox);
}

// The two passes complement each other. With all bodies hidden the normal draw touches none and
// the hidden pass draws them; with all shown the hidden pass has nothing to do.
TEST_F(RagAnimDraw, AllHiddenSkipsTheModelButTheHiddenPassDrawsIt)
{
    anim.hideAllBodies(false);
    anim.draw(false);
    EXPECT_TRUE(anim.states.empty());
    EXPECT_EQ(colourAt(0, 0), 0u);

    anim.renderHiddenBodies(&anim.coordSystem, true);
    EXPECT_TRUE(anim.cullingApplied);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(anim.states[1].hidden);
    // The hidden pass leaves face culling on, and that would affect the draws that follow.
    glDisable(GL_CULL_FACE);

    anim.showAllBodies(false);
    // Needed because the map still holds the entries of the pass above, which would make the check
    // for an empty map fail.
    anim.states.clear();
    anim.renderHiddenBodies(&anim.coordSystem, true);
    EXPECT_TRUE(anim.states.empty());
}

TEST_F(RagAnimDraw, LastDrawablesAreDrawnWithoutTheirOwnPush)
{
    Drawable a, b, onBody1, onBody2, onRoot;
    anim.addDrawable(&a);
    anim.addDrawable(&b);
    anim.addBodyDrawable(1, &onBody1);
    anim.addBodyDrawable(1, &onBody2);
    anim.addBodyDrawable(0, &onRoot);
    // The hidden b still counts as the last in the list: a is drawn with a push, although nothing
    // visible comes after it.
    b.hidden = true;
    anim.draw(false);
    EXPECT_EQ(a.pushes, std::vector<bool>{true});
    EXPECT_TRUE(b.pushes.empty());
    // The last drawable of a body may leave its matrix changed only when nothing follows it. Body
    // 1 has no children, so its second drawable gets false. The root's single drawable is followed
    // by body 1 and must restore the matrix.
    EXPECT_EQ(onBody1.pushes, std::vector<bool>{true});
    EXPECT_EQ(onBody2.pushes, std::vector<bool>{false});  // body 1 has no children
    EXPECT_EQ(onRoot.pushes, std::vector<bool>{true});    // the root has
    for (Drawable* d : {&a, &b})
        anim.removeDrawable(d);
    anim.removeBodyDrawable(1, &onBody1);
    anim.removeBodyDrawable(1, &onBody2);
    anim.removeBodyDrawable(0, &onRoot);
}

TEST_F(RagAnimDraw, TransparentPassWithoutTransparencyLeavesTheMatrixAlone)
{
    Drawable listed;
    anim.addDrawable(&listed);
    RtCoordSystem shift;
    shift.setTranslation(1, 2, 3);
    anim.render(&shift, false, true, false);
    float m[16];
    RgGlGetCurrentMatrix(m);
    // GL matrices are stored by column, so element 12 is the shift along x. It would be 1 if the
    // placement had been applied.
    EXPECT_EQ(m[12], 0.0f);
    EXPECT_TRUE(listed.pushes.empty());
    EXPECT_TRUE(anim.states.empty());
    anim.removeDrawable(&listed);
}

TEST_F(RagAnimDraw, TextureSequencesFollowTheirVariable)
{
    // A texture of five frames on material 1 of the model, driven by
    // variable 2.
    RagMaterial* textured = new RagMaterial;
    model->materials.append(textured);
    std::vector<std::unique_ptr<RgTexture2d>> frames;
    RgTexture2d sequence;
    for (int i = 0; i < 5; ++i) {
        frames.emplace_back(new RgTexture2d);
        // The sequence holds plain pointers. The textures themselves are owned by the vector
        // above, which has to outlive the sequence's use.
        sequence.frames.append(frames.back().get());
    }
    textured->textures.append(&sequence);
    textured->textureEnabled.append(true);
    RaMapping mapping;
    RaMaterialTextureIndexMap pair;
    pair.materialId = 1;
    pair.sysVar = 2;
    mapping.materialTextureIndexMaps.append(pair);
    anim.setMapping(&mapping);

    struct Case {
        float value;
        int image;
    };
    // The value counts images from 1 and its fraction is dropped: 3.5 gives 3, less 1 is image 2.
    // The result is kept within 0 to 4, so 7.9 gives 6 and then 4, and values below 1 give 0. The
    // 1e20 does not fit an int, so it has to be limited before it is converted.
    const Case cases[] = {{7.9f, 4}, {3.5f, 2}, {1.0f, 0}, {0.5f, 0}, {0.0f, 0}, {-3.0f, 0}, {1e20f, 4}};
    for (const Case& c : cases) {
        // The first value fills variable 1, which nothing here uses, so that the tested value
        // becomes variable 2.
        auto motion = RagTest::motionWithFrames({1}, 2, {0.0f, c.value});
        anim.setMotion(motion.get());
        anim.setFrame(1);
        // No case expects -7, so a draw that failed to set the image would be noticed, even where
        // the wanted image is the same as in the case before.
        sequence.currentFrame = -7;
        anim.draw(false);
        EXPECT_EQ(sequence.currentFrame, c.image) << c.value;
    }
    // The material lives on in the fixture's model, so its lists are emptied while the local
    // textures they point to still exist.
    textured->textures.freeAll();
    textured->textureEnabled.freeAll();
    sequence.frames.freeAll();
}

TEST_F(RagAnimDraw, DrawAtFrameMovesOnlyThisAnimation)
{
    RagAnim child;
    // A child runs behind its parent by its offset: setFrame(3) puts it at 3 - 1 = 2. If
    // drawAtFrame(8) passed the frame on, the child would be at 7 instead.
    child.frameOffset = 1;
    anim.addChild(&child);
    anim.setFrame(3);
    anim.drawAtFrame(false, 8);
    EXPECT_EQ(anim.frame(), 8);
    EXPECT_EQ(child.frame(), 2);
    anim.renderAtFrame(false, 9);
    EXPECT_EQ(anim.frame(), 9);
    EXPECT_EQ(child.frame(), 2);
    anim.removeChild(&child);
}

// Making the bone colours and making their GL objects are separate steps. The first only sets
// boneColorsMade; the next draw builds the GL objects and clears the flag.
TEST_F(RagAnimDraw, BoneMaterialsGetTheirGLObjectsAtTheNextRender)
{
    ASSERT_TRUE(anim.boneColorsMade);
    EXPECT_FALSE(anim.boneColorsHaveGLObjects());
    anim.draw(false);
    EXPECT_FALSE(anim.boneColorsMade);
    EXPECT_TRUE(anim.boneColorsHaveGLObjects());
    EXPECT_NE(anim.boneColors->singleMaterial.displayList, 0);

    RagAnim child;
    child.makeBoneColorsOnce();
    RagMaterial over;
    child.setOverrideMaterial(&over, false);
    anim.addChild(&child);
    // Starts from a state without GL objects, so that the checks below show what createGLObjects
    // built. With true, both calls reach the child and its override material as well.
    anim.releaseGLObjects(true);
    EXPECT_FALSE(anim.boneColorsHaveGLObjects());
    anim.createGLObjects(true);
    EXPECT_TRUE(anim.boneColorsHaveGLObjects());
    EXPECT_TRUE(child.boneColorsHaveGLObjects());
    EXPECT_NE(over.displayList, 0);
    anim.releaseGLObjects(true);
    EXPECT_EQ(over.displayList, 0);
    EXPECT_FALSE(child.boneColorsHaveGLObjects());

    // Drawing builds a missing override material first.
    child.draw(false);
    EXPECT_NE(over.displayList, 0);
    // Frees the display list that the draw above gave the local override material.
    child.releaseGLObjects(false);
    anim.removeChild(&child);
}

TEST_F(RagAnimDraw, TreeWithoutDrawablesDrawsBodiesOfTheWholeTree)
{
    auto childModel = RagTest::modelWithBodies({1});
    addPyramid(childModel->body(1), 0.5f);
    RagAnim child;
    child.setModel(childModel.get());
    child.coordSystem.setTranslation(6, 0, 0);
    Drawable onAnim, onBody, onChild;
    anim.addDrawable(&onAnim);
    anim.addBodyDrawable(1, &onBody);
    child.addDrawable(&onChild);
    anim.addChild(&child);

    anim.drawTreeWithoutDrawables(&anim.coordSystem, true);
    EXPECT_EQ(colourAt(0, 0), Red);
    EXPECT_EQ(colourAt(6, 0), Red);
    EXPECT_TRUE(onAnim.pushes.empty());
    EXPECT_TRUE(onBody.pushes.empty());
    EXPECT_TRUE(onChild.pushes.empty());
    // The flag must be as it was before the walk, or the normal draw below would leave the child
    // out.
    EXPECT_TRUE(anim.drawChildren);

    // The normal pass draws the child as one of the animation's drawables.
    clear();
    anim.draw(false);
    EXPECT_EQ(colourAt(6, 0), Red);
    // The child animation was added after onAnim, so onAnim is no longer last and must push.
    // Within the child, onChild is the only drawable and therefore the last.
    EXPECT_EQ(onChild.pushes, std::vector<bool>{false});
    EXPECT_EQ(onAnim.pushes, std::vector<bool>{true});

    // A hidden child is left out of the walk. The last drawable left its
    // matrix for the caller to restore.
    RgGlLoadIdentity();
    clear();
    child.hidden = true;
    anim.drawTreeWithoutDrawables(&anim.coordSystem, true);
    EXPECT_EQ(colourAt(6, 0), 0u);

    anim.removeChild(&child);
    anim.removeDrawable(&onAnim);
    anim.removeBodyDrawable(1, &onBody);
    child.removeDrawable(&onChild);
}

TEST_F(RagAnimDraw, HiddenBodiesWalkReachesHiddenBodiesOfChildren)
{
    auto childModel = RagTest::modelWithBodies({1});
    addPyramid(childModel->body(1), 0.5f);
    RecordingAnim child;
    child.setModel(childModel.get());
    anim.addChild(&child);
    child.hideBody(1);
    // The walk goes on to the children even though the parent has no hidden body itself.
    anim.drawHiddenBodies(true);
    EXPECT_TRUE(anim.states.empty());  // nothing hidden here
    // Asked with count before indexing, since states[1] would create the entry it is looking for.
    ASSERT_EQ(child.states.count(1), 1u);
    EXPECT_TRUE(child.states[1].hidden);
    EXPECT_TRUE(child.cullingApplied);
    glDisable(GL_CULL_FACE);
    anim.removeChild(&child);
}

TEST_F(RagAnimDraw, TransparentTreeDrawsTransparentDrawablesAndChildren)
{
    Drawable glass, childGlass;
    EXPECT_FALSE(anim.hasTransparencyInTree());
    // A tree without transparency must be accepted and simply draw nothing.
    anim.drawTransparentTree(false);
    RagAnim child;
    child.addTransparentDrawable(&childGlass);
    anim.addChild(&child);
    EXPECT_TRUE(anim.hasTransparencyInTree());
    anim.addTransparentDrawable(&glass);
    // The tree still counts as transparent, because the child's drawable is visible.
    glass.hidden = true;
    EXPECT_TRUE(anim.hasTransparencyInTree());
    anim.drawTransparentTree(false);
    EXPECT_TRUE(glass.pushes.empty());
    // Unlike in the normal pass, a transparent drawable is told to push even when it is the only
    // one in its list.
    EXPECT_EQ(childGlass.pushes, std::vector<bool>{true});
    glass.hidden = false;
    anim.drawTransparentTree(false);
    EXPECT_EQ(glass.pushes, std::vector<bool>{true});
    anim.removeTransparentDrawable(&glass);
    child.removeTransparentDrawable(&childGlass);
    anim.removeChild(&child);
}

// The argument of hasVisibleSeeThrough says whether children count. Hidden drawables do not count,
// whether they hang on the animation or on a body.
TEST_F(RagAnimDraw, SeeThroughPassDrawsItsDrawablesUnderTheBodies)
{
    Drawable overlay, onBody;
    EXPECT_FALSE(anim.hasVisibleSeeThrough(true));
    anim.addSeeThroughDrawable(&overlay);
    anim.addBodySeeThroughDrawable(1, &onBody);
    overlay.hidden = true;
    onBody.hidden = true;
    EXPECT_FALSE(anim.hasVisibleSeeThrough(true));
    anim.drawSeeThrough(true);
    EXPECT_TRUE(onBody.pushes.empty());

    onBody.hidden = false;
    EXPECT_TRUE(anim.hasVisibleSeeThrough(false));
    RagAnim parent;
    parent.addChild(&anim);
    // The parent has nothing see-through of its own, so the answer is true only when its child is
    // included.
    EXPECT_TRUE(parent.hasVisibleSeeThrough(true));
    EXPECT_FALSE(parent.hasVisibleSeeThrough(false));
    parent.drawSeeThrough(true);
    EXPECT_EQ(onBody.pushes, std::vector<bool>{true});
    EXPECT_TRUE(overlay.pushes.empty());
    parent.removeChild(&anim);

    // See-through bones are enough by themselves: the answer stays true although both drawables
    // are hidden by now.
    anim.setBonesSeeThrough(true, false);
    onBody.hidden = true;
    EXPECT_TRUE(anim.hasVisibleSeeThrough(false));
    anim.removeSeeThroughDrawable(&overlay);
    anim.removeBodySeeThroughDrawable(1, &onBody);
}

TEST_F(RagAnimDraw, ShownBodyPairsAreSelectedOrVisibleWithSomethingToDraw)
{
    // Returns the ids in the order the pairs were collected, so the comparisons below check the
    // order as well as the choice.
    auto pairsOf = [](const RagAnim& a, const std::set<RtStr>* excluded) {
        RtDArray<RagAnimBody_t> out;
        a.collectShownBodyPairs(out, true, excluded);
        std::vector<int> ids;
        for (int i = 0; i < out.count; ++i)
            ids.push_back(out[i].body->id());
        return ids;
    };
    EXPECT_EQ(pairsOf(anim, nullptr), std::vector<int>{1});  // the root draws nothing
    // Selection brings in a body that has nothing to draw: the root now comes first, before body
    // 1.
    anim.markBodySelected(0);
    EXPECT_EQ(pairsOf(anim, nullptr), (std::vector<int>{0, 1}));
    anim.hideBody(1);
    EXPECT_EQ(pairsOf(anim, nullptr), std::vector<int>{0});
    anim.showBody(1);
    // With geometry switched off, body 1 has nothing to show and drops out, while the root stays
    // because it is selected.
    anim.setShowGeometry(false, false);
    EXPECT_EQ(pairsOf(anim, nullptr), std::vector<int>{0});
    anim.setShowGeometry(true, false);
    // An excluded name counts for more than selection: the root is still selected but is left out.
    std::set<RtStr> names{model->body(0)->name()};
    EXPECT_EQ(pairsOf(anim, &names), std::vector<int>{1});
    anim.hidden = true;
    EXPECT_TRUE(pairsOf(anim, nullptr).empty());
}

TEST_F(RagAnimDraw, SlidersOfTheFrameDeformTheBodiesUnlessDeformIsOff)
{
    // Body 2: a unit square at (-6, 3) whose vertices move 4 along x at
    // slider value 1 of the group "face", driven by variable 1.
    RagSliderGroup* face = new RagSliderGroup(RagTest::modelGroup("face", {"grow"}));
    face->id = 1;
    model->sliderGroups.append(face);
    RagBody* b = model->addChildBody(model->body(0), 2);
    RtDArray<RagVertex*> corners;
    for (const RtPoint& p : {RtPoint(-6, 3, 0), RtPoint(-5, 3, 0), RtPoint(-5, 4, 0), RtPoint(-6, 4, 0)}) {
        RagVertex* v = new RagVertex;
        // Assigning through the base class sets the position alone and leaves the rest of the
        // vertex as constructed.
        static_cast<RtPoint&>(*v) = p;
        v->normal = RtPoint(0, 0, 1);
        // The offset is the full one, reached at slider value 1.
        RagVertexBlendEffect* e = new RagVertexBlendEffect(4, 0, 0);
        e->group = face;
        e->sliderIndex = 0;
        v->addEffect(e);
        b->vertices.append(v);
        corners.append(v);
    }
    RagPolygon* square = new RagPolygon;
    square->setVertices(corners);
    square->material = material.get();
    b->addElement(square);
    // These calls run while the corners are still at their undeformed places, which are the ones
    // expected back when deforming is switched off.
    b->rebuildEffectVertices();
    b->saveVertices();
    b->rebuild();
    // Set a second time because the slider group and body 2 were added after SetUp had handed the
    // model over.
    anim.setModel(model.get());

    RaMapping mapping;
    RaBlendEffectMap map;
    map.sliderGroup = "face";
    map.sliders.push_back({RtStr("grow"), 1});
    mapping.blendEffectMaps.push_back(map);
    auto motion = RagTest::motionWithFrames({1}, 1, {1.0f});
    anim.setMapping(&mapping);
    anim.setMotion(motion.get());
    anim.setFrame(1);
    ASSERT_EQ(anim.sliderGroupMaps.count, 1);

    anim.draw(false);
    EXPECT_EQ(face->values[0], 1.0f);
    // With the slider at 1 the square moves from x -6..-5 to -2..-1, so its middle is at -1.5 and
    // its old place is empty.
    EXPECT_EQ(colourAt(-1.5f, 3.5f), Red);
    EXPECT_EQ(colourAt(-5.5f, 3.5f), 0u);

    clear();
    anim.setDeform(false, false);
    // The vertex is already back before the next draw, so setDeform itself restores the positions.
    EXPECT_EQ(corners[0]->x, -6.0f);
    anim.draw(false);
    EXPECT_EQ(colourAt(-5.5f, 3.5f), Red);
    EXPECT_EQ(colourAt(-1.5f, 3.5f), 0u);
}

namespace {

// Draws one point where it is drawn, so that feedback shows when.
class PointDrawable : public RagDrawable {
public:
    void draw(bool) override
    {
        RagMaterial::releaseCurrent();
        glBegin(GL_POINTS);
        glVertex3f(0, 0, 0);
        glEnd();
    }
};

// Compares item by item, so the order counts; callers whose items may come in another order sort
// both sides first. The tolerances allow for rounding, since one side may have its corners
// transformed by GL and the other beforehand. The assertions leave only this function, and the
// calling test goes on.
void expectSameFeedback(const std::vector<RgTest::FeedbackItem>& actual,
                        const std::vector<RgTest::FeedbackItem>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(actual[i].token, expected[i].token);
        ASSERT_EQ(actual[i].vertices.size(), expected[i].vertices.size());
        for (size_t k = 0; k < actual[i].vertices.size(); ++k) {
            const RgTest::FeedbackVertex &a = actual[i].vertices[k], &e = expected[i].vertices[k];
            EXPECT_NEAR(a.x, e.x, 1e-3f);
            EXPECT_NEAR(a.y, e.y, 1e-3f);
            EXPECT_NEAR(a.z, e.z, 1e-5f);
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(a.colour[c], e.colour[c], 2.0f / 255);
        }
    }
}

// Polygons ordered by where their corners are, for batches that draw the
// bodies of one material together.
std::vector<RgTest::FeedbackItem> byPlace(std::vector<RgTest::FeedbackItem> items)
{
    // Adding up the corners gives the same key whichever corner comes first. Rounding hides tiny
    // differences between the two ways of drawing: 299.9998 and 300.0004 both become 300.
    auto key = [](const RgTest::FeedbackItem& i) {
        float x = 0, y = 0;
        for (const RgTest::FeedbackVertex& v : i.vertices)
            x += v.x, y += v.y;
        return std::make_pair(std::round(x), std::round(y));
    };
    // Polygons with equal keys keep the order they were drawn in.
    std::stable_sort(items.begin(), items.end(),
                     [&](const RgTest::FeedbackItem& a, const RgTest::FeedbackItem& b) { return key(a) < key(b); });
    return items;
}

} // namespace

// Bodies of plain polygons are drawn from one array a material, in the
// places their own matrices would give them, lit and shaded as before,
// smooth or faceted; a body's drawable sees the bodies before it
// drawn, and the arrays are made anew only when a body moves or is rebuilt.
TEST_F(RagAnimDraw, PlainBodiesDrawFromOneArrayAsEachWithItsOwnMatrix)
{
    RagMaterial lit;
    RaMatDiffuseAttr* diffuse = lit.addDiffuseAttr();
    diffuse->red = 0.2f, diffuse->green = 0.4f, diffuse->blue = 0.9f;
    lit.createGLObjects();
    model = RagTest::modelWithBodies({1, 2, 3, 4, 5, 6});
    RaMapping mapping;
    std::vector<float> values;
    for (int id = 1; id <= 6; ++id) {
        RtDArray<RagSliderGroup*> groups;
        RagBody* b = model->body(id);
        const RtPoint apex(0, 0, 2);
        // Sizes run from 0.7 for body 1 to 1.2 for body 6, so a body drawn with another's matrix
        // would not match. Odd ids get the lit material and even ids the flat red one, which mixes
        // the two materials along the walk.
        const float h = 0.6f + 0.1f * float(id);
        const RtPoint corners[4] = {RtPoint(-h, -h, 0), RtPoint(h, -h, 0), RtPoint(h, h, 0), RtPoint(-h, h, 0)};
        for (int i = 0; i < 4; ++i)
            b->addPolygon(triangle(apex, corners[i], corners[(i + 1) % 4]), id % 2 ? &lit : material.get(),
                          groups);
        b->flushVertexTree();
        b->computeNormals();
        b->rebuild();
        b->computeBoundingBox();
        // Gives each body six variables in a row: body 1 has 1 to 6, body 2 has 7 to 12, and body
        // 6 has 31 to 36.
        mapping.addBodyMap(RagTest::sixDofMap(id, 6 * id - 5));
        // Three shifts and then three turns, different for each body. Body 6, for example, is
        // placed at x = -7 + 15.6 = 8.6 and y = -2.
        for (float v : {-7.0f + 2.6f * float(id), 1.5f * float(id % 3) - 2, 0.5f * float(id),
                        20.0f * float(id), -35.0f + 9 * float(id), 13.0f * float(id)})
            values.push_back(v);
    }
    auto motion = RagTest::motionWithFrames({1}, 36, values);
    anim.setModel(model.get());
    anim.setMapping(&mapping);
    anim.setMotion(motion.get());
    anim.setFrame(1);
    anim.markBodySelected(3);
    PointDrawable point;
    // A drawable on body 5 forces the bodies gathered so far to be drawn before it, which leaves
    // body 6 for a batch of its own.
    anim.addBodyDrawable(5, &point);
    glEnable(GL_LIGHT0);
    glEnable(GL_DEPTH_TEST);

    for (int mode : {RagAnimDrawStyle::NormalMode, RagAnimDrawStyle::FacetedMode}) {
        SCOPED_TRACE(mode);
        anim.setDisplayMode(mode, false);
        // The switch is shared by all animations. It is off only for the reference drawing and
        // must be on again before the batched one.
        RagBodyBatch::enabled = false;
        const std::vector<RgTest::FeedbackItem> each = RgTest::feedback([&] { anim.draw(false); });
        RagBodyBatch::enabled = true;
        const std::vector<RgTest::FeedbackItem> batched = RgTest::feedback([&] { anim.draw(false); });
        ASSERT_NE(anim.bodyBatch(), nullptr);
        EXPECT_TRUE(anim.bodyBatch()->lastMade());
        EXPECT_EQ(anim.bodyBatch()->lastBodies(), 1);  // body 6, after the drawable's flush
        // The same triangles, the box of body 3 as lines.
        expectSameFeedback(byPlace(RgTest::itemsOf(batched, GL_POLYGON_TOKEN)),
                           byPlace(RgTest::itemsOf(each, GL_POLYGON_TOKEN)));
        expectSameFeedback(RgTest::itemsOf(batched, GL_LINE_TOKEN), RgTest::itemsOf(each, GL_LINE_TOKEN));
        // Four triangles a body, more where the view cuts one.
        ASSERT_GE(RgTest::itemsOf(each, GL_POLYGON_TOKEN).size(), 6u * 4u);
        // The point after the five bodies' triangles and before the sixth's.
        int polygonsBefore = 0, polygonsInEach = 0;
        // Counts the polygons ahead of the point in both drawings. Equal counts mean that batching
        // kept the drawable's place among the bodies.
        for (const RgTest::FeedbackItem& item : each) {
            if (item.token == GL_POINT_TOKEN)
                break;
            polygonsInEach += item.token == GL_POLYGON_TOKEN;
        }
        for (const RgTest::FeedbackItem& item : batched) {
            if (item.token == GL_POINT_TOKEN)
                break;
            polygonsBefore += item.token == GL_POLYGON_TOKEN;
        }
        EXPECT_EQ(polygonsBefore, polygonsInEach);
        EXPECT_GE(polygonsBefore, 5 * 4);
    }

    // Nothing new for an unchanged frame; a moved or rebuilt body makes
    // the arrays anew.
    const struct {
        // Both changes concern body 6, the one in the final batch. Variable 31 is its shift along
        // x. The empty steps in between check that the arrays are made once after a change and
        // then kept.
        std::function<void()> change;
        bool made;
    } steps[] = {
        {[] {}, false},
        {[&] { motion->findFrame(1)->setSysVar(31, 2.5f); }, true},
        {[] {}, false},
        {[&] { model->body(6)->rebuild(); }, true},
        {[] {}, false},
    };
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        steps[i].change();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The frame was edited in place and setFrame is not called again, so the draw itself has
        // to notice the new values.
        anim.draw(false);
        EXPECT_EQ(anim.bodyBatch()->lastMade(), steps[i].made) << i;
    }
    anim.removeBodyDrawable(5, &point);
    glDisable(GL_LIGHT0);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    lit.releaseGLObjects();
}

// The arrays a batch keeps from one frame to the next are made from the
// bodies it takes, their geometry and materials as last rebuilt, the
// normals of the display mode and each body's matrix. After a change of any
// of these the animation must look as a new animation of the same model
// does, whose batch starts empty, and different from before.
TEST_F(RagAnimDraw, KeptBodyArraysFollowEveryChangeTheyAreMadeFrom)
{
    RagMaterial lit;
    RaMatDiffuseAttr* diffuse = lit.addDiffuseAttr();
    diffuse->red = 0.2f, diffuse->green = 0.4f, diffuse->blue = 0.9f;
    lit.createGLObjects();
    std::unique_ptr<RagMaterial> yellow(RagTest::flatMaterial(Yellow));
    model = RagTest::modelWithBodies({1, 2, 3, 4});
    RaMapping mapping;
    std::vector<float> values;
    for (int id = 1; id <= 4; ++id) {
        RagTest::addBox(model->body(id), RtPoint(-1, -1, -1), RtPoint(1, 1, 1), id % 2 ? &lit : material.get());
        mapping.addBodyMap(RagTest::sixDofMap(id, 6 * id - 5));
        // Puts the boxes in a row at x = -4.5, -1.5, 1.5 and 4.5, alternating between y = 1 and y
        // = -1.
        for (float v : {3.0f * float(id) - 7.5f, 2.0f * float(id % 2) - 1, 0.0f, 25.0f * float(id),
                        -30.0f + 12 * float(id), 10.0f * float(id)})
            values.push_back(v);
    }
    auto motion = RagTest::motionWithFrames({1}, 24, values);
    anim.setModel(model.get());
    anim.setMapping(&mapping);
    anim.setMotion(motion.get());
    anim.setFrame(1);
    glEnable(GL_LIGHT0);
    glEnable(GL_DEPTH_TEST);

    // The mode and the hidden bodies belong to the animation, not to the model or the motion, so
    // they are noted here to be repeated on the new animation.
    int mode = RagAnimDrawStyle::NormalMode;
    std::vector<int> hidden;
    auto shot = [](RagAnim& a) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // A draw may leave its last matrix in place. Without the reset, one animation's placement
        // could shift the next shot.
        RgGlLoadIdentity();
        a.draw(false);
        return RgTest::readBackBuffer();
    };
    // Adds a triangle that rises from the top edge of the box to y = 3, so that it shows outside
    // the old outline.
    auto addTriangle = [&](int id, RagMaterial* m) {
        RtDArray<RagSliderGroup*> groups;
        RagBody* b = model->body(id);
        b->addPolygon(triangle(RtPoint(-1, 1, 1), RtPoint(0, 3, 1), RtPoint(1, 1, 1)), m, groups);
        b->flushVertexTree();
        b->computeNormals();
        b->rebuild();
        b->computeBoundingBox();
    };
    // The changes add up, each row starting from what the rows before it left. Variable 7 is the x
    // shift of body 2, which goes from -1.5 to 1.5; variable 16 is the first turn of body 3, from
    // 75 to 70.
    const struct {
        const char* what;
        std::function<void()> change;
    } rows[] = {
        {"body moved", [&] { motion->findFrame(1)->setSysVar(7, 1.5f); }},
        {"body turned", [&] { motion->findFrame(1)->setSysVar(16, 70.0f); }},
        {"geometry added", [&] { addTriangle(2, material.get()); }},
        {"material of an element", [&] {
             RagBody* b = model->body(4);
             b->elements[0]->material = yellow.get();
             b->rebuild();
         }},
        {"faceted", [&] { anim.setDisplayMode(mode = RagAnimDrawStyle::FacetedMode, false); }},
        {"geometry added faceted", [&] { addTriangle(3, &lit); }},
        {"smooth", [&] { anim.setDisplayMode(mode = RagAnimDrawStyle::NormalMode, false); }},
        {"body hidden", [&] { anim.hideBody(3), hidden.push_back(3); }},
        {"animation placed", [&] { anim.coordSystem.setTranslation(1.5f, -1, 0); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // This shot also fills the kept arrays from the old state, so that arrays wrongly kept
        // would show in the next one.
        const std::vector<uint32_t> before = shot(anim);
        row.change();
        const std::vector<uint32_t> after = shot(anim);
        // Made anew for each row, so its batch has nothing kept from earlier and gives the
        // reference picture. It must be given the same settings as the tested animation.
        RagAnim fresh;
        fresh.setModel(model.get());
        fresh.setMapping(&mapping);
        fresh.setMotion(motion.get());
        fresh.setFrame(1);
        fresh.setDisplayMode(mode, false);
        for (int id : hidden)
            fresh.hideBody(id);
        fresh.coordSystem = anim.coordSystem;
        const std::vector<uint32_t> expected = shot(fresh);
        ASSERT_NE(fresh.bodyBatch(), nullptr);
        EXPECT_TRUE(fresh.bodyBatch()->lastMade());
        // Makes sure the change is visible at all; otherwise two equal pictures would prove
        // nothing.
        EXPECT_NE(after, before);
        // No tolerance is needed, as both pictures come from the same batched way of drawing.
        EXPECT_TRUE(after == expected);
    }
    save("RagAnimDraw-kept-arrays");
    glDisable(GL_LIGHT0);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    lit.releaseGLObjects();
}
