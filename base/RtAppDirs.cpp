/*
 * Works out where the application keeps its files and handles $NAME references in paths. RtAppDirs
 * resolves a directory when it is first asked for, from a value set by the program, an environment
 * variable or a default, and keeps the base, data and plugin results; the RtApp functions mostly
 * forward to its process-wide instance. Data and plugin settings start from values captured before
 * main, and deriving the default data directory also writes it to the environment. Expansion
 * replaces references through an RtAbstractEnv, which lets the Tcl script finder substitute the
 * resolved directories for the real variables.
 */
#include "base/RtAppDirs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/RtFile.h"

namespace {

const char kKorvoDir[] = "KORVO_DIR";
const char kRynDir[] = "RYN_DIR";
const char kVxDir[] = "VX_DIR";
const char kKorvoDataDir[] = "KORVO_DATA_DIR";
const char kRynDataDir[] = "RYN_DATA_DIR";
const char kVxDataDir[] = "VX_DATA_DIR";
const char kKorvoPlugins[] = "KORVO_PLUGINS";

// An unset variable gives a null RtStr, which the isNull() tests further down take as "not given".
RtStr envValue(const char* name)
{
    const char* v = getenv(name);
    return v ? RtStr(v) : RtStr();
}

// The variables that the directory services take from the start-up
// environment. Captured during static initialisation (below) so that later
// changes of the environment do not reach them.
struct StartupValues {
    StartupValues()
        : korvoDataDir(envValue(kKorvoDataDir)),
          rynDataDir(envValue(kRynDataDir)),
          plugins(envValue(kKorvoPlugins))
    {
    }
    RtStr korvoDataDir;
    RtStr rynDataDir;
    RtStr plugins;
};

// A local static is built on first use, so a static initialiser in another source file that asks
// for a directory early still gets the captured values.
const StartupValues& startupValues()
{
    static const StartupValues values;
    return values;
}

// Forces the capture before main even when nothing asks for a directory
// during static initialisation.
const StartupValues& gStartupCapture = startupValues();

RtStr& productName()
{
    static RtStr name("Undefined");
    return name;
}

RtStr& auxText()
{
    static RtStr text;
    return text;
}

RtSystemEnv& systemEnv()
{
    static RtSystemEnv env;
    return env;
}

// The pointer is good only while s lives. Passing a temporary works when the text is copied within
// the same expression, as VirtualEnv::get does with strdup.
const char* textOf(const RtStr& s)
{
    return s.isNull() ? "" : s.c_str();
}

// One '/' appended when the text does not end in one; "" becomes "/".
RtStr withSlash(const RtStr& s)
{
    const char* t = textOf(s);
    size_t n = strlen(t);
    if (n > 0 && t[n - 1] == '/')
        return s;
    // A null s also arrives here as "", so the result is never null and a member assigned from it
    // counts as set.
    return RtStr(t) + "/";
}

// Takes off a single slash: "/a//" becomes "/a/", and "/" becomes empty.
RtStr withoutOneSlash(const RtStr& s)
{
    int n = s.length();
    if (n > 0 && s[n - 1] == '/')
        return s.left(n - 1);
    return s;
}

// Takes ownership of value and releases it with free(), so each RtAbstractEnv::get must return
// memory from malloc or strdup, or null.
RtStr takeCopy(char* value)
{
    if (!value)
        return RtStr();
    RtStr s(value);
    free(value);
    return s;
}

[[noreturn]] void missingVariable(const char* name)
{
    fprintf(stderr, "Environment variable '%s' not defined.\n", name);
    exit(1);
}

// The application directories seen as variables, so that $KORVO_DATA_DIR and
// $KORVO_DIR in a search path mean the resolved directories even when those
// variables are not set.
class VirtualEnv : public RtAbstractEnv {
public:
    explicit VirtualEnv(RtAppDirs& dirs) : dirs_(dirs) {}

