/*
 * Builds the main window and wires it to the viewer core. The constructor fills the menus from the
 * shared tables, then the splitter with its two tabs and the 3-D view, and last the mode menu of
 * the view with its keys. User input flows one way: a Qt signal reaches an RqFunction adapter,
 * which calls a member of the core or of its camera list handler. In the other direction the core
 * changes the menu actions recorded in menuWidgets while the menus are filled.
 */
#include "qt/viewer/MainWindow.h"

#include <cstdio>

#include <QMenuBar>
#include <QShortcut>
#include <QShowEvent>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include "qt/viewer/QtMenuBuilder.h"
#include "qt/viewer/QtView3D.h"
#include "qt/widgets/RqTabBox.h"
#include "viewer/SceneManipController.h"
#include "viewer/ViewerMenuTables.h"

// The timer has this as its context, so Qt drops the pending call if the view is destroyed first.
// Later shows set the same zero minimum again, which changes nothing.
void QtSceneManip::showEvent(QShowEvent*)
{
    // The 1024 x 768 minimum only sizes the first show. Dropped at once, the
    // splitter would lay the first show out without it and hand the view
    // less than the window was opened for.
    QTimer::singleShot(0, this, [this] { setMinimumSize(0, 0); });
}

namespace {

typedef View3D::View3DImpl Core;
typedef Core::BasicMenuWidgets<QAction*> CoreMenuWidgets;

// target->command() whenever sender emits signal; the adapter is a Qt child
// of sender.
void ConnectToCore(QObject* sender, const char* signal, Core* target, void (Core::*command)())
{
    RqFunction* adapter = new RqFunction(sender);
    adapter->setMember(target, command);
    adapter->connect(sender, signal);
}

}  // namespace

