// The toolkit-neutral logic of the visibility lattice window: the "Enabled"
// box, thirteen fields for the lattice parameters and the import and export
// of settings files. A front end derives its window from this class, builds
// the widgets and answers the toolkit operations; every change goes to the
// client, the viewer document.
#ifndef VIEWER_VISIBILITY_LATTICE_WINDOW_H
#define VIEWER_VISIBILITY_LATTICE_WINDOW_H

#include "base/RtStatus.h"
#include "base/RtStr.h"
#include "viewer/VisibilityLatticeSettings.h"

class VisibilityLatticeWindow {
public:
    class Client {
    public:
        // The enabled flag or the settings changed.
        virtual void latticeChanged() = 0;
        // The calibration loaded now; null when none is.
        virtual RtStr calibrationPath() = 0;

    protected:
        ~Client() = default;
    };

    // Called by a file dialog with the path the user confirmed; what it
    // records on status the dialog reports.
    typedef void (*FileCallback)(void* clientData, const RtStr& path, RtStatus* status);

    // Field ids: each axis's divisions follow its two coordinates.
    enum Field {
        MinX, MaxX, DivsX, MinY, MaxY, DivsY, MinZ, MaxZ, DivsZ,
        PointSize, MinDistance, MaxDistance, MinVisibility,
        FieldCount
    };

    VisibilityLatticeWindow();

    // Not owned.
    void setClient(Client* c) { client = c; }

    // Fills every field from the settings, then shows the window.
    void open();
    // New values and field texts; the window stays as it is and the client
    // is not told.
    void setSettings(const VisibilityLatticeSettings& s);
    // From the front end when the check box changes.
    void enabledToggled();
    // From the front end when the user confirms a field's text: a valid
    // value is stored and reported, an invalid one shown as an error.
    void handleTextActivated(int field);
    void importSettings();
    void exportSettings();

    // "Min X" .. "Min Visibility"; null for an id that is no field.
    static const char* fieldLabel(int field);

    // ---- Toolkit operations ----
    virtual bool isCreated() = 0;
    virtual void show() = 0;
    virtual bool isEnabledChecked() = 0;
    virtual void setFieldText(int field, const RtStr& text) = 0;
    virtual RtStr fieldText(int field) = 0;
    virtual void showFieldError(int field, const RtStr& message) = 0;
    // When the user confirms a path the dialog calls callback (clientData,
    // path, status) and then reports what it recorded on status.
    virtual void runFileDialog(const RtStr& title, const RtStr& directory, const RtStr& pattern,
                               const RtStr& path, bool forSaving, void* clientData,
                               FileCallback callback) = 0;

    bool enabled;
    VisibilityLatticeSettings settings;
    Client* client;
    RtStr lastPath;  // of the last file imported or exported

    struct Impl;

protected:
    // The front end owns its window as its own type.
    ~VisibilityLatticeWindow();

private:
    // Where import and export start: the directory of the last file, or the
    // default directory of the calibration.
    RtStr fileDirectory();
    void notifyClient();
    void writeFields();

    static void importCallback(void* clientData, const RtStr& path, RtStatus* status);
    static void exportCallback(void* clientData, const RtStr& path, RtStatus* status);
};

// The directory for lattice settings of a calibration: for a file named
// cal_<volume>_<abc><nn>_<nnnn>....cal the subdirectory <volume> of base,
// otherwise base itself.
RtStr VisibilityLatticeDefaultDirectory(const RtStr& calibrationPath, const RtStr& base);

#endif