    // The slash is taken off so that "$KORVO_DIR/lib" does not get two. Asking for the data
    // directory may resolve it for the first time, with the writes to the environment that
    // dataDir() then makes.
    char* get(const char* name) override
    {
        if (name && strcmp(name, kKorvoDataDir) == 0)
            return strdup(textOf(withoutOneSlash(dirs_.dataDir())));
        if (name && strcmp(name, kKorvoDir) == 0)
            return strdup(textOf(withoutOneSlash(dirs_.baseDir())));
        return dirs_.env()->get(name);
    }
    // Writes are dropped and reported as successful; expansion only reads.
    int set(const char*, const char*) override { return 0; }
    int unset(const char*) override { return 0; }

private:
    RtAppDirs& dirs_;
};

} // namespace

// ---- RtSystemEnv ----

char* RtSystemEnv::get(const char* name)
{
    // getenv returns memory owned by the environment, which a later setenv may change, so callers
    // get a copy of their own to free.
    const char* v = name ? getenv(name) : nullptr;
    return v ? strdup(v) : nullptr;
}

int RtSystemEnv::set(const char* name, const char* value)
{
    // A null value is stored as an empty one, so the variable counts as set afterwards; unset() is
    // the way to remove it. The final 1 overwrites an existing value.
    return setenv(name, value ? value : "", 1);
}

int RtSystemEnv::unset(const char* name)
{
    return unsetenv(name);
}

// ---- Environment variables ----

char* RtGetEnvCopy(const char* name)
{
    RtSystemEnv env;
    return env.get(name);
}

char* RtRequireEnvCopy(const char* name)
{
    RtSystemEnv env;
    return RtRequireEnvCopy(name, &env);
}

char* RtRequireEnvCopy(const char* name, RtAbstractEnv* env)
{
    RtSystemEnv temp;
    // Without an env the process environment is used. A missing variable ends the process with
    // status 1, so callers never receive null.
    char* v = (env ? env : &temp)->get(name);
    if (!v)
        missingVariable(name);
    return v;
}

bool RtIsEnvSet(const char* name)
{
    return name && getenv(name) != nullptr;
}

int RtSetEnv(const char* name, const char* value)
{
    RtSystemEnv env;
    return env.set(name, value);
}

int RtUnsetEnv(const char* name)
{
    RtSystemEnv env;
    return env.unset(name);
}

RtStr RtGetEnv(const char* name, RtAbstractEnv* env)
{
    RtSystemEnv temp;
    return takeCopy((env ? env : &temp)->get(name));
}

RtStr RtRequireEnv(const char* name, RtAbstractEnv* env)
{
    return takeCopy(RtRequireEnvCopy(name, env));
}

// ---- RtAppDirs ----

RtAppDirs& RtAppDirs::instance()
{
    static RtAppDirs dirs;
    return dirs;
}

// Only the data and plugin directories use the start-up values. The base directory is looked up in
// env_ when first needed, so a KORVO_DIR set early in main still counts, while a KORVO_DATA_DIR
// set there does not.
RtAppDirs::RtAppDirs()
    : startKorvoDataDir_(startupValues().korvoDataDir),
      startRynDataDir_(startupValues().rynDataDir),
      pluginsDir_(startupValues().plugins),
      env_(&systemEnv()),
      olderProduct_(false)
{
}

// env is kept as a pointer, so it must outlive this object.
RtAppDirs::RtAppDirs(RtAbstractEnv* env, const RtStr& startKorvoDataDir,
                     const RtStr& startRynDataDir, const RtStr& startPlugins)
    : startKorvoDataDir_(startKorvoDataDir),
      startRynDataDir_(startRynDataDir),
      pluginsDir_(startPlugins),
      env_(env ? env : &systemEnv()),
      olderProduct_(false)
{
}

// Picks the field that holds the data directory: the KORVO one when set, otherwise the RYN one,
// even if that is null too. A derived default thus lands in the RYN field. Once the KORVO field is
// cleared, a RYN start-up value comes into view.
RtStr& RtAppDirs::dataSlot()
{
    return startKorvoDataDir_.isNull() ? startRynDataDir_ : startKorvoDataDir_;
}

