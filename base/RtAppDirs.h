// Environment access and the process-wide application directories: base,
// data (workspace), plug-in and the kind directories below the data
// directory; $NAME references in paths and the script finder.
#ifndef RT_APP_DIRS_H
#define RT_APP_DIRS_H

#include "base/RtArray.h"
#include "base/RtStr.h"

// ---- Environment interface ----

// Three operations over a set of variables. Deliberately no virtual
// destructor: implementations are never deleted through this type.
class RtAbstractEnv {
public:
    // malloc'd copy of the value, null when unset; the caller frees it.
    virtual char* get(const char* name) = 0;
    // Replaces an existing value; 0 on success.
    virtual int set(const char* name, const char* value) = 0;
    // 0 on success.
    virtual int unset(const char* name) = 0;

protected:
    ~RtAbstractEnv() = default;
};

// The process environment.
class RtSystemEnv : public RtAbstractEnv {
public:
    char* get(const char* name) override;
    int set(const char* name, const char* value) override;
    int unset(const char* name) override;
};

// ---- Environment variables (process environment unless an env is given) ----

char* RtGetEnvCopy(const char* name);
// Ends the process with status 1 after a message when the variable is unset.
char* RtRequireEnvCopy(const char* name);
char* RtRequireEnvCopy(const char* name, RtAbstractEnv* env);
bool RtIsEnvSet(const char* name);
int RtSetEnv(const char* name, const char* value);
int RtUnsetEnv(const char* name);
// Null RtStr when unset; an empty value gives "".
RtStr RtGetEnv(const char* name, RtAbstractEnv* env = nullptr);
RtStr RtRequireEnv(const char* name, RtAbstractEnv* env = nullptr);

// ---- Application directories ----

// Every directory answered ends in '/', except a plug-in directory taken
// unchanged from KORVO_PLUGINS at start-up.
class RtAppDirs {
public:
    // The process record: start-up values captured before main, the
    // process environment.
    static RtAppDirs& instance();

    // A record over another environment with given start-up values (null
    // RtStr for an unset variable); used by tools and tests.
    RtAppDirs(RtAbstractEnv* env, const RtStr& startKorvoDataDir,
              const RtStr& startRynDataDir, const RtStr& startPlugins);

    RtAppDirs(const RtAppDirs&) = delete;
    RtAppDirs& operator=(const RtAppDirs&) = delete;

    RtAbstractEnv* env() const { return env_; }

    RtStr baseDir();
    bool hasBaseDir();
    // Pointer into the stored string; valid until the base directory is set.
    const char* baseDirText();
    void setBaseDir(const RtStr& path);
    RtStr homeDir();

    RtStr dataDir();
    bool hasDataDir() const;
    // Stores without exporting.
    void replaceDataDir(const RtStr& path);
    void resetDataDir();
    // Stores and exports RYN_DATA_DIR, VX_DATA_DIR and KORVO_DATA_DIR
    // through the environment object.
    void setDataDir(const RtStr& path);

    RtStr pluginsDir();
    void setPluginsDir(const RtStr& path);
    void resetPluginsDir();

    void setOlderProductMode(bool on) { olderProduct_ = on; }
    bool isOlderProductMode() const { return olderProduct_; }

    // The data directory followed by word and '/'.
    RtStr kindDir(const char* word);
    // The variable's value when set (through the environment object, now),
    // else the data directory followed by word; '/' appended when missing.
    RtStr dirFromVar(const char* variable, const char* word);

private:
    RtAppDirs();
    RtStr& dataSlot();
    const RtStr& dataSlot() const;

    RtStr startKorvoDataDir_;
    RtStr startRynDataDir_;
    RtStr defaultDataDir_;
    RtStr baseDir_;
    RtStr pluginsDir_;
    RtAbstractEnv* env_;
    bool olderProduct_;
    RtStr homeBaseDefault_;
};

RtStr RtAppBaseDir();
void RtAppSetBaseDir(const RtStr& path);
void RtAppSetBaseDir(const char* path);
bool RtAppHasBaseDir();
const char* RtAppBaseDirText();
bool RtAppBaseDirVarIsSet();
RtStr RtAppHomeDir();

RtStr RtAppDataDir();
bool RtAppHasDataDir();
void RtAppReplaceDataDir(const RtStr& path);
void RtAppResetDataDir();
void RtAppSetDataDir(const RtStr& path);

RtStr RtAppPluginsDir();
void RtAppSetPluginsDir(const RtStr& path);
void RtAppResetPluginsDir();

RtStr RtAppProductName();
void RtAppSetProductName(const RtStr& name);
void RtAppSetOlderProductMode();
bool RtAppIsOlderProductMode();
// A free text setting kept for the toolkit's users; null until set.
RtStr RtAppAuxText();
void RtAppSetAuxText(const RtStr& text);

// Variable names (process environment at the time of the call).
RtStr RtAppBaseDirVarName();
RtStr RtAppDataDirVarName();
RtStr RtAppMaterialLibVarName();
const char* RtAppRynDirVar();          // "RYN_DIR"
const char* RtAppVxDirVar();           // "VX_DIR"
const char* RtAppKorvoDirVar();        // "KORVO_DIR"
const char* RtAppRynDataDirVar();      // "RYN_DATA_DIR"
const char* RtAppKorvoDataDirVar();    // "KORVO_DATA_DIR"
const char* RtAppVxDataDirVar();       // "VX_DATA_DIR"
const char* RtAppKorvoPluginsVar();    // "KORVO_PLUGINS"

