/*
 * Drives the camera list as a real, shown widget and checks what its handler hears of it. The
 * handler writes its calls into a log as text, and the fixture fills the list with three cameras
 * whose data pointers are small integers, so that tests compare plain numbers rather than objects.
 * What a user does with mouse or buttons must reach the log, while a selection set by the program
 * must leave it empty. Clearing the log between steps limits an expectation to what happened
 * since.
 */
#include "qt/viewer/QtCameraList.h"

#include <string>
#include <vector>

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "qt/widgets/RqIncDec.h"
#include "qt/widgets/tests/RqTestApp.h"

namespace {

struct Handler : CameraListHandler {
    void addCamera() override { log.push_back("add"); }
    void moveCameras(int direction) override { log.push_back("move " + std::to_string(direction)); }
    void selectionChanged() override { log.push_back("selection"); }
    std::vector<std::string> log;
};

// The pointer is never followed, only stored with an item and cast back by selectedIds.
void* id(intptr_t n)
{
    return reinterpret_cast<void*>(n);
}

class QtCameraListTest : public RqWidgetTest
{
protected:
    void SetUp() override
    {
        list = new QtCameraList;
        // The handler is a member of the fixture and so outlives the list, which TearDown deletes.
        list->addButtons(&handler);
        // As the main window connects it.
        QObject::connect(list, &RqList::itemSelectionChanged, [this] { handler.selectionChanged(); });
        // Ids 1, 2 and 5 sit at positions 1, 2 and 3, so a position taken for an id shows at the
        // third camera.
        list->addItems(RtDArray<RtStr>{"Camera 1 (north)", "Camera 2", "Camera 5"},
                       RtDArray<void*>{id(1), id(2), id(5)});
    }
    void TearDown() override
    {
        // The list has no parent and is a top level itself, so it goes before the base cleans up
        // the top levels still there.
        delete list;
        RqWidgetTest::TearDown();
    }

    std::vector<intptr_t> selectedIds() const
    {
        std::vector<intptr_t> out;
        const RtDArray<void*> data = list->selectedDataArray();
        for (int i = 0; i < data.count; ++i)
            out.push_back(reinterpret_cast<intptr_t>(data[i]));
        return out;
    }

    Handler handler;
    QtCameraList* list = nullptr;
};

} // namespace

TEST_F(QtCameraListTest, SelectsExactlyTheGivenCamerasWithoutCallingTheCore)
{
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(&list->list(), static_cast<RuList*>(list));
    ASSERT_TRUE(RqShowAndWait(list));
    // The user's click reaches the core.
    QListWidget* view = list->listWidget();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->visualItemRect(view->item(0)).center());
    EXPECT_EQ(handler.log, std::vector<std::string>({"selection"}));
    handler.log.clear();

    struct Case {
        std::vector<intptr_t> ids;
        std::vector<intptr_t> selected;
    } cases[] = {
        {{2, 5}, {2, 5}},
        {{5, 7}, {5}}, // an id without an item is passed over
        {{1}, {1}},
        {{}, {}},
    };
    // The cases build on one another: {5, 7} follows {2, 5}, so camera 2 must be dropped, and the
    // empty set must clear camera 1.
    for (const Case& c : cases) {
        RtDArray<void*> ids;
        for (intptr_t i : c.ids)
            ids.append(id(i));
        list->setSelectedCameras(ids);
        EXPECT_EQ(selectedIds(), c.selected) << c.ids.size();
    }
    EXPECT_TRUE(handler.log.empty());
}

TEST_F(QtCameraListTest, ButtonsAskTheCoreAndTheListWaitsForItsRefill)
{
    ASSERT_TRUE(RqShowAndWait(list));
    RqIncDec* move = list->buttonRow().moveControl;
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->labelWidget()->text(), QString("Move"));
    QPushButton* add = list->findChild<QPushButton*>();
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->text(), QString("Add"));

    // Nothing selected: "Add" works, "Move" is off.
    EXPECT_TRUE(add->isEnabled());
    EXPECT_FALSE(move->isEnabled());
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(handler.log, std::vector<std::string>({"add"}));
    handler.log.clear();

    list->setSelectedCameras(RtDArray<void*>{id(2)});
    EXPECT_TRUE(move->isEnabled());
    EXPECT_TRUE(add->isEnabled());
    QTest::mouseClick(move->downButton(), Qt::LeftButton);
    QTest::mouseClick(move->upButton(), Qt::LeftButton);
    EXPECT_EQ(handler.log, std::vector<std::string>({"move 1", "move 0"}));
    // The buttons only ask. The handler here moves nothing, so camera 2 must keep its place, its
    // data and its selection.
    EXPECT_EQ(list->itemTextAt(2), RtStr("Camera 2"));
    EXPECT_EQ(list->dataAt(2), id(2));
    EXPECT_EQ(selectedIds(), std::vector<intptr_t>({2}));
}

TEST_F(QtCameraListTest, ItemTextsAreLatin1)
{
    // The literal is split after \xFC because a hex escape takes in every hex digit that follows,
    // and "d" is one.
    list->setItemText(id(1), "Camera 1 (S\xFC" "d)");
    // Position 3 counts from one and puts the item before "Camera 5", which is row 2 in Qt's count
    // from zero.
    list->insertItem("Camera 3 (\xC4gypten)", id(3), 3);
    EXPECT_EQ(list->listWidget()->item(0)->text(), QString::fromUtf8("Camera 1 (S\xC3\xBC" "d)"));
    EXPECT_EQ(list->listWidget()->item(2)->text(), QString::fromUtf8("Camera 3 (\xC3\x84gypten)"));
    EXPECT_EQ(list->itemText(id(1)), RtStr("Camera 1 (S\xFC" "d)"));
}

TEST_F(QtCameraListTest, KnownsListTakesExtendedSelections)
{
    QtKnownsList knowns;
    EXPECT_EQ(knowns.selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(&knowns.list(), static_cast<RuList*>(&knowns));
    EXPECT_EQ(knowns.titleLabel(), nullptr);
    EXPECT_TRUE(knowns.findChildren<QPushButton*>().isEmpty());
    knowns.addItems(RtDArray<RtStr>{"Known 1", "Known 2", "Known 3"},
                    RtDArray<void*>{id(1), id(2), id(3)});
    // Leaving out the item between them makes a gap that a contiguous selection could not hold.
    knowns.selectDataArray(RtDArray<void*>{id(1), id(3)}, false);
    EXPECT_EQ(knowns.selectedCount(), 2);
}