const RtStr& RtAppDirs::dataSlot() const
{
    return startKorvoDataDir_.isNull() ? startRynDataDir_ : startKorvoDataDir_;
}

// Not cached: HOME is read on each call.
RtStr RtAppDirs::homeDir()
{
    RtStr home = RtGetEnv("HOME", env_);
    return home.isNull() ? RtStr("/") : withSlash(home);
}

RtStr RtAppDirs::baseDir()
{
    if (!baseDir_.isNull())
        return baseDir_;
    // KORVO_DIR wins, then VX_DIR in older product mode only, then RYN_DIR. With none of them and
    // HOME=/home/u the result is "/home/u/Documents/korvo/".
    RtStr dir = RtGetEnv(kKorvoDir, env_);
    if (dir.isNull() && olderProduct_)
        dir = RtGetEnv(kVxDir, env_);
    if (dir.isNull())
        dir = RtGetEnv(kRynDir, env_);
    if (dir.isNull()) {
        if (homeBaseDefault_.isNull())
            homeBaseDefault_ = RtJoinPath(RtJoinPath(homeDir(), "Documents"), "korvo");
        dir = homeBaseDefault_;
    }
    // From here on the stored value answers, so later changes of the variables have no effect on
    // the base directory.
    baseDir_ = withSlash(dir);
    return baseDir_;
}

bool RtAppDirs::hasBaseDir()
{
    return !baseDir().isNull();
}

const char* RtAppDirs::baseDirText()
{
    // The call fills baseDir_. The text is then taken from the member, not from the returned copy,
    // which would be gone by the time the caller reads it; it holds until setBaseDir replaces the
    // value.
    baseDir();
    return baseDir_.c_str();
}

void RtAppDirs::setBaseDir(const RtStr& path)
{
    // Best called before the first dataDir(): a default data directory already derived from the
    // old base is kept in defaultDataDir_ and not worked out again.
    baseDir_ = withSlash(path);
}

RtStr RtAppDirs::dataDir()
{
    // A reference, so that the assignments below store the result in the field that dataSlot()
    // chose.
    RtStr& slot = dataSlot();
    if (slot.isNull()) {
        if (defaultDataDir_.isNull())
            defaultDataDir_ = RtJoinPath(RtJoinPath(baseDir(), "workspace"), "default");
        // The variables get the path before the slash is added: ".../workspace/default" is
        // exported while ".../workspace/default/" is returned. This happens only when the
        // directory is derived, not when it came from start-up or a setter.
        slot = defaultDataDir_;
        // Child programs find the workspace under every name they may ask for.
        env_->set(kRynDataDir, slot.c_str());
        env_->set(kKorvoDataDir, slot.c_str());
        env_->set(kVxDataDir, slot.c_str());
    }
    // Start-up values may lack the slash that kindDir() and dirFromVar() rely on, so it is added
    // in place; on later calls this changes nothing.
    slot = withSlash(slot);
    return slot;
}

bool RtAppDirs::hasDataDir() const
{
    // Does not resolve anything. With no start-up value it is false until dataDir() or a setter
    // has stored a path.
    return !dataSlot().isNull();
}

void RtAppDirs::replaceDataDir(const RtStr& path)
{
    // Leaves the environment alone, so child processes do not learn of the change; setDataDir()
    // also exports it.
    dataSlot() = withSlash(path);
}

void RtAppDirs::resetDataDir()
{
    dataSlot() = RtStr();
}

void RtAppDirs::setDataDir(const RtStr& path)
{
    replaceDataDir(path);
    // Exported as the caller wrote it, without an added slash; a null path is exported as an empty
    // value.
    const char* p = textOf(path);
    env_->set(kRynDataDir, p);
    env_->set(kVxDataDir, p);
    env_->set(kKorvoDataDir, p);
}

RtStr RtAppDirs::pluginsDir()
{
    if (!pluginsDir_.isNull())
        return pluginsDir_;
    RtStr dir = RtGetEnv(kKorvoPlugins, env_);
    if (dir.isNull())
        dir = RtJoinPath(RtJoinPath(baseDir(), "lib"), "plugins");
    pluginsDir_ = withSlash(dir);
    return pluginsDir_;
}