// Kind directories: the data directory followed by the kind's word and '/'.
#define RT_APP_KIND_DIR(fn) \
    RtStr fn();             \
    RtStr fn(RtAppDirs& dirs);
RT_APP_KIND_DIR(RtAppAnimDir)
RT_APP_KIND_DIR(RtAppCalibDir)
RT_APP_KIND_DIR(RtAppModelDir)
RT_APP_KIND_DIR(RtAppDofDir)
RT_APP_KIND_DIR(RtAppMotionDir)
RT_APP_KIND_DIR(RtAppCaptureDir)
RT_APP_KIND_DIR(RtAppSubjectDir)
RT_APP_KIND_DIR(RtAppScalingDir)
RT_APP_KIND_DIR(RtAppProbSpecDir)
RT_APP_KIND_DIR(RtAppHtrDir)
RT_APP_KIND_DIR(RtAppBvhDir)
RT_APP_KIND_DIR(RtAppViewpointDir)
RT_APP_KIND_DIR(RtAppFlipbookDir)
RT_APP_KIND_DIR(RtAppAudioDir)
RT_APP_KIND_DIR(RtAppCameraDir)
RT_APP_KIND_DIR(RtAppThresholdsDir)
RT_APP_KIND_DIR(RtAppMasksDir)
RT_APP_KIND_DIR(RtAppCharmapDir)
RT_APP_KIND_DIR(RtAppSliderProjectDir)
RT_APP_KIND_DIR(RtAppCspDir)
RT_APP_KIND_DIR(RtAppFfdDir)
RT_APP_KIND_DIR(RtAppCdfDir)
RT_APP_KIND_DIR(RtAppMarkerDir)
RT_APP_KIND_DIR(RtAppWorkspaceStateDir)
// K_VOLUME_DIR, else the data directory's "volume".
RT_APP_KIND_DIR(RtAppVolumeDir)
// K_CONFIG_DIR, else the data directory's "default".
RT_APP_KIND_DIR(RtAppConfigDir)
#undef RT_APP_KIND_DIR

// The data directory's .workspace/dir_history (a file, no trailing '/').
RtStr RtAppDirHistoryPath();

RtStr RtAppBinDir();
RtStr RtAppTclDir();
RtStr RtAppTclLibDir();

// KORVO_NIMBUS_DIR and then RYN_NIMBUS_DIR; one trailing '/' is dropped.
void RtAppSetNimbusDir(const RtStr& dir, RtAbstractEnv* env = nullptr);
// Exports KORVO_NIMBUS_DIR, else RYN_NIMBUS_DIR, else /var/tmp/nimbus, under
// both names, and answers what was exported.
RtStr RtAppExportNimbusDir(RtAbstractEnv* env = nullptr);

// ---- $NAME references ----

// A reference runs from '$' to the next '/', blank, tab, form feed or line
// end. Unknown names stay as written, and so do names longer than 4096
// characters. Values may hold references of their own; expansion stops after
// this many replacements so that a variable that refers to itself cannot
// loop. The text is expanded in one pass, in time linear in its length.
enum { RtMaxEnvExpansions = 64 };

// removeTrailingSlashes drops the '/' characters that end each value.
RtStr& RtExpandEnvVarsInPlace(RtStr& path, bool removeTrailingSlashes = true);
RtStr& RtExpandEnvVarsInPlace(RtStr& path, RtAbstractEnv* env, bool removeTrailingSlashes = true);
RtStr RtExpandEnvVars(const RtStr& path, bool removeTrailingSlashes = true);
RtStr RtExpandEnvVars(const RtStr& path, RtAbstractEnv* env, bool removeTrailingSlashes = true);

// A path that starts with the variable's value (trailing '/' ignored) at a
// component boundary becomes "$" + name + the rest. True when changed.
bool RtCollapseEnvPrefixInPlace(RtStr& path, const RtStr& varName, RtAbstractEnv* env = nullptr);
RtStr RtCollapseEnvPrefix(const RtStr& path, const RtStr& varName, RtAbstractEnv* env = nullptr,
                          bool* changed = nullptr);

// ---- Script finder ----

class RtTclScriptFinder {
public:
    class ExecutableFinder {
    public:
        virtual RtStr executablePath() = 0;

    protected:
        ~ExecutableFinder() = default;
    };
    class ExistenceChecker {
    public:
        virtual bool exists(const RtStr& path) = 0;

    protected:
        ~ExistenceChecker() = default;
    };

    RtTclScriptFinder(const RtStr& subdir, RtAppDirs& dirs, ExecutableFinder& finder,
                      bool upperCase = false);

    RtStr getEnv(const char* name);
    RtStr expand(const RtStr& path);
    RtDArray<RtStr> searchDirs();
    RtDArray<RtStr> candidateDirs();
    RtDArray<RtStr> candidates(const RtStr& name);
    RtStr find(const RtStr& name, ExistenceChecker& checker);

private:
    RtStr subdir_;
    RtAppDirs& dirs_;
    ExecutableFinder& finder_;
    bool upperCase_;
};

class RealExecutableFinder : public RtTclScriptFinder::ExecutableFinder {
public:
    RtStr executablePath() override;
};

class RealExistenceChecker : public RtTclScriptFinder::ExistenceChecker {
public:
    bool exists(const RtStr& path) override;
};

RtStr RtFindTclScript(const RtStr& name, const RtStr& subdir, bool upperCase = false);

// The lib/tcl directory beside the running program's bin directory.
RtStr RtAppTclDirFromExecutable(const RtStr& executablePath);

#endif