// Runs from the initializer list of Impl: the View3DImpl base of core is complete, but Impl itself
// is not. Until that constructor ends, core serves mainly as the target of connections, and
// nothing here may count on the overrides of Impl.
QtView3D::Impl::MainWindowWidgets::MainWindowWidgets(View3D::View3DImpl& core)
    : sceneView(&mainWindow),
      cameraList(nullptr),
      tabBox(nullptr),
      knownsList(nullptr),
      floorDialog(nullptr),
      changesDialog(nullptr)
{
    // Pairs with showEvent, which lifts this minimum after the first show.
    sceneView.setMinimumSize(1024, 768);
    // The form keeps its space while hidden, so the camera list above it does not change height
    // when the selection shows or hides the form.
    QSizePolicy policy = cameraPropertiesForm.form.sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    cameraPropertiesForm.form.setSizePolicy(policy);

    // The menus.
    const RtDArray<BasicShortCutTableEntry<Core>>& keys = ViewerShortCuts<Core>();
    const RtDArray<BasicWidgetMenuEntry<Core, QAction*, CoreMenuWidgets>>& recorded =
        ViewerMenuWidgetTable<Core, QAction*>();
    QMenuBar* bar = mainWindow.menuBar();
    const QtMenuBuilder<Core, CoreMenuWidgets> builder{bar, &core, &menuWidgets, &keys, &recorded};
    builder.addMenu("File", ViewerFileMenu<Core>());
    builder.addMenu("Edit", ViewerEditMenu<Core>());
    builder.addMenu("View", ViewerViewMenu<Core>());
    builder.addMenu("Tools", ViewerToolsMenu<Core>());
    {
        // These records carry a toggle flag and are of another type than builder.addMenu takes, so
        // they are turned into specs here. A set toggle makes the action checkable.
        const RtDArray<Core::MenuItemSpec>& options = ViewerOptionsMenu<Core>();
        RtDArray<RuMenuCommandSpec<Core>> specs;
        for (int i = 0; i < options.count; ++i)
            specs.append(RuMenuCommandSpec<Core>{options[i].label, options[i].command,
                                                 QtShortCutFor(keys, options[i].command),
                                                 options[i].toggle});
        QMenu* menu = bar->addMenu(RqFromText("Options"));
        menu->setTearOffEnabled(true);
        QtFillMenu(menu, specs, &core, &menuWidgets, recorded);
    }
    bar->addSeparator();
    builder.addMenu("Help", ViewerHelpMenu<Core>());

    // The tabs on the left, the view taking every extra pixel on the right.
    QSplitter* splitter = new QSplitter;
    mainWindow.setCentralWidget(splitter);
    tabBox = new RqTabBox;
    splitter->addWidget(tabBox);

    // The tab's label is also the key for pageWidget on the next line, so both strings must stay
    // equal.
    tabBox->addTab("Cameras", RuWidget());
    QVBoxLayout* camerasLayout = new QVBoxLayout(tabBox->pageWidget("Cameras"));
    cameraList = new QtCameraList;
    camerasLayout->addWidget(cameraList);
    cameraList->addButtons(&core.cameraListHandler);
    {
        // ConnectToCore binds members of the core itself; this signal goes to its
        // cameraListHandler, so the adapter is set up by hand.
        RqFunction* adapter = new RqFunction(cameraList);
        adapter->setMember<CameraListHandler>(&core.cameraListHandler,
                                              &CameraListHandler::selectionChanged);
        adapter->connect(cameraList, SIGNAL(itemSelectionChanged()));
    }
    // The layout makes the form a Qt child of the page although it is a member, not a heap object.
    // It must be destroyed before that parent, which would otherwise delete it. The same holds for
    // the knowns container and sceneView.
    camerasLayout->addWidget(&cameraPropertiesForm.form);
    QtCameraPropertyWidgets& fields = cameraPropertiesForm.widgets;
    // Hands over the address of the observer pointer; until it is set, field edits are dropped
    // with a message.
    core.propertyObserver.link(&fields, &fields.observer);

    tabBox->addTab("Knowns", RuWidget());
    QVBoxLayout* knownsLayout = new QVBoxLayout(tabBox->pageWidget("Knowns"));
    knownsList = new QtKnownsList;
    knownsLayout->addWidget(knownsList);
    knownsList->setSelectionPolicy(1);
    ConnectToCore(knownsList, SIGNAL(itemSelectionChanged()), &core,
                  &Core::knownsSelectionChanged);
    knownsLayout->addWidget(&knownPropertyWidgets.container);
    knownPropertyWidgets.buildPages();

    splitter->addWidget(&sceneView);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);

    SetUpSceneManip(sceneView, core.mainDrawable, &core.sceneManipController);
    sceneView.create(nullptr);
    sceneView.navigationFeedback = true;

    QMenu* popup = sceneView.modeMenu();
    // Leaving here costs just the mode menu and its keys, as everything else is already in place.
    if (!popup) {
        std::fputs("No popup\n", stderr);
        return;
    }
    static const RtDArray<RuMenuCommandSpec<Core>> modes{
        {RtStr(), nullptr, RtStr(), false},
        {"Translate", &Core::translateModeCommand, "t", false},
        {"Rotate", &Core::rotateModeCommand, "r", false},
    };
    // The null record keeps these actions out of menuWidgets. The cast is needed because the
    // template cannot deduce its record type from a bare nullptr.
    QtFillMenu(popup, modes, &core, static_cast<CoreMenuWidgets*>(nullptr), recorded);
    // Entry 0 is the separator and has no key, so shortcuts are made for entries 1 and 2.
    for (int i = 0; i < modes.count; ++i) {
        if (modes[i].key.isNull())
            continue;
        // A QShortcut covers its parent's whole window by default, so the focus need not be in the
        // view.
        QShortcut* shortcut = new QShortcut(QKeySequence(RqFromText(modes[i].key)), &sceneView);
        ConnectToCore(shortcut, SIGNAL(activated()), &core, modes[i].command);
    }
}