void RtAppDirs::setPluginsDir(const RtStr& path)
{
    pluginsDir_ = withSlash(path);
}

void RtAppDirs::resetPluginsDir()
{
    // The next pluginsDir() reads KORVO_PLUGINS from env_ as it is then, not the value captured at
    // start-up, and falls back to lib/plugins under the base directory.
    pluginsDir_ = RtStr();
}

RtStr RtAppDirs::kindDir(const char* word)
{
    // dataDir() ends in a slash, so the word can follow directly: "/ws/" and "anim" give
    // "/ws/anim/".
    return dataDir() + word + "/";
}

RtStr RtAppDirs::dirFromVar(const char* variable, const char* word)
{
    RtStr value = RtGetEnv(variable, env_);
    // The word is used only for the fallback. A set variable names the whole directory and is read
    // anew on each call.
    if (value.isNull())
        value = dataDir() + word;
    return withSlash(value);
}

// ---- Free functions over the process record ----

RtStr RtAppBaseDir() { return RtAppDirs::instance().baseDir(); }
void RtAppSetBaseDir(const RtStr& path) { RtAppDirs::instance().setBaseDir(path); }
void RtAppSetBaseDir(const char* path) { RtAppDirs::instance().setBaseDir(RtStr(path)); }
bool RtAppHasBaseDir() { return RtAppDirs::instance().hasBaseDir(); }

const char* RtAppBaseDirText() { return RtAppDirs::instance().baseDirText(); }

bool RtAppBaseDirVarIsSet()
{
    // Looks at the variables themselves, so it can be false although RtAppBaseDir() returns a
    // directory from a setter or the default.
    return RtIsEnvSet(kKorvoDir) || RtIsEnvSet(kRynDir) ||
           (RtAppDirs::instance().isOlderProductMode() && RtIsEnvSet(kVxDir));
}

RtStr RtAppHomeDir() { return RtAppDirs::instance().homeDir(); }
RtStr RtAppDataDir() { return RtAppDirs::instance().dataDir(); }
bool RtAppHasDataDir() { return RtAppDirs::instance().hasDataDir(); }
void RtAppReplaceDataDir(const RtStr& path) { RtAppDirs::instance().replaceDataDir(path); }
void RtAppResetDataDir() { RtAppDirs::instance().resetDataDir(); }

void RtAppSetDataDir(const RtStr& path)
{
    RtAppDirs::instance().replaceDataDir(path);
    RtSetEnv(kRynDataDir, textOf(path));
    RtSetEnv(kVxDataDir, textOf(path));
    RtSetEnv(kKorvoDataDir, textOf(path));
}

RtStr RtAppPluginsDir() { return RtAppDirs::instance().pluginsDir(); }
void RtAppSetPluginsDir(const RtStr& path) { RtAppDirs::instance().setPluginsDir(path); }
void RtAppResetPluginsDir() { RtAppDirs::instance().resetPluginsDir(); }

RtStr RtAppProductName() { return productName(); }
void RtAppSetProductName(const RtStr& name) { productName() = name; }

void RtAppSetOlderProductMode()
{
    RtAppDirs::instance().setOlderProductMode(true);
    productName() = "Vexel";
}

bool RtAppIsOlderProductMode() { return RtAppDirs::instance().isOlderProductMode(); }
RtStr RtAppAuxText() { return auxText(); }
void RtAppSetAuxText(const RtStr& text) { auxText() = text; }

RtStr RtAppBaseDirVarName()
{
    if (RtAppIsOlderProductMode())
        return RtStr(kVxDir);
    return RtStr(RtIsEnvSet(kRynDir) ? kRynDir : kKorvoDir);
}

RtStr RtAppDataDirVarName()
{
    if (RtAppIsOlderProductMode())
        return RtStr(kVxDataDir);
    // RYN_DATA_DIR is named only when it is set and KORVO_DATA_DIR is not; with neither set the
    // KORVO name is returned.
    if (RtIsEnvSet(kKorvoDataDir) || !RtIsEnvSet(kRynDataDir))
        return RtStr(kKorvoDataDir);
    return RtStr(kRynDataDir);
}

RtStr RtAppMaterialLibVarName()
{
    return RtStr(RtAppIsOlderProductMode() ? "VX_MTL_LIB" : "WF_MTL_LIB");
}

const char* RtAppRynDirVar() { return kRynDir; }
const char* RtAppVxDirVar() { return kVxDir; }
const char* RtAppKorvoDirVar() { return kKorvoDir; }
const char* RtAppRynDataDirVar() { return kRynDataDir; }
const char* RtAppKorvoDataDirVar() { return kKorvoDataDir; }
const char* RtAppVxDataDirVar() { return kVxDataDir; }
const char* RtAppKorvoPluginsVar() { return kKorvoPlugins; }

// Defines two overloads for each directory, one over the process-wide instance and one over a
// given RtAppDirs. A new kind of data subdirectory needs just one more line in the list.
#define RT_APP_KIND_DIR(fn, word)                            \
    RtStr fn() { return RtAppDirs::instance().kindDir(word); } \
    RtStr fn(RtAppDirs& dirs) { return dirs.kindDir(word); }
RT_APP_KIND_DIR(RtAppAnimDir, "anim")
RT_APP_KIND_DIR(RtAppCalibDir, "calib")
RT_APP_KIND_DIR(RtAppModelDir, "model")
RT_APP_KIND_DIR(RtAppDofDir, "dof")
RT_APP_KIND_DIR(RtAppMotionDir, "motion")
RT_APP_KIND_DIR(RtAppCaptureDir, "capture")
RT_APP_KIND_DIR(RtAppSubjectDir, "subject")
RT_APP_KIND_DIR(RtAppScalingDir, "scaling")
RT_APP_KIND_DIR(RtAppProbSpecDir, "probspec")
RT_APP_KIND_DIR(RtAppHtrDir, "htr")
RT_APP_KIND_DIR(RtAppBvhDir, "bvh")
RT_APP_KIND_DIR(RtAppViewpointDir, "viewpoint")
RT_APP_KIND_DIR(RtAppFlipbookDir, "flipbook")
RT_APP_KIND_DIR(RtAppAudioDir, "audio")
RT_APP_KIND_DIR(RtAppCameraDir, "camera")
RT_APP_KIND_DIR(RtAppThresholdsDir, "thresholds")
RT_APP_KIND_DIR(RtAppMasksDir, "masks")
RT_APP_KIND_DIR(RtAppCharmapDir, "charmap")
RT_APP_KIND_DIR(RtAppSliderProjectDir, "sliderproject")
RT_APP_KIND_DIR(RtAppCspDir, "csp")
RT_APP_KIND_DIR(RtAppFfdDir, "ffd")
RT_APP_KIND_DIR(RtAppCdfDir, "cdf")
RT_APP_KIND_DIR(RtAppMarkerDir, "marker")
RT_APP_KIND_DIR(RtAppWorkspaceStateDir, ".workspace")
#undef RT_APP_KIND_DIR

RtStr RtAppVolumeDir() { return RtAppDirs::instance().dirFromVar("K_VOLUME_DIR", "volume"); }
RtStr RtAppVolumeDir(RtAppDirs& dirs) { return dirs.dirFromVar("K_VOLUME_DIR", "volume"); }
// The fallback is a "default" folder inside the data directory, so with the derived data directory
// the path ends in "workspace/default/default/".
RtStr RtAppConfigDir() { return RtAppDirs::instance().dirFromVar("K_CONFIG_DIR", "default"); }
RtStr RtAppConfigDir(RtAppDirs& dirs) { return dirs.dirFromVar("K_CONFIG_DIR", "default"); }

RtStr RtAppDirHistoryPath()
{
    return RtAppDataDir() + ".workspace" + "/" + "dir_history";
}

RtStr RtAppBinDir()
{
    return RtAppBaseDir() + "bin/";
}

RtStr RtAppTclDirFromExecutable(const RtStr& executablePath)
{
    RtStr path = executablePath;
    if (path.isNull()) {
        fputs("Could not get path of executable\n", stderr);
        path = ".";
    }
    // A name without a directory part counts as being in ".".
    RtStr binDir = RtDirName(path);
    if (binDir.isNull())
        binDir = ".";
    // Goes up from the directory of the executable to the one above: "/opt/k/bin/app" gives
    // "/opt/k/bin", then "/opt/k", and finally "/opt/k/lib/tcl".
    RtStr top = RtDirName(binDir);
    if (top.isNull())
        top = ".";
    return RtJoinPath(RtJoinPath(top, "lib"), "tcl");
}

RtStr RtAppTclDir()
{
    RtStr inBase = RtAppBaseDir() + "lib/tcl";
    if (RtIsDirectory(inBase.c_str(), true))
        return inBase + "/";
    // The fallback is returned without a check that it exists.
    return withSlash(RtAppTclDirFromExecutable(RtExecutablePath()));
}

RtStr RtAppTclLibDir()
{
    return RtAppBaseDir() + "tcllib/";
}

void RtAppSetNimbusDir(const RtStr& dir, RtAbstractEnv* env)
{
    RtSystemEnv temp;
    RtAbstractEnv* e = env ? env : &temp;
    // Going through textOf turns a null dir into an empty value, so both variables end up set in
    // any case.
    RtStr value = withoutOneSlash(RtStr(textOf(dir)));
    e->set("KORVO_NIMBUS_DIR", value.c_str());
    e->set("RYN_NIMBUS_DIR", value.c_str());
}

RtStr RtAppExportNimbusDir(RtAbstractEnv* env)
{
    RtSystemEnv temp;
    RtAbstractEnv* e = env ? env : &temp;
    RtStr dir = RtGetEnv("KORVO_NIMBUS_DIR", e);
    if (dir.isNull())
        dir = RtGetEnv("RYN_NIMBUS_DIR", e);
    if (dir.isNull())
        dir = RtJoinPath(RtTempDir(), "nimbus");
    // Written back even when a variable supplied the value, so that both names agree. With only
    // RYN_NIMBUS_DIR=/n/ set, both become "/n" and "/n" is returned.
    RtAppSetNimbusDir(dir, e);
    return withoutOneSlash(dir);
}

// ---- $NAME references ----

namespace {

// No variable has a longer name. Longer references stay as written, so a
// word of many '$' costs no more than its length in lookups.
const size_t kMaxEnvNameLength = 4096;

bool endsReference(char c)
{
    // Other characters, among them ':', '.' and '$', belong to the name. "$A.txt" therefore looks
    // up "A.txt", not "A".
    return c == '/' || c == ' ' || c == '\t' || c == '\f' || c == '\n';
}

// Appends the n characters of text to out with their references expanded,
// in one pass. A value is expanded in turn where it is put, as though it
// stood in the text: the character after a reference ends any reference,
// so one inside a value cannot run on past it.
void expandInto(std::string& out, const char* text, size_t n, RtAbstractEnv* env, bool strip,
                int& expansions)
{
    size_t i = 0;
    size_t end = 0; // where the reference at the last '$' ends
    while (i < n) {
        const void* found = memchr(text + i, '$', n - i);
        if (!found) {
            out.append(text + i, n - i);
            return;
        }
        size_t dollar = static_cast<size_t>(static_cast<const char*>(found) - text);
        out.append(text + i, dollar - i);
        // A later '$' before that end belongs to the same word: the end is
        // the same.
        if (end <= dollar) {
            end = dollar + 1;
            while (end < n && !endsReference(text[end]))
                ++end;
        }
        size_t nameLength = end - dollar - 1;
        char* value = nullptr;
        // The count is shared by the nested calls. A variable whose value refers to itself stops
        // being expanded once the limit is reached, and the references left over stay as written.
        if (expansions < RtMaxEnvExpansions && nameLength <= kMaxEnvNameLength)
            value = env->get(std::string(text + dollar + 1, nameLength).c_str());
        if (!value) {
            // Unknown: the '$' stays, and the search goes on after it.
            out += '$';
            i = dollar + 1;
            continue;
        }
        std::string v(value);
        free(value);
        // With D=/ws/ this makes "$D/x" come out as "/ws/x". A value of "/" becomes empty, and the
        // slash after the reference then keeps the path absolute.
        if (strip)
            while (!v.empty() && v.back() == '/')
                v.pop_back();
        // Counted before the nested call, so that the limit also bounds how deep the recursion
        // goes.
        ++expansions;
        expandInto(out, v.data(), v.size(), env, strip, expansions);
        // The character that ended the reference is not skipped; the next round copies it along
        // with the plain text.
        i = end;
    }
}

} // namespace

RtStr& RtExpandEnvVarsInPlace(RtStr& path, RtAbstractEnv* env, bool removeTrailingSlashes)
{
    if (path.isNull())
        return path;
    RtSystemEnv temp;
    RtAbstractEnv* e = env ? env : &temp;
    std::string out;
    int expansions = 0;
    expandInto(out, path.c_str(), static_cast<size_t>(path.length()), e, removeTrailingSlashes,
               expansions);
    // path is replaced only after the whole text has been read, since expandInto works on its
    // buffer.
    path = RtStr(out.c_str());
    return path;
}

RtStr& RtExpandEnvVarsInPlace(RtStr& path, bool removeTrailingSlashes)
{
    return RtExpandEnvVarsInPlace(path, nullptr, removeTrailingSlashes);
}

RtStr RtExpandEnvVars(const RtStr& path, RtAbstractEnv* env, bool removeTrailingSlashes)
{
    RtStr copy(path);
    return RtExpandEnvVarsInPlace(copy, env, removeTrailingSlashes);
}

RtStr RtExpandEnvVars(const RtStr& path, bool removeTrailingSlashes)
{
    return RtExpandEnvVars(path, nullptr, removeTrailingSlashes);
}

bool RtCollapseEnvPrefixInPlace(RtStr& path, const RtStr& varName, RtAbstractEnv* env)
{
    if (path.isNull() || varName.isNull())
        return false;
    RtSystemEnv temp;
    char* value = (env ? env : &temp)->get(varName.c_str());
    if (!value)
        return false;
    std::string v(value);
    free(value);
    // Without its trailing slashes the value can be matched however it was written: WS=/data/ws/
    // and WS=/data/ws both match "/data/ws/a".
    while (!v.empty() && v.back() == '/')
        v.pop_back();
    std::string p(path.c_str());
    if (p.size() < v.size() || p.compare(0, v.size(), v) != 0)
        return false;
    std::string rest = p.substr(v.size());
    // Only at a component boundary: /data/ws must not swallow /data/wsx.
    if (!rest.empty() && rest[0] != '/')
        return false;
    // Drops all slashes after the prefix: with WS=/data/ws, "/data/ws//a" leaves "a" and becomes
    // "$WS/a", while "/data/ws/" leaves nothing and becomes "$WS".
    size_t skip = rest.find_first_not_of('/');
    rest = skip == std::string::npos ? std::string() : rest.substr(skip);
    RtStr result = RtStr("$") + varName;
    if (!rest.empty())
        result = RtJoinPath(result, RtStr(rest.c_str()));
    path = result;
    return true;
}

RtStr RtCollapseEnvPrefix(const RtStr& path, const RtStr& varName, RtAbstractEnv* env,
                          bool* changed)
{
    RtStr copy(path);
    bool c = RtCollapseEnvPrefixInPlace(copy, varName, env);
    // changed may be null; the returned text is simply the input when nothing matched.
    if (changed)
        *changed = c;
    return copy;
}

// ---- Script finder ----

RtTclScriptFinder::RtTclScriptFinder(const RtStr& subdir, RtAppDirs& dirs,
                                     ExecutableFinder& finder, bool upperCase)
    : subdir_(subdir), dirs_(dirs), finder_(finder), upperCase_(upperCase)
{
}

RtStr RtTclScriptFinder::getEnv(const char* name)
{
    return RtGetEnv(name, dirs_.env());
}

RtStr RtTclScriptFinder::expand(const RtStr& path)
{
    // Expands against the resolved directories, so a default search path works with no variables
    // set. Trailing slashes of values are removed.
    VirtualEnv env(dirs_);
    return RtExpandEnvVars(path, &env, true);
}

RtDArray<RtStr> RtTclScriptFinder::searchDirs()
{
    // A set KORVO_TCL replaces the default list entirely; the directory next to the executable is
    // then not added either.
    RtStr searchPath = getEnv("KORVO_TCL");
    bool fromDefault = searchPath.isNull();
    if (fromDefault)
        searchPath = "$KORVO_DATA_DIR/tcl:$KORVO_DIR/lib/tcl";
    RtDArray<RtStr> dirs;
    // Split before expanding, because ':' does not end a reference and "$A:$B" would otherwise be
    // looked up as one name. A ':' inside a variable's value consequently does not separate
    // directories.
    RtDArray<RtStr> pieces = RtSplit(searchPath, ':');
    for (int i = 0; i < pieces.count; ++i)
        if (!pieces[i].isNull() && pieces[i].length() > 0)
            dirs.append(expand(pieces[i]));
    if (fromDefault)
        dirs.append(RtAppTclDirFromExecutable(finder_.executablePath()));
    return dirs;
}

RtDArray<RtStr> RtTclScriptFinder::candidateDirs()
{
    RtDArray<RtStr> search = searchDirs();
    // A separate copy, since toUpper() changes the text in place and subdir_ is still needed as
    // given.
    RtStr upper(textOf(subdir_));
    upper.toUpper();
    RtDArray<RtStr> out;
    for (int i = 0; i < search.count; ++i) {
        // The order decides which script wins. Search directories /a and /b with subdir "ui" and
        // upperCase_ give /a/ui, /a/UI, /a, /b/ui, /b/UI, /b, so anything under /a comes before
        // /b.
        out.append(RtJoinPath(search[i], subdir_));
        if (upperCase_)
            out.append(RtJoinPath(search[i], upper));
        out.append(search[i]);
    }
    return out;
}

RtDArray<RtStr> RtTclScriptFinder::candidates(const RtStr& name)
{
    RtDArray<RtStr> dirs = candidateDirs();
    RtDArray<RtStr> out;
    for (int i = 0; i < dirs.count; ++i)
        out.append(RtJoinPath(dirs[i], name));
    return out;
}

RtStr RtTclScriptFinder::find(const RtStr& name, ExistenceChecker& checker)
{
    RtDArray<RtStr> all = candidates(name);
    // Stops at the first existing candidate; a null result means that none exists.
    for (int i = 0; i < all.count; ++i)
        if (checker.exists(all[i]))
            return all[i];
    return RtStr();
}

RtStr RealExecutableFinder::executablePath()
{
    return RtExecutablePath();
}

bool RealExistenceChecker::exists(const RtStr& path)
{
    return RtFileExists(path);
}

RtStr RtFindTclScript(const RtStr& name, const RtStr& subdir, bool upperCase)
{
    // The finder is built anew for each search, so a change of KORVO_TCL takes effect at the next
    // call.
    RealExecutableFinder finder;
    RealExistenceChecker checker;
    RtTclScriptFinder scripts(subdir, RtAppDirs::instance(), finder, upperCase);
    return scripts.find(name, checker);
}

void RtStr::expandEnvVars(bool removeTrailingSlashes)
{
    RtExpandEnvVarsInPlace(*this, removeTrailingSlashes);
}

void RtStr::expandEnvVars(RtAbstractEnv* env, bool removeTrailingSlashes)
{
    RtExpandEnvVarsInPlace(*this, env, removeTrailingSlashes);
}

bool RtStr::collapseEnvPrefix(const char* varName)
{
    return RtCollapseEnvPrefixInPlace(*this, RtStr(varName));
}

bool RtStr::collapseEnvPrefix(const char* varName, RtAbstractEnv* env)
{
    return RtCollapseEnvPrefixInPlace(*this, RtStr(varName), env);
}
